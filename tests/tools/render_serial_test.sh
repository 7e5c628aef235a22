# The overlapped render (decoding, the plug-in and encoding of neighbouring
# frames at once) writes exactly what a render of one frame after the other
# writes: every frame of a sequence to the bit, and the same ProRes file. Busy
# inputs at odd sizes, with parameters moving, a warm-up and a loop. H.264 is
# compared at an even size only: where the padded width's chroma is odd, x264
# writes a slightly different stream from one run of the same command to the
# next, whichever way the frames come.
source "$(dirname "$0")/render_test_lib.sh"

# A busy clip with soft alpha: the demo figure through the showcase look.
"$KIV_RENDER" --size 322x182 --frames 24 --look showcase -o busy.mov 2>log.txt ||
  fail "making the clip: $(cat log.txt)"
"$CHECK" holed holed.png 161 93 || fail "making the still"

# name | also compare .mp4 (yes/no) | arguments...
compare_case() {
  local name=$1 h264=$2 mode n frames
  shift 2
  for mode in serial overlapped; do
    rm -rf "$mode" && mkdir "$mode"
    KIV_RENDER_SERIAL=$([[ $mode == serial ]] && echo 1 || echo 0) \
      "$KIV_RENDER" "$@" -q -o "$mode/f_%03d.png" -o "$mode/out.mov" -o "$mode/out.mp4" 2>log.txt ||
      { fail "$name, $mode: $(cat log.txt)"; return; }
  done
  frames=$(find serial -name 'f_*.png' | wc -l)
  [[ $frames -gt 1 && $frames -eq $(find overlapped -name 'f_*.png' | wc -l) ]] ||
    { fail "$name: $frames frames one after the other, $(find overlapped -name 'f_*.png' | wc -l) overlapped"; return; }
  for n in $(seq -f '%03g' 0 $((frames - 1))); do
    "$CHECK" same "serial/f_$n.png" "overlapped/f_$n.png" || fail "$name: frame $n differs"
  done
  cmp -s serial/out.mov overlapped/out.mov || fail "$name: the .mov files differ"
  [[ $h264 == no ]] || cmp -s serial/out.mp4 overlapped/out.mp4 || fail "$name: the .mp4 files differ"
}

compare_case "clip scaled to an odd size, keyed" no busy.mov --size 161x91 --look paper \
  --key "Tear=0:0.1,0.5:0.9" --key "Strips=0:2:hold,0.3:7"
compare_case "still with a warm-up and a loop" no holed.png --size 161x93 --look leaves --warmup 0.2 \
  --duration 0.6 --loop 0.2
compare_case "clip from its middle, even size" yes busy.mov --size 164x94 --look colour --start 0.3 --frames 9

finish
