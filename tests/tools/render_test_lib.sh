# Shared by the kiv-render end-to-end tests.
# Arguments of every test: KIV_RENDER RENDER_CHECK WORK_DIR BROKEN_PLUGIN MEDIA_TOOL
set -uo pipefail
KIV_RENDER=$1
CHECK=$2
WORK=$3
BROKEN_PLUGIN=${4:-}
MEDIA=${5:-}
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK" || exit 1
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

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
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}
