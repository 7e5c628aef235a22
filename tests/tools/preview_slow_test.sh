# With a plug-in that takes 500 ms a frame, the window keeps its own pace: it
# draws at 20 fps or more while the plug-in plays at 2, every key typed while the
# plug-in draws takes effect, and Esc in the middle of a frame hides the window
# at once, the plug-in torn down behind it. A plug-in whose 500 ms are GL work
# holds the window back no more than the driver makes it.
source "$(dirname "$0")/preview_test_lib.sh"

[[ -n $SLOW_PLUGIN ]] || fail "no slow test plug-in built"
type_into_one_display "$@"

[[ -n $GL_HEAVY_PLUGIN ]] || fail "no GL-heavy test plug-in built"

# Plays in real time for three seconds, then quits with Esc while a frame is
# drawn: the window is gone at once, while the plug-in still finishes its frame.
drive 'sleep 3; xdotool key Escape
  for _ in $(seq 40); do
    xdotool search --onlyvisible --name "^kiv-preview: " >/dev/null 2>&1 || break
    sleep 0.02
  done
  kill -0 "$pid" 2>/dev/null && echo hidden >quit.txt' \
  --plugin "$SLOW_PLUGIN" --size 160x90
code=$?
[[ $code -eq 0 ]] || fail "playing: kiv-preview exited $code: $(cat err.txt)"
summary >/dev/null || fail "playing: no summary line: $(cat err.txt)"
[[ -s quit.txt ]] || fail "after Esc the window stayed until the plug-in had finished"
window_fps=$(summary_field '.*window frames in [0-9.]* s (\([0-9.]*\) fps).*')
plugin_frames=$(summary_field '.*fps), \([0-9]*\) plug-in frames.*')
awk -v f="$window_fps" 'BEGIN { exit !(f >= 20) }' || fail "the window drew at $window_fps fps: $(summary)"
# Proof that the plug-in was slow all along: about two frames a second.
[[ ${plugin_frames:-0} -ge 2 && ${plugin_frames:-99} -le 12 ]] ||
  fail "the plug-in drew $plugin_frames frames in the run: $(summary)"

# A plug-in whose cost is GL work: the window never waits for a frame still
# being drawn (it keeps showing the one before), though a software GL runs the
# two contexts' work one after the other.
drive 'sleep 4; xdotool key Escape' --plugin "$GL_HEAVY_PLUGIN" --size 160x90
code=$?
[[ $code -eq 0 ]] || fail "GL-heavy: kiv-preview exited $code: $(cat err.txt)"
window_fps=$(summary_field '.*window frames in [0-9.]* s (\([0-9.]*\) fps).*')
plugin_fps=$(summary_field '.*plug-in frames (\([0-9.]*\) fps).*')
echo "GL-heavy plug-in: window $window_fps fps, plug-in $plugin_fps fps"
awk -v f="$window_fps" -v p="$plugin_fps" 'BEGIN { exit !(p > 0 && f >= 1.5 * p) }' ||
  fail "with the GL-heavy plug-in the window drew at $window_fps fps: $(summary)"

# Under 10 fps at 1x1 there is nothing to lighten: half of 1x1 is 1x1, and the
# test plug-in has no Render_Scale. No offer is made.
drive 'sleep 7; xdotool key Escape' --plugin "$SLOW_PLUGIN" --size 1x1
grep -q "lighter preview would keep up" out.txt && fail "a lighter 1x1 preview was offered"

# Paused frame by frame, 50 steps typed while the plug-in draws the frames they ask for.
drive 'sleep 1; xdotool key --delay 30 $(printf "Right %.0s" $(seq 50)); sleep 1; xdotool key Escape' \
  --plugin "$SLOW_PLUGIN" --size 160x90 --clock frames --paused
code=$?
[[ $code -eq 0 ]] || fail "stepping: kiv-preview exited $code: $(cat err.txt)"
stopped=$(summary_field '.*stopped at frame \([0-9]*\) .*')
[[ $stopped == 50 ]] || fail "50 steps typed, the preview stopped at frame ${stopped:-?}: $(summary)"
plugin_frames=$(summary_field '.*fps), \([0-9]*\) plug-in frames.*')
[[ ${plugin_frames:-0} -ge 3 ]] || fail "the plug-in was not drawing while the keys came: $(summary)"

# A slider moved while a frame is under way: the test plug-in draws its "Level"
# as a grey, so the frames after the move show the value typed into the slider
# (Ctrl+click makes a Dear ImGui slider a text field; the panel sees the keys
# and the mouse as they stand at each of its frames, hence the pauses). The panel's first row,
# the test plug-in's only own parameter, sits 494 pixels down the panel.
drive 'eval "$(xdotool getwindowgeometry --shell "$window")"; sleep 1.2;
   xdotool mousemove --window "$window" $((WIDTH - 400 + 150)) 494; sleep 0.1;
   xdotool keydown ctrl; sleep 0.1; xdotool click 1; sleep 0.1; xdotool keyup ctrl; sleep 0.2;
   xdotool key ctrl+a; xdotool type --delay 50 0.75; xdotool key Return' \
  --plugin "$SLOW_PLUGIN" --size 160x90 --frames 10 --screenshot slider.png
code=$?
[[ $code -eq 0 ]] || fail "slider: kiv-preview exited $code: $(cat err.txt)"
read -r x y w h _ <<<"$(picture_rects out.txt)"
"$CHECK" solid grey.png 160 90 191 191 191 255 || fail "no test picture"
"$CHECK" over slider.png "${x:-0}" "${y:-0}" grey.png 0 0 0 1 ||
  fail "the frames after the slider moved do not show Level 0.75"

# With --lighten, three seconds under 10 fps make the preview half size, three
# more add Render Scale 50%; each step is said.
drive 'sleep 9; xdotool key Escape' --plugin "$SLOW_PLUGIN" --size 160x90 --lighten
code=$?
[[ $code -eq 0 ]] || fail "lightening: kiv-preview exited $code: $(cat err.txt)"
grep -qF "lighter preview: half size (80x45);" out.txt || fail "not made half size: $(cat out.txt)"
grep -qF "lighter preview: half size (80x45), Render Scale 50%" out.txt ||
  fail "Render Scale 50% did not follow: $(cat out.txt)"
finish
