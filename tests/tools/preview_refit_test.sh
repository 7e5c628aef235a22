# A picture of another size opened while the preview runs gets the window the
# first one would have had: 1:1 beside the panel when it has room, else as
# large as the screen allows with the picture scaled to fit, the window whole
# on the screen either way (moved back onto it if it grew past the edge).
source "$(dirname "$0")/preview_test_lib.sh"

[[ -n $SLOW_PLUGIN ]] || fail "no slow test plug-in built"
type_into_one_display "$@"
eval "$(xdotool getdisplaygeometry --shell)"  # WIDTH, HEIGHT of the screen: 1280x1024
screen_width=$WIDTH
screen_height=$HEIGHT
"$CHECK" still small.png 160 90
"$CHECK" still big.png 1600 900
"$CHECK" still tiny.png 64 36

# Types a path under the panel's Input and opens it, then waits (the window is
# fitted when the new picture's first frame comes) until the window has the
# size expected, or 15 s; its geometry goes to geometry.txt. The slow test
# plug-in's panel, with Parameters and Presets folded away (their headers 442
# and 467 pixels down), has Input's header 567 down, its File field and Open
# button under it; the panel is the window's right 400 pixels.
open_input() {
  local input=$1 expected=$2
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local left=$((WIDTH - 400))
  xdotool mousemove --window "$window" $((left + 150)) 592 click 1; sleep 0.3
  # The field's old path (a test picture's name; the click put the cursor after
  # it) goes key by key, each held over a few of the panel's frames, which see
  # the keys as they stand.
  for _ in $(seq 12); do
    xdotool keydown BackSpace; sleep 0.1; xdotool keyup BackSpace; sleep 0.05
  done
  xdotool type --delay 20 "$input"; sleep 0.3
  xdotool mousemove --window "$window" $((left + 25)) 617 click 1
  for _ in $(seq 150); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [[ ${WIDTH}x$HEIGHT == "$expected" ]] && break
    sleep 0.1
  done
  sleep 0.5
  xdotool getwindowgeometry --shell "$window" >>geometry.txt
}
unfold_input() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local left=$((WIDTH - 400))
  xdotool mousemove --window "$window" $((left + 100)) 442 click 1; sleep 0.3
  xdotool mousemove --window "$window" $((left + 100)) 467 click 1; sleep 0.3
  xdotool mousemove --window "$window" $((left + 100)) 567 click 1; sleep 0.3
}
# input | the window it gets: the picture 1:1 plus the 400-pixel panel, at least
# 720 tall, within the 1280x1024 screen
cases=(
  "big.png 1280x900"
  "tiny.png 464x720"
  "small.png 560x720"
)
# The small window starts off to the right and down, where the large one would
# run off the screen.
steps='sleep 1; unfold_input; xdotool windowmove "$window" 700 200; sleep 0.3'
for case in "${cases[@]}"; do
  steps+="; open_input $case"
done
drive "$steps; xdotool key Escape" small.png --plugin "$SLOW_PLUGIN"
code=$?
[[ $code -eq 0 ]] || fail "kiv-preview exited $code: $(cat err.txt)"

mapfile -t widths < <(sed -n 's/^WIDTH=//p' geometry.txt)
mapfile -t heights < <(sed -n 's/^HEIGHT=//p' geometry.txt)
mapfile -t xs < <(sed -n 's/^X=//p' geometry.txt)
mapfile -t ys < <(sed -n 's/^Y=//p' geometry.txt)
for i in "${!cases[@]}"; do
  read -r input window_size <<<"${cases[i]}"
  grep -q "playing $input" out.txt || fail "$input was not opened (the clicks missed?): $(cat out.txt)"
  [[ "${widths[i]:-}x${heights[i]:-}" == "$window_size" ]] ||
    fail "$input: a ${widths[i]:-?}x${heights[i]:-?} window, not $window_size"
  ((${xs[i]:-0} + ${widths[i]:-0} <= screen_width && ${ys[i]:-0} + ${heights[i]:-0} <= screen_height)) ||
    fail "$input: the window at ${xs[i]:-?},${ys[i]:-?} runs off the screen"
done
# 1600x900 in 880x900 beside the panel: 55%.
grep -qF "the picture is shown at 55% to fit the window" out.txt ||
  fail "the large picture's scale is not said: $(cat out.txt)"
finish
