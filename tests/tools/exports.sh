#!/usr/bin/env bash
# The Linux plug-in exports exactly plugMain and SetLogCallback; everything else,
# the statically linked libraries included, stays hidden.
set -euo pipefail
library=$1
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ')
if [[ "$exported" != "SetLogCallback plugMain " ]]; then
  echo "exports of $library: expected 'SetLogCallback plugMain', found '$exported'" >&2
  exit 1
fi
echo "exports of $library: $exported"
