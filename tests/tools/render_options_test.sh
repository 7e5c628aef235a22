# Options that shape the render rather than fail it.
source "$(dirname "$0")/render_test_lib.sh"

"$KIV_RENDER" --list-params >table.txt 2>log.txt || fail "--list-params: $(cat log.txt)"
grep -q '^0 *Strips *Strips *range *4 *1 \.\. 10$' table.txt || fail "Strips row: $(head -3 table.txt)"
grep -q 'Motion_Sens *Motion Sens *range' table.txt || fail "display names: $(cat table.txt)"
grep -q 'Material *Material *option *None *0: None, 1: Auto, 2: Fragment, 3: Solid, 4: Leaf Paper' table.txt ||
  fail "Material row: $(grep Material table.txt)"

# Out of range: warned about, sent anyway, the render succeeds.
"$KIV_RENDER" --size 160x90 --frames 2 --set Strips=12 --set 'Material=leaf paper' --set 'Motion Sens=0.3' \
  -o out.png 2>log.txt || fail "render with settings: $(cat log.txt)"
grep -q 'warning: Strips = 12 is outside its range 1 .. 10; sent as is' log.txt || fail "range warning: $(cat log.txt)"
[[ -s out.png ]] || fail "no out.png"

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

finish
