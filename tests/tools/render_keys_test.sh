# Parameters that move: keys on the command line and in presets, sent to the
# plug-in before every frame in which their value changes.
source "$(dirname "$0")/render_test_lib.sh"

# What reaches the shader, frame by frame: the probe plug-in writes "Strips" into
# column 7 of its picture. Frames at 10 fps are 0.1 s apart.
# name | options | Strips at frames 0, 1, 2, ...
probe_case() {
  local name=$1 options=$2 want=$3 got="" n
  rm -f p_*.png
  # shellcheck disable=SC2086
  "$KIV_RENDER" --plugin "$PROBE_PLUGIN" --size 64x4 --premultiplied $options -o 'p_%d.png' 2>log.txt ||
    { fail "$name: $(cat log.txt)"; return; }
  for n in $(seq 0 $(($(wc -w <<<"$want") - 1))); do got+="$("$CHECK" probe "p_$n.png" 7) "; done
  [[ ${got% } == "$want" ]] || fail "$name: Strips $got, expected $want"
}
if [[ -n $PROBE_PLUGIN ]]; then
  probe_case "linear" "--fps 10 --frames 6 --key Strips=0:1,0.4:9" "1 3 5 7 9 9"
  # Eased: 3u² - 2u³ of the way at u = 1/4, 1/2, 3/4.
  probe_case "smooth" "--fps 10 --frames 6 --key Strips=0:1:smooth,0.4:9" "1 2.25 5 7.75 9 9"
  probe_case "hold" "--fps 10 --frames 5 --key Strips=0.1:1:hold,0.25:9" "1 1 1 9 9"
  probe_case "before and after the keys" "--fps 10 --frames 5 --key Strips=0.1:2,0.2:4" "2 2 4 4 4"
  # Beats at the tempo: 1 beat at 240 bpm is 0.25 s.
  probe_case "beats" "--fps 10 --frames 4 --bpm 240 --key Strips=0:2:hold,1b:8" "2 2 2 8"
  # 1 beat at 120 bpm is 0.5 s: frame 15 at 30 fps (0.5 s) and at 29.97 (0.5005 s).
  probe_case "beats at 30 fps" "--fps 30 --frames 16 --key Strips=0:2:hold,1b:8" \
    "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 8"
  probe_case "beats at 29.97 fps" "--fps 29.97 --frames 16 --key Strips=0:2:hold,1b:8" \
    "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 8"
  # The clock is the input's: from --start 0.2, the first frame is at 0.2 s.
  probe_case "from --start" "--fps 10 --frames 3 --start 0.2 --key Strips=0:1,0.4:9" "5 7 9"
else
  fail "no probe plug-in was built"
fi

# A ramp of "Mix" renders each frame as the fixed value of that frame renders it,
# bit for bit: "Mix" only blends the effect with its input in the main pass, and
# nothing the plug-in keeps from frame to frame depends on it. 0.4 s at 10 fps
# makes the values 0, 0.25, 0.5, 0.75 and 1, each exact in a float.
demo=(--size 96x54 --fps 10 --frames 5 --set Show=1 --set Strips=6)
"$KIV_RENDER" "${demo[@]}" --key "Mix=0:0, 0.4:1" -o 'ramp_%d.png' 2>log.txt || fail "ramp: $(cat log.txt)"
n=0
for mix in 0 0.25 0.5 0.75 1; do
  "$KIV_RENDER" "${demo[@]}" --set "Mix=$mix" -o "fixed_${mix}_%d.png" 2>log.txt || fail "Mix=$mix: $(cat log.txt)"
  "$CHECK" same "ramp_$n.png" "fixed_${mix}_$n.png" || fail "frame $n of the ramp is not Mix=$mix's"
  n=$((n + 1))
done
"$CHECK" same ramp_2.png fixed_0_2.png && fail "Mix 0.5 renders as Mix 0: the ramp test proves nothing"

# A preset keeps its keys: saved, listed, and rendered again the same.
"$KIV_RENDER" "${demo[@]}" --key "Mix=0:0, 0.4:1" --key "Tear=0:0.5:hold, 2b:0.9" \
  --save-preset keys.json 2>log.txt || fail "save with keys: $(cat log.txt)"
