# Every error that stops the preview gives one clear message on standard error
# and the renderer's exit code for it.
source "$(dirname "$0")/preview_test_lib.sh"

"$CHECK" still still.png 64 36
echo "not a video" >bad.mov
printf 'not a plug-in' >not_a_plugin.so
echo '{"parameters": {"Strips": 6,}}' >broken.json
echo '{"parameters": {"Stripz": 6}}' >unknown.json

# name | exit code | message | how to run | arguments...
check_case() {
  local name=$1 code=$2 message=$3 runner=$4
  shift 4
  if [[ $runner == window ]]; then
    run_preview "$@" >out.txt 2>err.txt
  else
    env -u DISPLAY -u WAYLAND_DISPLAY "$KIV_PREVIEW" "$@" >out.txt 2>err.txt
  fi
  local got=$?
  [[ $got -eq $code ]] || fail "$name: exit $got, expected $code ($(cat err.txt))"
  grep -qF -- "$message" err.txt || fail "$name: message '$message' not in: $(cat err.txt)"
  [[ $(grep -c '^kiv-preview: error:' err.txt) -eq 1 ]] ||
    fail "$name: not exactly one error: $(cat err.txt)"
}

small=(still.png --frames 1)
check_case "unknown option" 2 "--colour" plain --colour red
check_case "bad size" 2 "bad --size '64by36'" plain --size 64by36
check_case "frames on the real clock" 2 "--frames draws frame by frame" plain --frames 2 --clock real
check_case "screenshot not png" 2 "screenshots are written as .png" plain --screenshot shot.jpg
check_case "broken preset" 2 "broken.json:1: bad JSON" plain --preset broken.json
check_case "no display" 4 "no window" plain "${small[@]}"
check_case "missing input" 3 "input 'nowhere.png' does not exist" window nowhere.png --frames 1
check_case "unreadable input" 3 "cannot read 'bad.mov'" window bad.mov --frames 1
check_case "unknown parameter" 2 "unknown parameter 'Stripz'" window "${small[@]}" --set Stripz=3
# kiv-preview has no --list-params: its message names the parameters it offers.
grep -qF "unknown parameter 'Stripz'; the preview's parameters are: Strips, Tear," err.txt || fail "unknown parameter: its names are not listed: $(cat err.txt)"
grep -qF -- "--list-params" err.txt && fail "unknown parameter: the message points at kiv-render's --list-params"
check_case "unknown parameter in a preset" 2 "unknown.json:1: unknown parameter 'Stripz'" window \
  "${small[@]}" --preset unknown.json
check_case "plug-in missing" 4 "plug-in 'none.so' not found" window "${small[@]}" --plugin none.so
check_case "plug-in fails to load" 4 "cannot load plug-in ./not_a_plugin.so" window "${small[@]}" \
  --plugin ./not_a_plugin.so
if [[ -n $BROKEN_PLUGIN ]]; then
  check_case "plug-in fails to instantiate" 4 "failed to instantiate; it wrote:" window "${small[@]}" \
    --plugin "$BROKEN_PLUGIN"
  grep -q "^Fragment Shader error: .*kivNotDeclared" err.txt || fail "the shader message is not shown: $(cat err.txt)"
fi
check_case "screenshot folder missing" 5 "cannot write the screenshot" window "${small[@]}" \
  --screenshot nowhere/shot.png
if [[ ! -e /dev/video0 ]]; then
  check_case "no webcam" 3 "no webcam at /dev/video0" window --webcam --frames 1
fi
finish
