# What every end-to-end tool test shares: a fresh work folder, failed checks counted
# rather than stopping at the first, and one verdict at the end.
set -uo pipefail
failures=0

# Empties WORK_DIR and works in it.
start_in() {
  rm -rf "$1"
  mkdir -p "$1"
  cd "$1" || exit 1
}

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

verdict() {
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}
