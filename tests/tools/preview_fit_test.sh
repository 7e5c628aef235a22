# The window fits the screen: a picture larger than the screen's room beside
# the panel is shown scaled, whole, the panel on the screen and the status
# saying the scale; a small one is shown 1:1. Fullscreen shows the picture
# alone until Tab brings the panel back.
source "$(dirname "$0")/preview_test_lib.sh"

type_into_one_display "$@"
eval "$(xdotool getdisplaygeometry --shell)"  # WIDTH, HEIGHT of the screen

# width height | the picture's shown size
check_fit() {
  local size=$1 shown=$2
  drive 'end_within 60' --plugin "$SLOW_PLUGIN" --size "$size" --set Level=0.75 --frames 1 \
    --background black --screenshot "fit_$size.png"
  local code=$?
  [[ $code -eq 0 ]] || fail "$size: kiv-preview exited $code: $(cat err.txt)"
  local line
  line=$(grep -o 'wrote .* ([0-9]*x[0-9]*)' out.txt)
  local window=${line##*(}
  window=${window%)}
  ((${window%x*} <= WIDTH && ${window#*x} <= HEIGHT)) ||
    fail "$size: a ${window} window on a ${WIDTH}x${HEIGHT} screen"
  read -r x y w h _ <<<"$(picture_rects out.txt)"
  [[ "${w}x${h}" == "$shown" ]] || fail "$size: the picture is shown ${w}x${h}, not $shown"
  # The picture is whole where it is said to be.
  "$CHECK" solid grey.png "$w" "$h" 191 191 191 255
  "$CHECK" over "fit_$size.png" "$x" "$y" grey.png 0 0 0 1 || fail "$size: not the plug-in's picture"
  ((x + w <= ${window%x*} - 400)) || fail "$size: the picture runs under the panel"
}

[[ -n $SLOW_PLUGIN ]] || fail "no slow test plug-in built"
check_fit 160x90 160x90
grep -q 'shown at' out.txt && fail "a picture shown 1:1 is said to be scaled: $(cat out.txt)"
# 2560x1440 in the 1280x1024 screen less the 400 pixels of the panel: 880 wide, scale 0.34375.
check_fit 2560x1440 880x495
grep -qF 'shown at 34% to fit the window' out.txt || fail "the scale is not said: $(cat out.txt)"
finish
