# Every error gives one clear message and its exit code, and leaves no output
# behind (not even a partial one).
source "$(dirname "$0")/render_test_lib.sh"

"$CHECK" holed holed.png 160 90
cp holed.png one_0.png
echo "not a video" >bad.mov
printf 'not a plug-in' >not_a_plugin.so
# A sequence whose fourth file is cut short.
mkdir -p seq && for n in 0 1 2 3; do cp holed.png "seq/f_$n.png"; done && truncate -s 100 seq/f_3.png
small=(--size 160x90 --frames 4)

# name | exit code | message | output | arguments...
check_case() {
  local name=$1 code=$2 message=$3 output=$4
  shift 4
  rm -f "$output"
  # No case renders for long; one that should stop at once but renders its
  # hundred thousand frames instead runs into the timeout.
  timeout 120 "$KIV_RENDER" "$@" 2>err.txt >out.txt
  local got=$?
  [[ $got -eq $code ]] || fail "$name: exit $got, expected $code ($(cat err.txt))"
  grep -qF -- "$message" err.txt || fail "$name: message '$message' not in: $(cat err.txt)"
  [[ $(grep -c '^kiv-render: error:' err.txt) -eq 1 ]] || fail "$name: not exactly one error: $(cat err.txt)"
  [[ -z $output || ! -e $output ]] || fail "$name: $output was written"
  expect_no_partials
}

check_case "missing input" 3 "input 'nowhere.png' does not exist" out.mov nowhere.png -o out.mov
check_case "unreadable input" 3 "cannot read 'bad.mov'" out.mov bad.mov -o out.mov
check_case "no sequence files" 3 "no files match 'none_%04d.png'" out.mov 'none_%04d.png' -o out.mov
check_case "unknown parameter" 2 "unknown parameter 'Stripz'" out.mov "${small[@]}" --set Stripz=3 -o out.mov
check_case "unknown label" 2 "unknown label 'Leaf' for Material" out.mov "${small[@]}" --set Material=Leaf -o out.mov
check_case "bad value" 2 "bad value 'many' for Strips" out.mov "${small[@]}" --set Strips=many -o out.mov
check_case "bad assignment" 2 "bad --set 'Strips': use NAME=VALUE" out.mov "${small[@]}" --set Strips -o out.mov
check_case "unsupported output" 2 "unsupported output 'out.avi'" out.avi "${small[@]}" -o out.avi
check_case "bad pattern" 2 "bad frame pattern 'f_%s.png'" '' "${small[@]}" -o 'f_%s.png'
check_case "no output" 2 "no output: give -o OUTPUT" '' "${small[@]}"
check_case "unknown option" 2 "--colour" out.mov "${small[@]}" --colour red -o out.mov
check_case "bad size" 2 "bad --size '160by90'" out.mov --size 160by90 -o out.mov
# What contradicts itself is refused, not settled by keeping the last.
check_case "two codecs for one container" 2 "--codec h265 and --codec h264 are both for .mp4 outputs" \
  out.mp4 "${small[@]}" --codec h265 --codec h264 -o out.mp4
check_case "a parameter set twice" 2 "bad --set 'tear=0.9': Tear is already set by --set 'Tear=0.2'" \
  out.mov "${small[@]}" --set Tear=0.2 --set tear=0.9 -o out.mov
check_case "hexadecimal value" 2 "bad value '0x10' for Tear" out.mov "${small[@]}" --set Tear=0x10 -o out.mov
check_case "exponent value" 2 "bad value '1e308' for Tear" out.mov "${small[@]}" --set Tear=1e308 -o out.mov
check_case "bad --loop" 2 "bad --loop: give the cross-fade in seconds" out.mov "${small[@]}" --loop 0 -o out.mov
check_case "--at with a clip" 2 "--at renders one frame: its outputs are .png files" out.mov --at 1 -o out.mov
check_case "--at with --start" 2 "--at renders one frame: it cannot go with --start" out.png --at 1 --start 1 \
  -o out.png
check_case "loop longer than the clip" 2 "the --loop cross-fade of 3 s is longer than the loop itself (1 s)" \
  out.mov --size 160x90 --duration 1 --loop 3 -o out.mov
check_case "loop longer than the input" 3 "the input holds 0.033 s from --start, too little for a loop" \
  out.mov 'one_%d.png' --loop 0.1 -o out.mov
check_case "--save-preset as text" 2 "bad --save-preset 'p.txt': presets are written as .json" '' \
  --save-preset p.txt
