# Shared by the kiv-render end-to-end tests.
# Arguments of every test: KIV_RENDER RENDER_CHECK WORK_DIR BROKEN_PLUGIN
set -uo pipefail
KIV_RENDER=$1
CHECK=$2
WORK=$3
BROKEN_PLUGIN=${4:-}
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

finish() {
  expect_no_partials
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}
