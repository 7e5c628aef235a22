# Options that shape the render rather than fail it.
source "$(dirname "$0")/render_test_lib.sh"

"$KIV_RENDER" --list-params >table.txt 2>log.txt || fail "--list-params: $(cat log.txt)"
grep -q '^0 *Strips *Strips *range *4 *1 \.\. 10$' table.txt || fail "Strips row: $(head -3 table.txt)"
# Every parameter's row is followed by an indented line on what it does.
rows=$(grep -c '^[0-9]' table.txt)
notes=$(awk '/^[0-9]/ { row = 1; next } row && /^ +[^ ]/ { n++ } { row = 0 } END { print n + 0 }' table.txt)
[[ $rows -ge 24 && $notes -eq $rows ]] || fail "$notes of $rows parameters are described: $(cat table.txt)"
grep -q 'Motion_Sens *Motion Sens *range' table.txt || fail "display names: $(cat table.txt)"
grep -q 'Material *Material *option *None *0: None, 1: Auto, 2: Fragment, 3: Solid, 4: Leaf Paper' table.txt ||
  fail "Material row: $(grep Material table.txt)"

# Out of range: warned about, sent anyway, the render succeeds.
"$KIV_RENDER" --size 160x90 --frames 2 --set Strips=12 --set 'Material=leaf paper' --set 'Motion Sens=0.3' \
  -o out.png 2>log.txt || fail "render with settings: $(cat log.txt)"
grep -q 'warning: Strips = 12 is outside its range 1 .. 10; sent as is' log.txt || fail "range warning: $(cat log.txt)"
[[ -s out.png ]] || fail "no out.png"

"$KIV_RENDER" --version >version.txt 2>log.txt || fail "--version: $(cat log.txt)"
grep -q '^kiv-render [0-9]' version.txt || fail "--version: $(cat version.txt)"

# --duration at --fps: 0.5 s at 12 fps is 6 frames.
"$KIV_RENDER" --size 160x90 --fps 12 --duration 0.5 -o 'd_%d.png' 2>log.txt || fail "duration: $(cat log.txt)"
[[ -e d_5.png && ! -e d_6.png ]] || fail "--duration 0.5 --fps 12 did not give six frames: $(ls)"

# A sequence input with a size change: fitted into the output, bars transparent.
"$CHECK" holed in_0.png 80 90 && cp in_0.png in_1.png && cp in_0.png in_2.png
"$KIV_RENDER" 'in_%d.png' --set Mix=0 --size 160x90 -o fitted.png --frames 2 2>log.txt ||
  fail "sequence input: $(cat log.txt)"
"$CHECK" size fitted.png 160 90 >/dev/null || fail "fitted size"
grep -q 'in_%d.png (3 files from 0)' log.txt || fail "sequence summary: $(cat log.txt)"

# Opaque outputs lie over --background: read back, a corner of the transparent
# ground has its colour.
"$KIV_RENDER" --size 160x90 --frames 2 --background '#20C040' -o green.mp4 -o green.gif 2>log.txt ||
  fail "background: $(cat log.txt)"
for clip in green.mp4 green.gif; do
  "$KIV_RENDER" "$clip" --set Mix=0 --set Edge_Smooth=0 -o "$clip.png" 2>log.txt || fail "reading $clip: $(cat log.txt)"
  "$CHECK" pixel "$clip.png" 2 2 32 192 64 255 6 || fail "$clip: the corner is not the background colour"
done

# NTSC rates are named as such; a percent sign in a single .png's name is part
# of the name; contact-sheet tiles carry their time in their lower left corner
# (the demo's ground is transparent there, so the only pure white is the label).
"$KIV_RENDER" --size 64x36 --frames 2 --fps 29.97 -o '100%.png' --contact-sheet sheet.png 2>log.txt ||
  fail "29.97 and 100%: $(cat log.txt)"
grep -q '^kiv-render: 2 frames 64x36 at 29.97 fps ' log.txt || fail "29.97 fps: $(cat log.txt)"
[[ -e 100%.png ]] || fail "no '100%.png': $(ls)"
"$CHECK" white sheet.png 4 27 40 13 10 >/dev/null || fail "the first tile has no time label"
"$CHECK" white sheet.png 72 27 40 13 10 >/dev/null || fail "the second tile has no time label"

# Sizes an encoder does not take are padded, with a warning: one column or row
# of the background for H.264, transparency up to a multiple of 4 for HAP.
if [[ -n $MEDIA ]]; then
  "$KIV_RENDER" --size 63x35 --frames 2 --background '#20C040' -o odd.mp4 -o odd.mov --codec hap \
    -o odd.png 2>log.txt || fail "odd sizes: $(cat log.txt)"
  grep -q 'warning: odd.mp4: H.264 takes even sizes, so 63x35 is padded to 64x36 with the background' log.txt ||
    fail "H.264 padding warning: $(cat log.txt)"
  grep -q 'warning: odd.mov: HAP takes sizes divisible by 4, so 63x35 is padded to 64x36 with transparent' log.txt ||
    fail "HAP padding warning: $(cat log.txt)"
  for clip in odd.mp4 odd.mov; do
    [[ $(probe_value $clip video width)x$(probe_value $clip video height) == 64x36 ]] ||
      fail "$clip is not 64x36"
  done
  "$CHECK" size odd.png 63 35 >/dev/null || fail "the .png is padded too"
  # The padding column, read back: the background in the .mp4, transparent in the .mov.
  "$KIV_RENDER" odd.mp4 --set Mix=0 --set Edge_Smooth=0 -o odd_mp4.png 2>log.txt || fail "reading odd.mp4: $(cat log.txt)"
  "$CHECK" pixel odd_mp4.png 63 20 32 192 64 255 6 || fail "odd.mp4: the padding is not the background"
  "$KIV_RENDER" odd.mov --set Mix=0 --set Edge_Smooth=0 -o odd_mov.png 2>log.txt || fail "reading odd.mov: $(cat log.txt)"
  "$CHECK" pixel odd_mov.png 63 20 0 0 0 0 0 || fail "odd.mov: the padding is not transparent"
fi

# A clip that ends before the length asked for: what was written is said.
"$KIV_RENDER" --size 160x90 --fps 12 --duration 1 -o second.mov 2>log.txt || fail "one-second clip: $(cat log.txt)"
"$KIV_RENDER" second.mov --start 0.5 --duration 2 -o short.mov 2>log.txt || fail "short clip: $(cat log.txt)"
grep -q 'warning: the input ends 0.5 s after --start 0.5 s: wrote 6 frames (0.5 s) of the 24 frames (2 s) asked for' \
  log.txt || fail "short clip warning: $(cat log.txt)"
"$KIV_RENDER" second.mov --start 0.5 --duration 0.5 -o exact.mov 2>log.txt || fail "exact clip: $(cat log.txt)"
grep -q 'warning' log.txt && fail "a clip long enough is warned about: $(cat log.txt)"

finish
