#!/usr/bin/env bash
# The frei0r filter in a host of our own: instances on threads of their own beside each
# other, small sizes (8K has a test of its own), NaN and other bad values, and a
# construct/destruct loop whose heap and thread figures are printed; the parameters under
# the names the plug-in shows for them.
# Arguments: FILTER.so KIV_RENDER RENDER_CHECK HOST_CHECK WORK_DIR KDENLIVE_EFFECT.xml PLUGIN.so
source "$(dirname "${BASH_SOURCE[0]}")/check_lib.sh"
FILTER=$1
HOST_CHECK=$4
PLUGIN=$7
start_in "$5"

# The filter loads the very plug-in it is compared with.
KIV_SORVANETH_PLUGIN=$PLUGIN "$HOST_CHECK" names "$FILTER" "$PLUGIN" || fail "parameter names"

"$HOST_CHECK" threads "$FILTER" || fail "instances on two threads"
"$HOST_CHECK" values "$FILTER" || fail "bad values reached the plug-in"
"$HOST_CHECK" restart "$FILTER" || fail "time jumps"
"$HOST_CHECK" size "$FILTER" 1 1 || fail "a 1x1 frame"
"$HOST_CHECK" size "$FILTER" 320 180 || fail "a 320x180 frame"
"$HOST_CHECK" loop "$FILTER" 30 | tee loop.log || fail "the construct/destruct loop"

verdict
