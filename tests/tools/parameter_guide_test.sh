#!/usr/bin/env bash
# The parameter guide (docs/parameters.md) against the plug-in as kiv-render lists it: a
# section for every parameter with its current range or labels and default, and its picture
# strip beside it. A change to the effect's parameters fails here until
# scripts/make-parameter-guide is run again.
#
#   parameter_guide_test.sh <kiv-render> <docs dir> <work dir>
source "$(dirname "$0")/check_lib.sh"
render=$(realpath "$1")
docs=$(realpath "$2")
start_in "$3"
guide=$docs/parameters.md
[[ -f $guide ]] || { fail "no $guide"; verdict; }

"$render" --list-params >params.txt 2>&1 || { fail "kiv-render --list-params: $(cat params.txt)"; verdict; }
# name, display name, kind, default, range or labels: one parameter a line, tab separated.
awk '/^[0-9]+ / { n = split($0, f, /  +/); print f[2] "\t" f[3] "\t" f[4] "\t" f[5] "\t" f[6] }' \
  params.txt >table.tsv
(($(wc -l <table.tsv) > 20)) || fail "too few parameters read from --list-params: $(cat params.txt)"
while IFS=$'\t' read -r name display kind default range; do
  grep -qxF "## $display" "$guide" || { fail "the guide has no section on $display"; continue; }
  if [[ $kind == option ]]; then
    facts="One of $range; default $default."
  else
    facts="From ${range/ .. / to }; default $default."
  fi
  # The parameter's own line, "`NAME`: what it does. From ... default ...".
  line=$(grep -F -- "\`$name\`: " "$guide" | head -1)
  [[ $line == *"$facts" ]] || fail "the guide does not say of $name: '$facts' (run scripts/make-parameter-guide)"
  picture=$docs/parameters/$name.png
  grep -qF "](parameters/$name.png)" "$guide" || fail "the guide shows no parameters/$name.png"
  [[ $(head -c 8 "$picture" 2>/dev/null | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] ||
    fail "$picture is missing or no PNG"
done <table.tsv
# No section on a parameter the plug-in no longer has.
grep '^## ' "$guide" | sed 's/^## //' | while read -r section; do
  cut -f2 table.tsv | grep -qxF "$section" || echo "$section"
done >stale.txt
[[ -s stale.txt ]] && fail "the guide describes parameters the plug-in lacks: $(tr '\n' ' ' <stale.txt)"
verdict
