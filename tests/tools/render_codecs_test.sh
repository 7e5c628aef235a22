# Every codec from one render: each output names its own (FILE:CODEC) or takes
# its container's default. Each file is probed for its codec, profile, tag and
# the pixel format it decodes to, then decoded frame by frame (by libav, not
# kiv-render) and compared with the same render's PNG frames within what the
# codec is known to lose. The frames beside (frame 4 against 5) score about
# 20 dB, so each bound also tells a frame out of place.
source "$(dirname "$0")/render_test_lib.sh"

render=(--look showcase --size 160x96 --frames 8)
"$KIV_RENDER" "${render[@]}" -o 'ref_%02d.png' -o p4444.mov -o xq.mov:prores-4444xq \
  -o hq.mov:prores-422hq -o hap.mov:hap -o hapa.mov:hap-alpha -o hapq.mov:hap-q \
  -o h264.mp4 -o h265.mp4:h265 -o vp9.webm 2>log.txt || fail "render: $(cat log.txt)"

# file  codec  profile  tag  decoded pixel format  compared  least PSNR (dB)
# ProRes 4444 is 10-bit 4:4:4 with 16-bit alpha, nearly exact (checked to 3/255
# below too); 4:2:2 halves the colour across; HAP is DXT1 (5:6:5 end points, two
# bits a texel), HAP Alpha DXT5, HAP Q YCoCg in DXT5; H.264 and H.265 at their
# default quality lose most on this busy, tiny picture; VP9 4:2:0 with its alpha.
# Opaque kinds are compared with the frames over black (the default background).
while read -r file codec profile tag pixfmt channels least; do
  [[ -z $file || $file == \#* ]] && continue
  line=$("$MEDIA" probe "$file" | grep '^video ')
  for pair in "codec=$codec" "profile=$profile" "tag=$tag" "pixfmt=$pixfmt" "frames=8"; do
    [[ " $line " == *" $pair "* ]] || fail "$file: expected $pair in: $line"
  done
  mkdir -p "back_$file"
  "$MEDIA" frames "$file" "back_$file/%02d.png" >/dev/null || fail "$file: cannot decode"
  for k in 00 03 07; do
    psnr=$("$CHECK" "$channels" "ref_$k.png" "back_$file/$k.png")
    near "$psnr" 99 $((99 - least)) || fail "$file frame $k: $psnr dB, expected $least or more"
  done
  shifted=$("$CHECK" "$channels" ref_04.png "back_$file/05.png")
  near "$shifted" 0 $((least - 1)) || fail "$file: frame 5 matches frame 4 ($shifted dB)"
done <<'TABLE'
p4444.mov  prores  4444  ap4h        yuva444p12le  psnr      55
xq.mov     prores  XQ    ap4x        yuva444p12le  psnr      55
hq.mov     prores  HQ    apch        yuv422p10le   psnr-rgb  38
hap.mov    hap     none  Hap1        rgb0          psnr-rgb  32
hapa.mov   hap     none  Hap5        rgba          psnr      35
hapq.mov   hap     none  HapY        rgb0          psnr-rgb  36
h264.mp4   h264    High  avc1        yuv420p       psnr-rgb  28
h265.mp4   hevc    Main  hvc1        yuv420p       psnr-rgb  26
vp9.webm   vp9     Profile_0  [0][0][0][0]  yuva420p  psnr   33
TABLE
"$CHECK" compare ref_05.png back_p4444.mov/05.png 3 >/dev/null || fail "ProRes 4444 is off by more than 3/255"
"$CHECK" alpha back_vp9.webm/05.png >/dev/null || fail "the VP9 file lost its alpha"

# Quality and speed reach the encoders: x264 and x265 write their settings into
# the stream. The defaults are 23 and 28 at medium (CABAC on); ultrafast turns
# CABAC off.
grep -aq 'crf=23.0' h264.mp4 || fail "H.264 default is not crf 23"
grep -aq 'cabac=1' h264.mp4 || fail "H.264 default is not the medium preset"
grep -aq 'crf=28.0' h265.mp4 || fail "H.265 default is not crf 28"
"$KIV_RENDER" "${render[@]}" --crf 35 --speed ultrafast -o fast.mp4 -o fast265.mp4:h265 \
  2>log.txt || fail "crf render: $(cat log.txt)"
grep -aq 'crf=35.0' fast.mp4 || fail "--crf 35 did not reach x264"
grep -aq 'cabac=0' fast.mp4 || fail "--speed ultrafast did not reach x264"
grep -aq 'crf=35.0' fast265.mp4 || fail "--crf 35 did not reach x265"
# VP9 shows its quality in its size: more loss, fewer bytes.
"$KIV_RENDER" "${render[@]}" --crf 60 -o coarse.webm 2>log.txt || fail "VP9 crf: $(cat log.txt)"
(($(stat -c %s coarse.webm) < $(stat -c %s vp9.webm))) || fail "VP9 --crf 60 is not smaller than 32"

# The choices are kept by --save-preset and come back from the preset.
"$KIV_RENDER" "${render[@]}" --crf 30 --speed fast --codec h265 -o a.mov:hap-q \
  --save-preset chosen.json 2>log.txt || fail "saving: $(cat log.txt)"
grep -q '"codec": \[' chosen.json && grep -q '"h265"' chosen.json && grep -q '"hap-q"' chosen.json ||
  fail "the codecs are not in the preset: $(cat chosen.json)"
grep -q '"crf": 30' chosen.json && grep -q '"speed": "fast"' chosen.json ||
  fail "crf and speed are not in the preset: $(cat chosen.json)"
"$KIV_RENDER" --preset chosen.json --frames 2 -o again.mov -o again.mp4 2>log.txt ||
  fail "render from the preset: $(cat log.txt)"
[[ $(probe_value again.mov video tag) == HapY ]] || fail "the preset's .mov codec is not HAP Q"
[[ $(probe_value again.mp4 video codec) == hevc ]] || fail "the preset's .mp4 codec is not H.265"
grep -aq 'crf=30.0' again.mp4 || fail "the preset's crf did not reach x265"

# A .webm carries the input's audio as Vorbis, as long as the picture.
"$MEDIA" clip sound.mp4 0.4 aac || fail "making the clip with sound"
"$KIV_RENDER" sound.mp4 -o sound.webm 2>log.txt || fail "webm with audio: $(cat log.txt)"
[[ $(probe_value sound.webm audio codec) == vorbis ]] || fail "sound.webm has no Vorbis audio"
grep -qF "sound.webm (VP9 with alpha and audio)" log.txt || fail "the summary of sound.webm: $(cat log.txt)"
near "$(probe_value sound.webm audio seconds)" 0.4 0.03 || fail "sound.webm's audio is not 0.4 s long"

# Codecs that do not fit the file are refused before anything is rendered.
"$KIV_RENDER" --frames 2 -o wrong.mp4:hap 2>log.txt
(($? == 2)) || fail "a HAP .mp4 is not a usage error"
grep -q "HAP is written in .mov files, not .mp4" log.txt || fail "wrong container: $(cat log.txt)"

finish
