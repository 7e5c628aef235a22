# Record (the R key) renders the panel's settings with kiv-render in the
# background while the preview plays: the take has the length asked, its
# preset carries the values the panel holds, and the status area reports it.
source "$(dirname "$0")/preview_test_lib.sh"

type_into_one_display "$@"
# The still is 64x36; the preview is asked for 48x28, which only the preset tells kiv-render.
"$CHECK" still still.png 64 36

# Records with R, waits for the take, then quits: still live after the take, it
# answers Esc at once.
record_then_quit='sleep 0.5; xdotool key r
  for _ in $(seq 240); do
    grep -q "recorded\|recording .* failed" out.txt err.txt && break
    sleep 0.5
  done
  xdotool key Escape'
export XDG_CONFIG_HOME=$PWD/config
# Keys loaded with a preset go to the take too.
echo '{"keys": {"Mix": "0:0, 0.1:1"}}' >moving.json
drive "$record_then_quit" still.png --preset moving.json \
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
drive "$record_then_quit" still.png --plugin "$SLOW_PLUGIN" --size 48x28 --set Level=0.75 \
  --record-to last.png --record-length 0.1
code=$?
[[ $code -eq 0 ]] || fail "another plug-in: kiv-preview exited $code: $(cat err.txt)"
grep -qF "recorded last.png" out.txt || fail "another plug-in: no take: $(cat out.txt err.txt)"
"$CHECK" solid grey.png 48 28 191 191 191 255
"$CHECK" over last.png 0 0 grey.png 0 0 0 1 || fail "the take was not drawn by the plug-in shown"

# Stopped by the user, a recording is noted, not warned about.
drive 'sleep 0.5; xdotool key r; sleep 1; xdotool key r
  for _ in $(seq 100); do grep -q "stopped" out.txt err.txt && break; sleep 0.1; done
  xdotool key Escape' still.png --size 48x28 --record-to long.mov --record-length 60
grep -qF "recording of long.mov stopped; nothing written" out.txt ||
  fail "stopping the recording was not noted: $(cat out.txt err.txt)"
grep -q "warning: recording" err.txt && fail "stopping one's own recording is warned about: $(cat err.txt)"
[[ -e long.mov ]] && fail "a stopped recording left long.mov"
finish
