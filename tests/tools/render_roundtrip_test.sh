# With "Mix" at 0 (and the input's edge smoothing off) the plug-in hands its
# input back: a picture with a soft-edged transparent hole comes out as it went
# in, within 1/255, in straight alpha and (after premultiplying) with
# --premultiplied. A missing premultiply before the upload or un-premultiply
# after the readback shows at the hole's soft edge.
source "$(dirname "$0")/render_test_lib.sh"

"$CHECK" holed holed.png 160 90 || fail "making the test picture"
passthrough=(--set Mix=0 --set Inertia=0 --set Edge_Smooth=0 --frames 4)

"$KIV_RENDER" holed.png "${passthrough[@]}" -o straight.png 2>log.txt || fail "render: $(cat log.txt)"
"$CHECK" compare holed.png straight.png 1 || fail "straight output differs from the input"

# Scaled to another size the picture must stay fringe-free: the green hidden
# under the transparent half must not bleed into the red half's edge.
"$CHECK" redgreen redgreen.png 160 90 || fail "making the fringe picture"
for size in 320x180 96x54; do
  "$KIV_RENDER" redgreen.png "${passthrough[@]}" --size $size -o "scaled_$size.png" 2>log.txt ||
    fail "scaled to $size: $(cat log.txt)"
  "$CHECK" max-green "scaled_$size.png" 1 || fail "green fringe at $size"
done

"$KIV_RENDER" holed.png "${passthrough[@]}" --premultiplied -o premultiplied.png 2>log.txt ||
  fail "premultiplied render: $(cat log.txt)"
"$CHECK" compare-premultiplied holed.png premultiplied.png 1 || fail "premultiplied output differs from the input"

finish