grep -q '"Mix": "0:0, 0.4:1"' keys.json && grep -q '"Tear": "0:0.5:hold, 2b:0.9"' keys.json ||
  fail "keys not saved: $(cat keys.json)"
"$KIV_RENDER" --size 96x54 --fps 10 --frames 5 --preset keys.json -o 'again_%d.png' 2>log.txt ||
  fail "preset with keys: $(cat log.txt)"
for n in 0 2 4; do "$CHECK" same "ramp_$n.png" "again_$n.png" || fail "the saved keys render frame $n differently"; done
"$KIV_RENDER" --preset keys.json --list-params >table.txt 2>log.txt || fail "--list-params: $(cat log.txt)"
grep -A2 '^[0-9]* *Mix ' table.txt | grep -q '^ *animated: 0:0, 0.4:1$' || fail "Mix is not shown as animated: $(cat table.txt)"
[[ $(grep -c 'animated:' table.txt) -eq 2 ]] || fail "not two animated parameters: $(cat table.txt)"
"$KIV_RENDER" --list-params | grep -q 'animated' && fail "--list-params without keys shows animation"

# Bad keys: exit 2, the file and line named, nothing written.
printf '{\n  "keys": {\n    "Mix": "0:0, 2:1, 1:0"\n  }\n}\n' >unsorted.json
printf '{\n  "keys": {\n    "Mix": "0:0, 2:3"\n  }\n}\n' >range.json
printf '{\n  "keys": {\n    "Mixx": "0:0"\n  }\n}\n' >unknown.json
printf '{\n  "keys": {\n    "Material": "0:None, 1:Leaf"\n  }\n}\n' >label.json
# file | message
for bad in "unsorted.json|unsorted.json:3: the keys of Mix are not in order of time" \
  "range.json|range.json:3: key at 2 s: Mix = 3 is outside its range 0 .. 1" \
  "unknown.json|unknown.json:3: unknown parameter 'Mixx'" \
  "label.json|label.json:3: unknown label 'Leaf' for Material"; do
  file=${bad%%|*} message=${bad#*|}
  "$KIV_RENDER" "${demo[@]}" --preset "$file" -o bad.png 2>err.txt
  got=$?
  [[ $got -eq 2 ]] || fail "$file: exit $got, expected 2 ($(cat err.txt))"
  grep -qF "kiv-render: error: $message" err.txt || fail "$file: $(cat err.txt)"
  [[ ! -e bad.png ]] || fail "$file: bad.png was written"
done
"$KIV_RENDER" "${demo[@]}" --key "Mix=0:0,1:2" -o bad.png 2>err.txt
[[ $? -eq 2 ]] && grep -qF "bad --key for 'Mix': key at 1 s: Mix = 2 is outside its range 0 .. 1" err.txt ||
  fail "--key out of range: $(cat err.txt)"
"$KIV_RENDER" "${demo[@]}" --key "Mix=0:0,1:1:smoth" -o bad.png 2>err.txt
[[ $? -eq 2 ]] && grep -qF "unknown interpolation 'smoth'" err.txt || fail "--key bad interpolation: $(cat err.txt)"
# An interpolation shapes the way out of its key: on the last key it would do
# nothing, and the message gives the keys it most likely meant.
"$KIV_RENDER" "${demo[@]}" --key "Mix=0:0,1:1:smooth" -o bad.png 2>err.txt
[[ $? -eq 2 ]] && grep -qF "put it on the key before: 0:0:smooth, 1:1" err.txt ||
  fail "--key with an interpolation on its last key: $(cat err.txt)"
# One --key per parameter, under any of its names.
"$KIV_RENDER" "${demo[@]}" --key "Mix=0:0,1:1" --key "mix=2:1,3:0" -o bad.png 2>err.txt
[[ $? -eq 2 ]] && grep -qF "Mix already has keys from --key 'Mix=0:0, 1:1'" err.txt ||
  fail "two --key for one parameter: $(cat err.txt)"
[[ ! -e bad.png ]] || fail "bad.png was written"

finish
