#!/bin/sh
# The example log's activity plot in docs/screenshots is what tools/activity-plot draws now,
# apart from the line that names gnuplot's version (and a date, where a version writes one).
set -eu
src=$1
report=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
KVDIR=$src/examples/kv "$report" dates >"$tmp/dates.tsv"
"$src/tools/activity-plot" <"$tmp/dates.tsv" >"$tmp/now.svg"
strip() { grep -v -e 'Produced by GNUPLOT' -e 'CreationDate' "$1"; }
strip "$src/docs/screenshots/kvlog-activity.svg" >"$tmp/committed"
strip "$tmp/now.svg" >"$tmp/drawn"
if ! diff "$tmp/committed" "$tmp/drawn" >"$tmp/diff"; then
  head -n 40 "$tmp/diff"
  echo "activity plot: docs/screenshots/kvlog-activity.svg is stale; run 'make screenshots'"
  exit 1
fi
# Input that is not the dates table, or has no dated connection, is refused.
for input in 'call	count\nPA3ABC	2\n' 'logged	date	count\nab.cd.ef		3\n'; do
  if printf "$input" | "$src/tools/activity-plot" >"$tmp/out.svg" 2>"$tmp/err"; then
    echo "activity plot: drew a picture of $input"
    exit 1
  fi
  [ -s "$tmp/err" ] || { echo "activity plot: refused $input without a word"; exit 1; }
done
echo "activity plot: ok"
