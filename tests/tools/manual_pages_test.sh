#!/usr/bin/env bash
# The man pages: every page renders at 80 columns without a warning from man (groff) and
# with no Markdown left as text, has a NAME line whatis can read and the sections of its
# kind, and each tool's page describes every option its --help lists, in its OPTIONS section.
#
#   manual_pages_test.sh <man dir of the build> <work dir> <tool> ...
source "$(dirname "$0")/check_lib.sh"
man_dir=$(realpath "$1")
start_in "$2"
shift 2
for tool in man lexgrog; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed (scripts/setup installs man-db)"; verdict; }
done

pages=("$man_dir"/man*/*.gz)
[[ -e ${pages[0]} ]] || { fail "no man pages in $man_dir"; verdict; }
for page in "${pages[@]}"; do
  name=$(basename "$page" .gz)  # kiv-render.1
  MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$page" >"$name.txt" 2>"$name.err" ||
    fail "man cannot show $name: $(cat "$name.err")"
  [[ -s $name.err ]] && fail "man warns on $name: $(cat "$name.err")"
  # Emphasis lowdown left as text: with intraword emphasis off, a "[", "|" or "=" just
  # before it must be escaped in the source.
  leftover=$(grep -E '\*\*|(^|[^[:alnum:]/])\*[[:alpha:]][^* ]*\*' "$name.txt")
  [[ -n $leftover ]] && fail "$name shows Markdown as text: $leftover"
  whatis=$(lexgrog "$page" 2>&1) || fail "lexgrog cannot read the NAME of $name: $whatis"
  [[ $whatis == *"\"${name%.*} - "* ]] || fail "the NAME line of $name is not '${name%.*} - ...': $whatis"
  headings=(NAME SYNOPSIS DESCRIPTION EXAMPLES "SEE ALSO")
  [[ $name == *.1 ]] && headings+=(OPTIONS FILES "EXIT STATUS")
  for heading in "${headings[@]}"; do
    grep -qx "$heading" "$name.txt" || fail "$name has no $heading section"
  done
done

# Each tool's options, from the first word of each line of --help's option list
# ("  -o,--output FILE ..."), against the OPTIONS section of its page, read wide so that no
# option name is broken over two lines.
for tool in "$@"; do
  name=$(basename "$tool")
  page=$man_dir/man1/$name.1.gz
  [[ -f $page ]] || { fail "$name has no man page"; continue; }
  "$tool" --help >"$name.help" 2>&1 || fail "$name --help failed"
  options=$(awk '/^Options:/ { on = 1; next } on && /^  -/ { print $1 }' "$name.help" | tr ',' '\n')
  [[ -n $options ]] || fail "no options read from $name --help: $(head -5 "$name.help")"
  MANWIDTH=1000 man -l "$page" 2>/dev/null |
    awk '/^OPTIONS$/ { on = 1; next } /^[A-Z]/ { on = 0 } on' >"$name.options.txt"
  for option in $options; do
    grep -qE -- "(^|[ ,])$option([ ,=]|$)" "$name.options.txt" ||
      fail "the OPTIONS of man $name do not describe $option"
  done
done
verdict
