#!/bin/sh
# kvlog-report ships beside the other two: installed with its man page, packaged, the page
# lint-clean, and the installed program reads the example log; its JSON parses with jq.
set -eu
. "$(dirname "$0")/../tests/ship/lib.sh"
build=$1
src=$2
version=$3
ship_begin "report ship"

page=$src/docs/kvlog-report.1
lint=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc: $lint"
[ -z "$lint" ] || fail "mandoc: $lint"
warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null) || fail "groff: $warnings"
[ -z "$warnings" ] || fail "groff warns: $warnings"
head -n 1 "$page" | grep -q "\"kvlog-report $version\"" || fail "the .TH line does not name $version"
case $(lexgrog "$page" 2>&1) in *'"kvlog-report - '*) ;; *) fail "NAME is not readable" ;; esac

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
report=$prefix/bin/kvlog-report
[ -x "$report" ] || fail "bin/kvlog-report is missing or not executable"
found=$(MANPATH=$prefix/share/man man -w kvlog-report 2>/dev/null) || fail "man does not find it"
case $found in "$prefix"/share/man/man1/kvlog-report.1.gz) ;; *) fail "man finds $found" ;; esac
gzip -dc "$found" | cmp -s - "$page" || fail "the installed page is not docs/kvlog-report.1"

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

deb_build "$build" "$tmp/deb"
dpkg-deb -c "$tmp"/deb/*.deb >"$tmp/contents"
deb_holds "$tmp/contents" ./usr/bin/kvlog-report ./usr/share/man/man1/kvlog-report.1.gz
echo "report ship: ok"
