# Looks and presets: every look the renderer lists renders; a saved preset renders
# what the render that saved it rendered; --set after a preset overrides it; a
# preset's render settings apply unless the command line gives its own.
source "$(dirname "$0")/render_test_lib.sh"

"$CHECK" holed holed.png 64 36 || fail "making the test picture"
small=(holed.png --frames 2)

"$KIV_RENDER" --list-looks >looks.txt 2>log.txt || fail "--list-looks: $(cat log.txt)"
for look in showcase colour paper leaves; do
  grep -q "^$look  *[a-z]" looks.txt || fail "--list-looks does not describe $look: $(cat looks.txt)"
done
# Each look loads against the plug-in's own table and renders; the paper look
# is saved with a change on top. The table ends at the first blank line.
for look in $(awk 'NF == 0 { exit } { print $1 }' looks.txt); do
  extra=()
  [[ $look == paper ]] && extra=(--set Strips=7 --save-preset saved.json)
  "$KIV_RENDER" "${small[@]}" --look "$look" "${extra[@]}" -o "look_$look.png" 2>log.txt ||
    fail "look $look: $(cat log.txt)"
done
"$CHECK" same look_showcase.png look_paper.png && fail "the showcase and paper looks render alike"

# The saved preset holds every parameter the render used, the look's render
# settings too, and renders the same frames again.
grep -q '"Strips": 7,' saved.json || fail "saved Strips: $(cat saved.json)"
grep -q '"Background": 1,' saved.json || fail "the paper look's Background is not saved: $(cat saved.json)"
grep -q '"Material": "None",' saved.json || fail "options are not saved by label: $(cat saved.json)"
grep -q '"background": "#EDE8DF"' saved.json || fail "the look's render setting: $(cat saved.json)"
[[ $(grep -c '^    "' saved.json) -ge 24 ]] || fail "not every parameter is saved: $(cat saved.json)"
"$KIV_RENDER" "${small[@]}" --preset saved.json -o again.png 2>log.txt || fail "preset: $(cat log.txt)"
"$CHECK" same look_paper.png again.png || fail "the saved preset renders differently"
# --set after the preset wins over it, exactly as on top of the look itself.
"$KIV_RENDER" "${small[@]}" --preset saved.json --set Strips=3 -o three.png 2>log.txt ||
  fail "preset and --set: $(cat log.txt)"
"$KIV_RENDER" "${small[@]}" --look paper --set Strips=3 -o three_look.png 2>log.txt ||
  fail "look and --set: $(cat log.txt)"
"$CHECK" same three.png three_look.png || fail "--set Strips=3 after the preset did not take"
"$CHECK" same three.png again.png && fail "--set Strips=3 changed nothing"

# A preset alone: written without a render.
"$KIV_RENDER" --look showcase --set Tear=0.9 --save-preset only.json 2>log.txt ||
  fail "save only: $(cat log.txt)"
grep -q 'wrote the preset only.json' log.txt || fail "save only: $(cat log.txt)"
grep -q '"Tear": 0.9,' only.json && grep -q '"Show": 1,' only.json || fail "save only: $(cat only.json)"

# Render settings from a preset, and the command line over them.
cat >render.json <<'JSON'
{"parameters": {"Strips": 2}, "render": {"size": "48x28", "fps": "12.5", "frames": 2}}
JSON
"$KIV_RENDER" holed.png --preset render.json -o r.png 2>log.txt || fail "render settings: $(cat log.txt)"
grep -q '^kiv-render: 2 frames 48x28 at 12.5 fps' log.txt || fail "preset render settings: $(cat log.txt)"
"$KIV_RENDER" holed.png --preset render.json --size 40x24 --frames 1 -o r2.png 2>log.txt ||
  fail "overridden settings: $(cat log.txt)"
grep -q '^kiv-render: 1 frame 40x24 at 12.5 fps' log.txt || fail "command line over the preset: $(cat log.txt)"

finish
