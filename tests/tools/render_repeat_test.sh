# The same command renders the same frames, bit for bit: host time is the frame
# index over the rate, and the plug-in's clock follows it.
source "$(dirname "$0")/render_test_lib.sh"

args=(--size 160x90 --frames 8 --set Speed=2 --set Material=Sparks)
"$KIV_RENDER" "${args[@]}" -o 'a_%02d.png' 2>log.txt || fail "first render: $(cat log.txt)"
"$KIV_RENDER" "${args[@]}" -o 'b_%02d.png' 2>log.txt || fail "second render: $(cat log.txt)"
for n in 00 01 02 03 04 05 06 07; do
  cmp -s "a_$n.png" "b_$n.png" || fail "frame $n differs between two runs"
done
# And a render that starts later gives later frames, not the same ones.
"$KIV_RENDER" "${args[@]}" --start 1 -o 'c_%02d.png' 2>log.txt || fail "third render: $(cat log.txt)"
cmp -s a_07.png c_07.png && fail "--start 1 rendered the same frame as --start 0"

finish
