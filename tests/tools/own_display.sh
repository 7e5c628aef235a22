#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, then stops the server.
# Xvfb picks a free display number itself (-displayfd), so tests started side by
# side never race for one, as two `xvfb-run -a` can.
# Usage: own_display.sh "SERVER OPTIONS" COMMAND [ARGUMENT...]
set -u
options=$1
shift
scratch=$(mktemp -d) || exit 1
server=
stop_server() {
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$scratch"
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkfifo "$scratch/number" || exit 1
# shellcheck disable=SC2086 # the options are separate words
Xvfb -displayfd 3 $options 3>"$scratch/number" </dev/null >"$scratch/server.log" 2>&1 &
server=$!
# The server writes its display number once it accepts clients; nothing if it fails.
read -r number <"$scratch/number"
if [[ -z ${number:-} ]]; then
  echo "own_display: Xvfb did not start: $(cat "$scratch/server.log")" >&2
  exit 1
fi
DISPLAY=:$number "$@"
