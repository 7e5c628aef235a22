# Shared by the kiv-preview end-to-end tests, which run the real window under a
# virtual X server (Xvfb) with Mesa's software OpenGL.
# Arguments of every test: KIV_PREVIEW KIV_RENDER PREVIEW_CHECK WORK_DIR BROKEN_PLUGIN PROBE_PLUGIN
# SLOW_PLUGIN GL_HEAVY_PLUGIN
source "$(dirname "${BASH_SOURCE[0]}")/check_lib.sh"
KIV_PREVIEW=$1
KIV_RENDER=$2
CHECK=$3
WORK=$4
BROKEN_PLUGIN=${5:-}
PROBE_PLUGIN=${6:-}
SLOW_PLUGIN=${7:-}
GL_HEAVY_PLUGIN=${8:-}
start_in "$WORK"
# The preview's log (FFmpeg's lines, its messages) in the test's folder, not the user's.
export XDG_STATE_HOME=$PWD/state

finish() { verdict; }

# Without Xvfb there is no window to test: skip, except in CI, which installs it.
if ! command -v Xvfb >/dev/null 2>&1; then
  if [[ -n ${CI:-} ]]; then
    echo "FAIL: Xvfb is missing (scripts/setup installs it)" >&2
    exit 1
  fi
  echo "Xvfb not found: skipped" >&2
  exit 77
fi

# A virtual X server of its own, deep enough for a GL visual, for the command given.
OWN_DISPLAY=$(dirname "${BASH_SOURCE[0]}")/own_display.sh
on_own_display() {
  "$OWN_DISPLAY" "-screen 0 1280x1024x24 -nolisten tcp" "$@"
}

# The preview on a display of its own for each run.
run_preview() {
  on_own_display "$KIV_PREVIEW" "$@"
}

# For a test that types into the window with xdotool: the whole test runs on one
# virtual display of its own (the script starts again inside it). Call it with the
# test's arguments before anything else.
type_into_one_display() {
  if ! command -v xdotool >/dev/null 2>&1; then
    if [[ -n ${CI:-} ]]; then
      echo "FAIL: xdotool is missing (scripts/setup installs it)" >&2
      exit 1
    fi
    echo "xdotool not found: skipped" >&2
    exit 77
  fi
  if [[ -z ${KIV_IN_XVFB:-} ]]; then
    KIV_IN_XVFB=1 on_own_display bash "$0" "$@"
    exit
  fi
}

# "... the plug-in's picture is at X,Y WxH[; its input at X,Y WxH]" -> "X Y W H [X Y W H]"
picture_rects() {
  sed -n 's/.*picture is at \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)\(; its input at \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)\)\{0,1\}$/\1 \2 \3 \4 \6 \7 \8 \9/p' "$1"
}

# Inside the test's display (type_into_one_display): starts the preview with the
# given arguments (output in out.txt and err.txt), waits for its window, gives
# it the keyboard, then runs the xdotool steps (which see $pid and $window) and
# waits for the preview to end; its exit code.
drive() {
  local steps=$1
  shift
  "$KIV_PREVIEW" "$@" >out.txt 2>err.txt &
  pid=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^kiv-preview: ' 2>/dev/null | head -1)
    [[ -n $window ]] && break
    sleep 0.2
  done
  [[ -n $window ]] || { kill "$pid"; echo "no window" >&2; return 1; }
  xdotool windowfocus --sync "$window"
  eval "$steps"
  wait "$pid"
}

# A drive step: waits up to $1 seconds for the preview to end by itself, then quits it.
end_within() {
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  xdotool key Escape
}

# "kiv-preview: W window frames in S s (F fps), P plug-in frames (R fps); stopped at frame N (T s)"
summary() { grep 'window frames in' err.txt; }
summary_field() { summary | sed -n "s/$1/\\1/p"; }
