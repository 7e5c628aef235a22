# Image sequences with gaps: a missing file is warned about and the file before
# it is held in its place, so the timing holds; --keep-numbers numbers the
# output like the input.
source "$(dirname "$0")/render_test_lib.sh"

"$CHECK" holed a.png 64 36 && "$CHECK" redgreen b.png 64 36 || fail "making the test pictures"
mkdir -p shots && cp a.png shots/shot_0009.png && cp b.png shots/shot_0011.png &&
  cp a.png shots/shot_0012.png && cp b.png shots/shot_0015.png
passthrough=(--set Mix=0 --set Inertia=0 --set Edge_Smooth=0)

"$KIV_RENDER" 'shots/shot_%04d.png' "${passthrough[@]}" -o 'out_%02d.png' 2>log.txt ||
  fail "sequence with gaps: $(cat log.txt)"
grep -q 'warning: shots/shot_%04d.png: 3 files missing (shots/shot_0010.png, shots/shot_0013.png, shots/shot_0014.png); the file before each gap is held' log.txt ||
  fail "gap warning: $(cat log.txt)"
grep -q '7 frames 64x36 at 30 fps from shot_%04d.png (4 files from 9, 3 missing)' log.txt ||
  fail "sequence summary: $(cat log.txt)"
# frame: the file shown (9 10 11 12 13 14 15 -> a a b a a a b)
expected=(a a b a a a b)
for k in "${!expected[@]}"; do
  "$CHECK" compare "${expected[k]}.png" "out_0$k.png" 1 >/dev/null ||
    fail "frame $k does not show ${expected[k]}.png"
done
[[ ! -e out_07.png ]] || fail "more frames than numbers"

"$KIV_RENDER" 'shots/shot_%04d.png' "${passthrough[@]}" --start 0.1 --keep-numbers -o 'kept_%04d.png' \
  2>log.txt || fail "--keep-numbers: $(cat log.txt)"
for n in 0012 0013 0014 0015; do [[ -e kept_$n.png ]] || fail "no kept_$n.png: $(ls kept_*)"; done
[[ ! -e kept_0011.png && ! -e kept_0016.png && ! -e kept_0000.png ]] || fail "numbering: $(ls kept_*)"
"$CHECK" compare b.png kept_0015.png 1 >/dev/null || fail "kept_0015.png is not shot_0015.png"

finish
