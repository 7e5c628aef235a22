# Seamless loops: played round, the step from the last frame to the first is
# like the steps between neighbours; without --loop it is a jump. A still
# input, as VJ loops are often made: only the effect's own motion changes the
# frames, so neighbours are close and a jump at the wrap stands out. The loop's
# audio wraps without a click too.
source "$(dirname "$0")/render_test_lib.sh"

"$CHECK" holed holed.png 96 54 || fail "making the test picture"
clip=(holed.png --fps 15 --duration 1.5)

# The smallest PSNR between neighbouring frames NAME_00.png ... and the PSNR
# from the last frame to the first, as "NEIGHBOURS WRAP".
steps() {
  local frames=("$1"_*.png) worst=99 i value
  for ((i = 0; i + 1 < ${#frames[@]}; i++)); do
    value=$("$CHECK" psnr "${frames[i]}" "${frames[i + 1]}")
    worst=$(awk -v a="$worst" -v b="$value" 'BEGIN { print (b < a ? b : a) }')
  done
  echo "$worst $("$CHECK" psnr "${frames[-1]}" "${frames[0]}")"
}

"$KIV_RENDER" "${clip[@]}" --loop 0.5 -o 'loop_%02d.png' 2>log.txt || fail "loop: $(cat log.txt)"
grep -q '^kiv-render: 23 frames 96x54 at 15 fps, a seamless loop (0.5 s cross-fade),' log.txt ||
  fail "loop summary: $(cat log.txt)"
[[ -e loop_22.png && ! -e loop_23.png ]] || fail "the loop is not 1.5 s long: $(ls loop_*)"
"$KIV_RENDER" "${clip[@]}" -o 'plain_%02d.png' 2>log.txt || fail "plain: $(cat log.txt)"

read -r loopNeighbours loopWrap <<<"$(steps loop)"
read -r plainNeighbours plainWrap <<<"$(steps plain)"
echo "loop: neighbours >= $loopNeighbours dB, wrap $loopWrap dB; plain: neighbours >= $plainNeighbours dB, wrap $plainWrap dB"
awk -v w="$loopWrap" -v n="$loopNeighbours" 'BEGIN { exit !(w >= n - 1) }' ||
  fail "the loop's wrap ($loopWrap dB) is a bigger step than any between neighbours ($loopNeighbours dB)"
# Without --loop the same clip jumps at the wrap: the check above can tell.
awk -v w="$plainWrap" -v n="$plainNeighbours" 'BEGIN { exit !(w < n - 5) }' ||
  fail "the plain clip does not jump at its wrap ($plainWrap dB, neighbours $plainNeighbours dB)"

# Sound: a 437 Hz tone has no whole number of cycles in 1.2 s, so a plain cut
# clicks at the wrap; the loop's fade joins its end to its start.
if [[ -n $MEDIA ]]; then
  "$MEDIA" clip tone.mov 2 pcm16 || fail "making the clip"
  for kind in loop plain; do
    extra=()
    [[ $kind == loop ]] && extra=(--loop 0.4)
    # At 10 fps, for fewer frames: the sound keeps its own rate.
    "$KIV_RENDER" tone.mov --fps 10 --duration 1.2 "${extra[@]}" --set Mix=0 --warmup 0 \
      -o "tone_$kind.mov" 2>log.txt || fail "$kind with audio: $(cat log.txt)"
  done
  near "$(probe_value tone_loop.mov audio seconds)" 1.2 0.0001 || fail "the loop's audio is not 1.2 s"
  near "$(probe_value tone_loop.mov video frames)" 12 0 || fail "the loop's video is not 12 frames"
  loopJump=$(probe_value tone_loop.mov audio wrap)
  loopStep=$(probe_value tone_loop.mov audio step)
  plainJump=$(probe_value tone_plain.mov audio wrap)
  echo "audio: loop wrap $loopJump (largest step $loopStep), plain wrap $plainJump"
  awk -v w="$loopJump" -v s="$loopStep" 'BEGIN { exit !(w <= s) }' ||
    fail "the loop's audio jumps by $loopJump at the wrap, more than any neighbour step ($loopStep)"
  awk -v w="$plainJump" -v s="$loopStep" 'BEGIN { exit !(w > 3 * s) }' ||
    fail "the plain clip's audio does not click at the wrap ($plainJump): the check proves nothing"
fi

finish
