#!/bin/sh
# The committed screenshots match what the programs draw now.
set -eu
tool=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/now"
"$tool" "$src" "$tmp/now"
if ! diff -r "$src/docs/screenshots" "$tmp/now" >"$tmp/diff" 2>&1; then
  head -n 40 "$tmp/diff"
  echo "screenshots: docs/screenshots is stale; run 'make screenshots' and commit the result"
  exit 1
fi
echo "screenshots: ok"
