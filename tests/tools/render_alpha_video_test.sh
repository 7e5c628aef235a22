# A .mov keeps its alpha: rendered with "Mix" 0 from a picture with a hole, then
# read back through kiv-render's own decoder (again with "Mix" 0), its frames
# match the picture. ProRes 4444 is 10-bit 4:4:4 with 16-bit alpha: a few levels
# of colour error, alpha nearly exact. HAP Alpha (DXT5) is coarser: only its
# transparency is checked.
source "$(dirname "$0")/render_test_lib.sh"

"$CHECK" holed holed.png 160 90 || fail "making the test picture"
passthrough=(--set Mix=0 --set Inertia=0 --set Edge_Smooth=0)

"$KIV_RENDER" holed.png "${passthrough[@]}" --frames 6 -o prores.mov 2>log.txt || fail "prores: $(cat log.txt)"
"$KIV_RENDER" prores.mov "${passthrough[@]}" -o 'back_%02d.png' 2>log.txt || fail "decoding: $(cat log.txt)"
grep -q '6 frames 160x90 at 30 fps from prores.mov (prores, alpha)' log.txt || fail "read back: $(cat log.txt)"
"$CHECK" alpha back_05.png || fail "the ProRes file lost its alpha"
"$CHECK" compare holed.png back_05.png 3 || fail "the ProRes round trip is off"

"$KIV_RENDER" holed.png "${passthrough[@]}" --frames 3 --size 160x88 --codec hap-alpha -o hap.mov 2>log.txt || fail "hap: $(cat log.txt)"
"$KIV_RENDER" hap.mov "${passthrough[@]}" -o hap_back.png --frames 3 2>log.txt || fail "decoding hap: $(cat log.txt)"
grep -q '(hap, alpha)' log.txt || fail "hap read back: $(cat log.txt)"
"$CHECK" alpha hap_back.png || fail "the HAP file lost its alpha"

# Timing: a clip made from a sequence of the moving demo subject, read back from
# second 1 at half its rate, gives the sequence's frames 30, 32, 34, ...
"$KIV_RENDER" "${passthrough[@]}" --size 160x90 --frames 40 -o 'src_%02d.png' 2>log.txt || fail "demo: $(cat log.txt)"
"$KIV_RENDER" 'src_%02d.png' "${passthrough[@]}" -o clip.mov 2>log.txt || fail "sequence to clip: $(cat log.txt)"
"$KIV_RENDER" clip.mov "${passthrough[@]}" --start 1 --fps 15 -o 'resampled_%d.png' 2>log.txt ||
  fail "resampling: $(cat log.txt)"
grep -q '^kiv-render: 5 frames 160x90 at 15 fps' log.txt || fail "the clip's end: $(cat log.txt)"
for k in 0 1 2 3 4; do
  "$CHECK" compare "src_$((30 + 2 * k)).png" "resampled_$k.png" 3 || fail "resampled frame $k is not frame $((30 + 2 * k))"
done
"$CHECK" compare src_31.png resampled_0.png 3 >/dev/null && fail "frames 30 and 31 are alike: the timing check proves nothing"

finish
