#!/bin/sh
# The committed screenshots match what the programs draw now.
set -eu
tool=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/now"
"$tool" "$src" "$tmp/now"
# The activity plot is gnuplot's; its own test compares it.
if ! diff -r -x kvlog-activity.svg "$src/docs/screenshots" "$tmp/now" >"$tmp/diff" 2>&1; then
  head -n 40 "$tmp/diff"
  echo "screenshots: docs/screenshots is stale; run 'make screenshots' and commit the result"
  exit 1
fi
echo "screenshots: ok"
