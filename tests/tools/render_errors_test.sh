# Every error gives one clear message and its exit code, and leaves no output
# behind (not even a partial one).
source "$(dirname "$0")/render_test_lib.sh"

"$CHECK" holed holed.png 160 90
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
  "$KIV_RENDER" "$@" 2>err.txt >out.txt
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
check_case "hap size" 2 "HAP needs a width and height divisible by 4" out.mov --size 162x90 --codec hap -o out.mov
check_case "odd h264 size" 2 "H.264 needs an even width and height" out.mp4 --size 161x90 -o out.mp4
check_case "missing folder" 5 "the folder 'nowhere' does not exist" nowhere/out.mov "${small[@]}" -o nowhere/out.mov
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
# A frame that fails half-way through: earlier frames were encoded, yet neither
# the video nor the contact sheet may remain.
check_case "broken frame mid-render" 3 "cannot decode 'seq/f_3.png'" out.mov 'seq/f_%d.png' --frames 4 \
  -o out.mov --contact-sheet sheet.png
[[ ! -e sheet.png ]] || fail "broken frame mid-render: sheet.png was written"
check_case "broken frame in a sequence output" 3 "cannot decode 'seq/f_3.png'" seq_out_0000.png \
  'seq/f_%d.png' -o 'seq_out_%04d.png'

# Interrupted: the render stops at once and removes what it had begun.
"$KIV_RENDER" --size 160x90 --frames 100000 -o long.mov --contact-sheet long.png 2>err.txt &
pid=$!
for _ in $(seq 600); do  # until the video file has been started
  compgen -G '.long.mov.kiv-partial*' >/dev/null && break
  sleep 0.1
done
kill -INT $pid
wait $pid
got=$?
[[ $got -eq 130 ]] || fail "interrupted: exit $got, expected 130 ($(cat err.txt))"
grep -q 'kiv-render: error: interrupted; nothing was written' err.txt || fail "interrupted: $(cat err.txt)"
[[ ! -e long.mov && ! -e long.png ]] || fail "interrupted: output written"

finish
