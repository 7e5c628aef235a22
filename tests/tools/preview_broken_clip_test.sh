# A clip that breaks off part-way, played in a loop: its error is said once, on
# the terminal and in the panel, however many passes fail; FFmpeg's own lines
# go to the preview's log, never to the terminal.
source "$(dirname "$0")/preview_test_lib.sh"

type_into_one_display "$@"

# One second of a real H.264 clip, its index first, cut off after 60% of its bytes.
ffmpeg -v error -y -f lavfi -i testsrc=size=160x90:rate=30:duration=1 -c:v libx264 \
  -pix_fmt yuv420p -movflags +faststart whole.mp4 || fail "ffmpeg could not make the clip"
head -c $(($(stat -c %s whole.mp4) * 6 / 10)) whole.mp4 >broken.mp4

# In real time the clip goes round about once a second whatever the plug-in's pace.
log=$XDG_STATE_HOME/kiv/preview.log
drive 'sleep 7; xdotool key Escape' broken.mp4 --size 32x18
code=$?
[[ $code -eq 0 ]] || fail "kiv-preview exited $code: $(cat err.txt)"
# The clip failed on more than one pass: each pass opens it again, and FFmpeg
# says "partial file" each time.
passes=$(grep -c 'partial file' "$log")
((passes >= 2)) || fail "the broken clip did not fail on two passes or more ($passes): $(cat "$log")"
errors=$(grep -c "^kiv-preview: error: cannot decode 'broken.mp4'" err.txt)
[[ $errors -eq 1 ]] || fail "$passes failed passes gave $errors errors: $(cat err.txt)"
# Nothing but the preview's own lines on the terminal.
foreign=$(cat out.txt err.txt | grep -v '^kiv-preview: ')
[[ -z $foreign ]] || fail "other lines than the preview's on the terminal: $foreign"
# The log has the preview's messages beside FFmpeg's lines.
grep -q "^[0-9:]* kiv-preview: error: cannot decode 'broken.mp4'" "$log" ||
  fail "the error is not in the log: $(cat "$log")"
grep -q '^[0-9:]* kiv-preview: .* window frames in ' "$log" || fail "the summary is not in the log"
finish
