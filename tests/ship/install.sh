#!/bin/sh
# Installs the build into a temporary prefix (and a staged DESTDIR) and runs both programs
# from there, as a user would after `make install PREFIX=...`.
set -eu
. "$(dirname "$0")/lib.sh"
build=$1
ship_begin install

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/kvlog bin/tinlock bin/kvlog-report; do
  [ -x "$prefix/$f" ] || fail "$f is missing or not executable"
done
for page in kvlog tinlock kvlog-report; do
  found=$(MANPATH=$prefix/share/man man -w "$page" 2>/dev/null) ||
    fail "man does not find $page under $prefix/share/man"
  case $found in "$prefix"/share/man/man1/*) ;; *) fail "man finds $page at $found" ;; esac
done

# The information text, piped: the banner's four lines and an empty one, then nine lines.
code=0
"$prefix/bin/tinlock" '/?' >"$tmp/info.txt" </dev/null || code=$?
[ "$code" = 0 ] || fail "tinlock /? exits with $code"
[ "$(wc -l <"$tmp/info.txt")" = 14 ] || fail "tinlock /? writes $(wc -l <"$tmp/info.txt") lines, not 14"
[ "$(sed -n 6p "$tmp/info.txt")" = "This program is a quit simple but a good encoder." ] ||
  fail "tinlock /? line 6 is: $(sed -n 6p "$tmp/info.txt")"

# A round trip through the installed encoder, the password piped.
head -c 12345 /dev/urandom >"$tmp/plain"
printf 'secret\n' | "$prefix/bin/tinlock" C "$tmp/plain" "$tmp/coded" >/dev/null ||
  fail "tinlock C exits with $?"
printf 'secret\n' | "$prefix/bin/tinlock" D "$tmp/coded" "$tmp/back" >/dev/null ||
  fail "tinlock D exits with $?"
cmp -s "$tmp/plain" "$tmp/coded" && fail "tinlock C left the file as it was"
cmp -s "$tmp/plain" "$tmp/back" || fail "tinlock D did not give the file back"

# kvlog: the help, and a piped session on a small log from load screen to confirmed quit.
code=0
"$prefix/bin/kvlog" '?' >"$tmp/help.txt" </dev/null || code=$?
[ "$code" = 0 ] || fail "kvlog ? exits with $code"
grep -q '^KVlog checker by .* version 1.3 January 1992.$' "$tmp/help.txt" ||
  fail "kvlog ? does not write its help line"
mkdir "$tmp/kv"
{
  for n in 1 2 3 4 5; do printf 'Connection log, heading line %s\r\n' "$n"; done
  printf '14.02.92 10:20 -          12:05           144.650<PA3ABC\r\n'
  printf '02/15/92 23:50 -          00:10           438.300>DL1XYZ-2\r\n'
} >"$tmp/kv/LOG.KV"
code=0
printf ' 0y' | KVDIR=$tmp/kv "$prefix/bin/kvlog" >"$tmp/session.txt" || code=$?
[ "$code" = 0 ] || fail "a piped kvlog session exits with $code"
grep -q '^1 = All calls by connect\.$' "$tmp/session.txt" || fail "the kvlog session shows no menu"

# A staged install for packagers: everything under DESTDIR, nothing under the prefix itself.
DESTDIR=$tmp/stage cmake --install "$build" --prefix /opt/kvlog-test >/dev/null
[ -x "$tmp/stage/opt/kvlog-test/bin/tinlock" ] || fail "DESTDIR install has no bin/tinlock"
[ ! -e /opt/kvlog-test ] || fail "DESTDIR install wrote to /opt/kvlog-test"
echo "install: ok"
