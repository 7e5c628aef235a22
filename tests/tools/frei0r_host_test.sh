#!/usr/bin/env bash
# The frei0r filter in a host of our own: instances on threads of their own beside each
# other, small sizes (8K has a test of its own), NaN and other bad values, and a
# construct/destruct loop whose heap and thread figures are printed.
# Arguments: FILTER.so KIV_RENDER RENDER_CHECK HOST_CHECK WORK_DIR
source "$(dirname "${BASH_SOURCE[0]}")/check_lib.sh"
FILTER=$1
HOST_CHECK=$4
start_in "$5"

"$HOST_CHECK" threads "$FILTER" || fail "instances on two threads"
"$HOST_CHECK" values "$FILTER" || fail "bad values reached the plug-in"
"$HOST_CHECK" restart "$FILTER" || fail "time jumps"
"$HOST_CHECK" size "$FILTER" 1 1 || fail "a 1x1 frame"
"$HOST_CHECK" size "$FILTER" 320 180 || fail "a 320x180 frame"
"$HOST_CHECK" loop "$FILTER" 30 | tee loop.log || fail "the construct/destruct loop"

verdict