check_case "missing folder" 5 "the folder 'nowhere' does not exist" nowhere/out.mov "${small[@]}" -o nowhere/out.mov
# A file where the folder should be is named as a file, however deep the output.
check_case "file as folder" 5 "cannot write 'holed.png/x.mov': 'holed.png' is a file, not a folder" '' \
  "${small[@]}" -o holed.png/x.mov
check_case "file as a folder's parent" 5 "'holed.png' is a file, not a folder" '' "${small[@]}" \
  -o holed.png/deeper/x.mov
# Checked before anything is rendered: a hundred thousand frames would time out.
check_case "output not creatable" 5 "cannot write '/proc/out.png'" '' --size 160x90 --frames 100000 \
  -o out.mov -o /proc/out.png
[[ ! -e out.mov ]] || fail "output not creatable: out.mov was written"
check_case "preset not creatable" 5 "cannot write '/proc/p.json'" '' --size 160x90 --frames 100000 \
  -o out.mov --save-preset /proc/p.json
check_case "plug-in missing" 4 "plug-in 'none.so' not found" out.mov "${small[@]}" --plugin none.so -o out.mov
check_case "plug-in fails to load" 4 "cannot load plug-in ./not_a_plugin.so" out.mov "${small[@]}" \
  --plugin ./not_a_plugin.so -o out.mov
if [[ -n $BROKEN_PLUGIN ]]; then
  check_case "plug-in fails to instantiate" 4 "failed to instantiate; it wrote:" out.mov "${small[@]}" \
    --plugin "$BROKEN_PLUGIN" -o out.mov
  # The compiler's own words, as the plug-in logged them.
  grep -q "^Fragment Shader error: .*kivNotDeclared" err.txt || fail "the shader message is not shown: $(cat err.txt)"
  [[ ! -s out.txt ]] || fail "the shader message went to standard output too: $(cat out.txt)"
fi
# Presets: every refusal names the file, the line and the reason.
printf '{\n  "parameters": {\n    "Strips": 6\n    "Tear": 1\n  }\n}\n' >bad.json
printf '{"parameters": {\n  "Stripz": 6}}\n' >typo.json
printf '{"parameters": {\n  "Strips": 6,\n  "Material": "Leaf"}}\n' >label.json
printf '{"parameters": {"Strips": 6},\n "render": {"size": "wide"}}\n' >size.json
check_case "bad JSON" 2 "bad.json:4: bad JSON: syntax error while parsing object" out.mov "${small[@]}" \
  --preset bad.json -o out.mov
check_case "unknown parameter in a preset" 2 "typo.json:2: unknown parameter 'Stripz'" out.mov \
  "${small[@]}" --preset typo.json -o out.mov
check_case "unknown label in a preset" 2 "label.json:3: unknown label 'Leaf' for Material" out.mov \
  "${small[@]}" --preset label.json -o out.mov
check_case "bad render setting in a preset" 2 "size.json:2: bad \"size\" \"wide\"" out.mov "${small[@]}" \
  --preset size.json -o out.mov
check_case "missing preset" 2 "cannot read preset 'nowhere.json': No such file or directory" out.mov \
  "${small[@]}" --preset nowhere.json -o out.mov
check_case "unknown look" 2 "unknown look 'papper'; the looks are: colour, leaves, paper, showcase" out.mov \
  "${small[@]}" --look papper -o out.mov

# A frame that fails half-way through: earlier frames were encoded, yet neither
# the video nor the contact sheet may remain.
check_case "broken frame mid-render" 3 "cannot decode 'seq/f_3.png'" out.mov 'seq/f_%d.png' --frames 4 \
  -o out.mov --contact-sheet sheet.png
[[ ! -e sheet.png ]] || fail "broken frame mid-render: sheet.png was written"
check_case "broken frame in a sequence output" 3 "cannot decode 'seq/f_3.png'" seq_out_0000.png \
  'seq/f_%d.png' -o 'seq_out_%04d.png'

# Interrupted, or its terminal closed: the render stops at once and removes what
# it had begun.
for signal in INT HUP; do
  "$KIV_RENDER" --size 160x90 --frames 100000 -o long.mov --contact-sheet long.png 2>err.txt &
  pid=$!
  for _ in $(seq 600); do  # until the video file has been started
    compgen -G '.long.mov.kiv-partial*' >/dev/null && break
    sleep 0.1
  done
  kill -$signal $pid
  wait $pid
  got=$?
  [[ $got -eq 130 ]] || fail "SIG$signal: exit $got, expected 130 ($(cat err.txt))"
  grep -q 'kiv-render: error: interrupted; nothing was written' err.txt || fail "SIG$signal: $(cat err.txt)"
  [[ ! -e long.mov && ! -e long.png ]] || fail "SIG$signal: output written"
  expect_no_partials
done

finish
