# Frame by frame, every step is a plug-in frame, in order, however fast the
# keys come, and the picture shown is the last: five quick steps from frame 0
# show kiv-render's frame 5 of the same effect, which carries state from frame
# to frame, so a frame skipped on the way would show.
source "$(dirname "$0")/preview_test_lib.sh"

type_into_one_display "$@"

# The preview ends by itself once six frames (0 and the five steps) are drawn.
drive 'sleep 1; xdotool key --delay 5 Right Right Right Right Right; end_within 60' \
  --clock frames --paused --size 320x180 --background black --frames 6 --screenshot shot.png
code=$?
[[ $code -eq 0 ]] || fail "kiv-preview exited $code: $(cat err.txt)"
[[ -s shot.png ]] || fail "five quick steps did not draw five frames: $(summary)"
stopped=$(summary_field '.*stopped at frame \([0-9]*\) .*')
[[ $stopped == 5 ]] || fail "five steps from frame 0 stopped at frame ${stopped:-?}: $(summary)"

"$KIV_RENDER" --size 320x180 --frames 6 --premultiplied -o frame5.png -q || fail "kiv-render failed"
read -r x y w h _ <<<"$(picture_rects out.txt)"
[[ ${w:-} == 320 ]] || fail "the picture is not shown 1:1: $(cat out.txt)"
"$CHECK" over shot.png "$x" "$y" frame5.png 0 0 0 1 ||
  fail "after five quick steps the preview does not show kiv-render's frame 5"
finish
