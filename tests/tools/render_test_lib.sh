# Shared by the kiv-render end-to-end tests.
# Arguments of every test: KIV_RENDER RENDER_CHECK WORK_DIR BROKEN_PLUGIN MEDIA_TOOL PROBE_PLUGIN
source "$(dirname "${BASH_SOURCE[0]}")/check_lib.sh"
KIV_RENDER=$1
CHECK=$2
WORK=$3
BROKEN_PLUGIN=${4:-}
MEDIA=${5:-}
PROBE_PLUGIN=${6:-}
start_in "$WORK"

# Nothing half-written may stay behind.
expect_no_partials() {
  local left
  left=$(find . -name '.*kiv-partial*' | head -5)
  [[ -z $left ]] || fail "temporary files left behind: $left"
}

# The value of KEY in the "kind key=value ..." line of KIND that kiv_media_tool
# probe printed for FILE ("" when absent): probe_value out.mov audio seconds
probe_value() {
  "$MEDIA" probe "$1" | awk -v kind="$2" -v key="$3" '$1 == kind {
    for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == key) print kv[2] } }'
}

# True when |A - B| <= TOLERANCE, all decimals.
near() {
  awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'
}

finish() {
  expect_no_partials
  verdict
}
