#!/bin/sh
# The manual pages, also in their Windows form, render without a warning from groff or mandoc's
# lint, carry the project's version and a NAME line that man's index can read.
set -eu
src=$1
version=$2
status=0
for page in kvlog tinlock kvlog-report; do
  file=$src/docs/$page.1
  warnings=$(groff -ww -man -Tutf8 "$file" 2>&1 >/dev/null) || status=1
  if [ -n "$warnings" ]; then
    echo "$page.1: groff warns:"
    echo "$warnings"
    status=1
  fi
  warnings=$(mandoc -T lint -W warning "$file" 2>&1) || status=1
  if [ -n "$warnings" ]; then
    echo "$page.1: mandoc warns:"
    echo "$warnings"
    status=1
  fi
  # The Windows zip's page: the same source with the register windows set.
  warnings=$({ echo '.nr windows 1' && cat "$file"; } | mandoc -T lint -W warning 2>&1) || status=1
  warnings=$warnings$({ echo '.nr windows 1' && cat "$file"; } | groff -ww -man -Tutf8 2>&1 >/dev/null) ||
    status=1
  if [ -n "$warnings" ]; then
    echo "$page.1 for Windows warns:"
    echo "$warnings"
    status=1
  fi
  if ! head -n 1 "$file" | grep -q "\"$page $version\""; then
    echo "$page.1: the .TH line does not name version $version"
    status=1
  fi
  name=$(lexgrog "$file" 2>&1) || true
  case $name in
    *"\"$page - "*) ;;
    *) echo "$page.1: the NAME section is not readable for the index: $name"; status=1 ;;
  esac
done
exit $status
