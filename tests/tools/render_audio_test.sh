# The input's audio goes into .mov (PCM) and .mp4 (AAC) outputs in step with the
# picture: trimmed to --start and --duration, as long as the video. Measured by
# decoding the files with libav: the clips hold silence but for a tone burst at
# 0.4 s, which must land at 0.4 s minus --start.
source "$(dirname "$0")/render_test_lib.sh"
[[ -n $MEDIA ]] || { echo "no media tool given" >&2; exit 1; }

"$MEDIA" clip burst16.mov 0.8 pcm16 0.4 && "$MEDIA" clip burst24.mov 0.8 pcm24 0.4 &&
  "$MEDIA" clip burst.mp4 0.8 aac 0.4 && "$MEDIA" clip silent.mov 0.2 none || fail "making the clips"
# The inputs as libav reads them: the burst starts at 0.4 s.
for clip in burst16.mov burst24.mov burst.mp4; do
  near "$(probe_value "$clip" audio onset)" 0.4 0.0003 || fail "$clip: the burst is not at 0.4 s"
done

# name | input | arguments | outputs as FILE=CODEC,... | seconds | onset (s, -1: none)
# AAC encodes in frames of 1024 samples (21 ms): its lengths and times are
# checked within one frame, PCM's within a few samples (the burst's first
# samples are below the onset threshold). Rendered at 10 fps, for fewer frames.
cases=(
  "whole clip|burst16.mov||out.mov=pcm_s16le,out.mp4=aac|0.8|0.4"
  "24-bit stays 24-bit|burst24.mov|--duration 0.6|out.mov=pcm_s24le|0.6|0.4"
  "aac trimmed into mov|burst.mp4|--start 0.2 --duration 0.4|out.mov=pcm_s16le|0.4|0.2"
  "pcm trimmed into mp4|burst16.mov|--start 0.2 --duration 0.4|out.mp4=aac|0.4|0.2"
  "ends before the burst|burst16.mov|--duration 0.3|out.mov=pcm_s16le|0.3|-1"
  "draft|burst16.mov|--draft --start 0.3 --frames 4|out.mov=pcm_s16le|0.4|0.1"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name input arguments outputs seconds onset <<<"$entry"
  rm -f out.mov out.mp4
  read -ra args <<<"$arguments"
  for pair in ${outputs//,/ }; do args+=(-o "${pair%%=*}"); done
  "$KIV_RENDER" "$input" --fps 10 --set Mix=0 "${args[@]}" 2>log.txt || { fail "$name: $(cat log.txt)"; continue; }
  for pair in ${outputs//,/ }; do
    output=${pair%%=*} codec=${pair#*=} tolerance=0.0003
    [[ $codec == aac ]] && tolerance=0.022
    grep -q "$output ([^)]* with audio)" log.txt || fail "$name: the summary does not say so: $(cat log.txt)"
    [[ $(probe_value "$output" audio codec) == "$codec" ]] ||
      fail "$name: $output has audio codec '$(probe_value "$output" audio codec)', expected $codec"
    near "$(probe_value "$output" audio seconds)" "$seconds" "$tolerance" ||
      fail "$name: $output holds $(probe_value "$output" audio seconds) s of audio, expected $seconds"
    near "$(probe_value "$output" audio onset)" "$onset" "$tolerance" ||
      fail "$name: $output has the burst at $(probe_value "$output" audio onset) s, expected $onset"
    near "$(probe_value "$output" audio rate)" 48000 0 || fail "$name: $output sample rate"
    near "$(probe_value "$output" audio channels)" 2 0 || fail "$name: $output channels"
  done
done

# No audio where it was not asked for or there is none.
"$KIV_RENDER" burst16.mov --set Mix=0 --frames 5 --no-audio -o quiet.mov -o quiet.mp4 2>log.txt ||
  fail "--no-audio: $(cat log.txt)"
"$KIV_RENDER" silent.mov --set Mix=0 --frames 5 -o none.mov 2>log.txt || fail "no audio: $(cat log.txt)"
for output in quiet.mov quiet.mp4 none.mov; do
  [[ -z $("$MEDIA" probe "$output" | grep '^audio') ]] || fail "$output has audio"
  near "$(probe_value "$output" video frames)" 5 0 || fail "$output: video frames"
done
grep -q "with audio" log.txt && fail "a silent input's output claims audio: $(cat log.txt)"

finish
