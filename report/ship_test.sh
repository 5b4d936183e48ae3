#!/bin/sh
# The installed kvlog-report answers --version and --help, stops on a missing command, and reads
# the example log; its JSON parses with jq. Its page and package are checked with the others'.
set -eu
. "$(dirname "$0")/../tests/ship/lib.sh"
build=$1
src=$2
version=$3
ship_begin "report ship"

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
report=$prefix/bin/kvlog-report
[ -x "$report" ] || fail "bin/kvlog-report is missing or not executable"

[ "$("$report" --version)" = "kvlog-report $version" ] || fail "--version: $("$report" --version)"
"$report" --help | grep -q '^Usage: kvlog-report ' || fail "--help shows no usage"
code=0
"$report" >/dev/null 2>"$tmp/err" || code=$?
[ "$code" = 2 ] && [ "$(wc -l <"$tmp/err")" = 1 ] || fail "no command: exit $code, $(cat "$tmp/err")"
for command in calls sorted dates frequencies "search all" "summary call PA"; do
  # shellcheck disable=SC2086
  KVDIR=$src/examples/kv "$report" --json $command >"$tmp/out.json" ||
    fail "--json $command exits with $?"
  [ -s "$tmp/out.json" ] || fail "--json $command writes nothing"
  jq -e 'type == "object"' "$tmp/out.json" >/dev/null || fail "--json $command is not JSON Lines"
done
jq -e '.found == 75 and .connections == 295 and (.average_minutes | type) == "number"' \
  "$tmp/out.json" >/dev/null || fail "summary call PA: $(cat "$tmp/out.json")"

echo "report ship: ok"
