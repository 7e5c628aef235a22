# The built-in demo renders to every output kind at once, with a contact sheet.
source "$(dirname "$0")/render_test_lib.sh"
small=(--size 160x90 --frames 6)

"$KIV_RENDER" "${small[@]}" -o demo.mov -o demo.mp4 -o demo.gif -o 'seq_%04d.png' -o last.png \
  --contact-sheet sheet.png 2>log.txt || fail "demo: $(cat log.txt)"
expected='6 frames 160x90 at 30 fps from the demo subject -> demo.mov (ProRes 4444), demo.mp4 (H.264), demo.gif (GIF), seq_%04d.png (PNG sequence), last.png (PNG) and sheet.png (contact sheet)'
grep -qF "$expected" log.txt || fail "summary line: $(cat log.txt)"
[[ $(wc -l <log.txt) -eq 1 ]] || fail "off a terminal the renderer prints one line: $(cat log.txt)"
for output in demo.mov demo.mp4 demo.gif; do
  [[ -s $output ]] || fail "no $output"
done
for n in 0000 0001 0002 0003 0004 0005; do
  "$CHECK" size "seq_$n.png" 160 90 >/dev/null || fail "seq_$n.png missing or the wrong size"
done
[[ ! -e seq_0006.png ]] || fail "a seventh frame was written"
# The demo subject is a figure on a transparent ground.
"$CHECK" alpha seq_0000.png >/dev/null || fail "the demo render has no transparency"
# A still .png is the last frame of the render.
"$CHECK" same last.png seq_0005.png || fail "last.png differs from the sixth frame of the same render"
# Six 160x90 tiles: four columns, two rows, 4 pixels around each.
"$CHECK" size sheet.png 660 192 || fail "contact sheet size"

# HAP works in 4x4 blocks.
"$KIV_RENDER" "${small[@]}" --size 160x88 --codec hap -o demo_hap.mov 2>log.txt || fail "hap: $(cat log.txt)"
[[ -s demo_hap.mov ]] || fail "no demo_hap.mov"

# A lone still needs one frame only.
"$KIV_RENDER" --size 160x90 -o still.png 2>log.txt || fail "still: $(cat log.txt)"
grep -q '^kiv-render: 1 frame 160x90' log.txt || fail "a lone .png rendered more than one frame: $(cat log.txt)"

finish
