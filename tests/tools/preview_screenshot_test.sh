# The preview shows what kiv-render renders: a still with a preset, drawn frame
# by frame for a few frames, holds in the window exactly the renderer's last
# frame of the same preset and frames (composited over the background colour),
# and beside it the input as the plug-in received it.
source "$(dirname "$0")/preview_test_lib.sh"

"$CHECK" still still.png 160 90
cat >look.json <<'JSON'
{
  "description": "strips over the still, shown whole",
  "parameters": {"Strips": 6, "Show": 1, "Mono": 0, "Background": 0.25, "Tear": 0.8,
                 "Motion Mode": "No Motion"},
  "render": {"bpm": 97}
}
JSON
frames=6
last=$(printf 'ref_%04d.png' $((frames - 1)))
before=$(printf 'ref_%04d.png' $((frames - 2)))
"$KIV_RENDER" still.png --preset look.json --frames $frames --premultiplied -o 'ref_%04d.png' -q ||
  fail "kiv-render failed"
# The test can only tell a wrong clock if the picture moves from frame to frame.
"$CHECK" differ "$last" "$before" >/dev/null || fail "the reference frames do not change over time"

run_preview still.png --preset look.json --frames $frames --background '#3060a0' --side-by-side \
  --screenshot shot.png >out.txt 2>err.txt
code=$?
[[ $code -eq 0 ]] || fail "kiv-preview exited $code: $(cat err.txt)"
[[ -s shot.png ]] || fail "no screenshot written"
read -r x y w h ix iy iw ih <<<"$(picture_rects out.txt)"
[[ ${w:-} == 160 && ${h:-} == 90 ]] || fail "the picture is not shown pixel for pixel: $(cat out.txt)"
[[ ${iw:-} == 160 && ${ih:-} == 90 ]] || fail "the input is not shown beside it: $(cat out.txt)"

# Same pixels as the renderer's last frame; the frame before it does not match.
"$CHECK" over shot.png "$x" "$y" "$last" 48 96 160 1 || fail "the preview differs from kiv-render's frame"
if "$CHECK" over shot.png "$x" "$y" "$before" 48 96 160 1 >/dev/null; then
  fail "the preview also matches the frame before: the comparison cannot see the clock"
fi
# The input view is the still, premultiplied and over the same colour.
"$CHECK" over-straight shot.png "$ix" "$iy" still.png 48 96 160 1 || fail "the input view differs from the still"
finish
