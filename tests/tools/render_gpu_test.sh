# --gpu chooses the OpenGL implementation; the summary names the one in use.
source "$(dirname "$0")/render_test_lib.sh"

# Whatever the machine has, the summary ends with the GL renderer.
"$KIV_RENDER" --size 160x90 --frames 2 -o auto.png 2>log.txt || fail "default: $(cat log.txt)"
grep -Eq '\(([0-9.]+) fps\) on [^ ].+$' log.txt || fail "summary names no renderer: $(cat log.txt)"

# Mesa's software rasteriser is there on every machine the tests run on.
"$KIV_RENDER" --gpu software --size 160x90 --frames 2 -o soft.png 2>log.txt ||
  fail "--gpu software: $(cat log.txt)"
grep -Eq ' on (llvmpipe|softpipe)' log.txt || fail "--gpu software ran elsewhere: $(cat log.txt)"
"$CHECK" size soft.png 160 90 >/dev/null || fail "--gpu software wrote no 160x90 picture"

# A name nothing answers to: exit 4, the renderers there are named, nothing written.
"$KIV_RENDER" --gpu no-such-gpu-here --size 160x90 --frames 2 -o none.png 2>log.txt
status=$?
((status == 4)) || fail "unknown GPU: exit $status, not 4"
grep -q "no GPU matches 'no-such-gpu-here'; here: " log.txt || fail "unknown GPU message: $(cat log.txt)"
[[ ! -e none.png ]] || fail "none.png written without a GPU"

finish
