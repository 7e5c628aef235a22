#!/usr/bin/env bash
# The frei0r filter at 8K (7680x4320) through the frei0r calls the hosts make: one frame is
# drawn whole, with the time and peak memory printed; a size beyond what OpenGL allows
# passes through unchanged with a word on why.
# Arguments: FILTER.so KIV_RENDER RENDER_CHECK HOST_CHECK WORK_DIR
source "$(dirname "${BASH_SOURCE[0]}")/check_lib.sh"
FILTER=$1
HOST_CHECK=$4
start_in "$5"

"$HOST_CHECK" size "$FILTER" 7680 4320 || fail "an 8K frame"
# No OpenGL draws textures 32768 pixels wide (16384 is the usual limit).
"$HOST_CHECK" passes "$FILTER" 32768 8 2>refused.log || fail "a frame too wide for OpenGL"
cat refused.log
grep -q "larger than this OpenGL allows" refused.log || fail "no word on the refused size"

verdict
