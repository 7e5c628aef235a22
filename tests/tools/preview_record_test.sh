# Record (the R key) renders the panel's settings with kiv-render in the
# background while the preview plays: the take has the length asked, its
# preset carries the values the panel holds, and the status area reports it.
source "$(dirname "$0")/preview_test_lib.sh"

type_into_one_display "$@"
# The still is 64x36; the preview is asked for 48x28, which only the preset tells kiv-render.
"$CHECK" still still.png 64 36

cat >drive.sh <<'SH'
"$@" >out.txt 2>err.txt &
pid=$!
for _ in $(seq 100); do
  window=$(xdotool search --name '^kiv-preview: ' 2>/dev/null | head -1)
  [[ -n $window ]] && break
  sleep 0.2
done
[[ -n $window ]] || { kill "$pid"; echo "no window" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key r
for _ in $(seq 240); do
  grep -q 'recorded\|recording .* failed' out.txt err.txt && break
  sleep 0.5
done
# Still live after the take: it answers Esc at once.
xdotool key Escape
wait "$pid"
SH
export XDG_CONFIG_HOME=$PWD/config
# Keys loaded with a preset go to the take too.
echo '{"keys": {"Mix": "0:0, 0.1:1"}}' >moving.json
bash drive.sh "$KIV_PREVIEW" still.png --preset moving.json \
  --size 48x28 --set Strips=7 --set Tear=0.25 --record-to take.mov --record-length 0.2
code=$?
[[ $code -eq 0 ]] || fail "kiv-preview exited $code: $(cat err.txt)"
grep -qF "recorded take.mov (kiv-render: 6 frames 48x28" out.txt || fail "no take reported: $(cat out.txt err.txt)"
[[ -s take.mov ]] || fail "no take.mov written"
# The values went through the preset kiv-render read.
preset=config/kiv/recording.json
[[ -s $preset ]] || fail "no recording preset in the config folder"
grep -q '"Strips": 7,' "$preset" && grep -q '"Tear": 0.25,' "$preset" ||
  fail "the recording preset lacks the panel's values: $(cat "$preset")"
grep -q '"Mix": "0:0, 0.1:1"' "$preset" || fail "the recording preset lacks the keys: $(cat "$preset")"
# kiv-render reads it back to the same values.
"$KIV_RENDER" still.png --preset "$preset" --frames 6 --premultiplied -o ref.png -q || fail "kiv-render refused the recording preset"

# With another plug-in the take is that plug-in's: the slow test effect draws
# its Level as a grey, a parameter the bundled plug-in does not have.
[[ -n $SLOW_PLUGIN ]] || fail "no slow test plug-in built"
bash drive.sh "$KIV_PREVIEW" still.png --plugin "$SLOW_PLUGIN" --size 48x28 --set Level=0.75 \
  --record-to last.png --record-length 0.1
code=$?
[[ $code -eq 0 ]] || fail "another plug-in: kiv-preview exited $code: $(cat err.txt)"
grep -qF "recorded last.png" out.txt || fail "another plug-in: no take: $(cat out.txt err.txt)"
"$CHECK" solid grey.png 48 28 191 191 191 255
"$CHECK" over last.png 0 0 grey.png 0 0 0 1 || fail "the take was not drawn by the plug-in shown"
finish
