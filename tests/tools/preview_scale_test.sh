# On a monitor whose content scale is 2 (X's Xft.dpi 192, as a HiDPI desktop
# sets it) the panel is laid out twice as large as at scale 1: twice as wide,
# its font and bars twice as tall. The picture still fits beside it: 1:1 when
# there is room, else scaled down, whole, the window within the screen.
source "$(dirname "$0")/preview_test_lib.sh"

if ! command -v xprop >/dev/null 2>&1; then
  [[ -n ${CI:-} ]] && { fail "xprop is missing (scripts/setup installs x11-utils)"; finish; }
  echo "xprop not found: skipped" >&2
  exit 77
fi
[[ -n $SLOW_PLUGIN ]] || fail "no slow test plug-in built"

# The preview on a display of its own whose X resources say `dpi`. The server
# must not reset when xprop leaves, or the resources go with it.
run_at_dpi() {
  local dpi=$1
  shift
  "$OWN_DISPLAY" "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash -c \
    'xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$0
" && exec "$@"' "$dpi" "$KIV_PREVIEW" "$@"
}

# dpi | content scale | picture | input beside it | the window | where the picture is shown
cases=(
  "96 1 160x90 no 560x720 0,315 160x90"
  "192 2 160x90 no 960x1024 0,467 160x90"
  "192 2 160x90 yes 1120x1024 0,467 160x90"
  # 2560x1440 beside an 800-pixel panel on the 1280x1024 screen: 480 wide, 18.75%.
  "192 2 2560x1440 no 1280x1024 0,377 480x270"
)
title_at_1=
for case in "${cases[@]}"; do
  read -r dpi scale size beside window at shown <<<"$case"
  name="${dpi}dpi_${size}_beside_$beside"
  side=()
  [[ $beside == yes ]] && side=(--side-by-side)
  run_at_dpi "$dpi" --plugin "$SLOW_PLUGIN" --size "$size" --set Level=0.75 --frames 1 \
    "${side[@]}" --background black --screenshot "$name.png" >out.txt 2>err.txt
  code=$?
  [[ $code -eq 0 ]] || { fail "$name: kiv-preview exited $code: $(cat err.txt)"; continue; }
  grep -qF "wrote $name.png ($window); the plug-in's picture is at $at $shown" out.txt ||
    fail "$name: not a $window window with the picture at $at $shown: $(cat out.txt)"
  # The picture, whole, where it is said to be.
  read -r x y w h _ <<<"$(picture_rects out.txt)"
  "$CHECK" solid grey.png "${w:-1}" "${h:-1}" 191 191 191 255
  "$CHECK" over "$name.png" "${x:-0}" "${y:-0}" grey.png 0 0 0 1 ||
    fail "$name: the picture is not whole where it is said to be"
  # The panel's title bar: as tall as its font plus the padding around it, both
  # at the content scale. Measured at its right end, clear of the title text.
  read -r width _ <<<"${window/x/ }"
  title=$("$CHECK" run "$name.png" $((width - 20)) 1)
  echo "$name: window $window, the panel's title bar $title pixels tall"
  if [[ $scale == 1 ]]; then
    title_at_1=$title
  elif [[ -n $title_at_1 ]]; then
    # Twice as tall, give or take the one-pixel border that does not scale.
    ((title >= 2 * title_at_1 - 2 && title <= 2 * title_at_1 + 2)) ||
      fail "$name: the panel's title bar is $title pixels tall at scale $scale, $title_at_1 at 1"
  fi
done
finish
