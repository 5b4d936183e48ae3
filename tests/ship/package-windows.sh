#!/bin/sh
# The Windows zip as it ships (tools/test-windows): the three programs, README.txt with CRLF
# line ends and what a user needs to start (unzip, KVDIR in the Command Prompt and in
# PowerShell, the example log to try, the console to run in), LICENSE and the example log as in
# the source, and the manual pages as HTML with the Windows facts, not Linux's.
#   package-windows.sh ZIP VERSION SOURCE_DIR
set -eu
. "$(dirname "$0")/lib.sh"
zip=$1
version=$2
src=$3
ship_begin package-windows

[ "$(basename "$zip")" = "kvlog-tinlock-$version-win64.zip" ] || fail "zip is $(basename "$zip")"
top=kvlog-tinlock-$version-win64
unzip -Z1 "$zip" | sort >"$tmp/names"
printf '%s\n' "$top/" "$top/LICENSE" "$top/README.txt" "$top/kvlog-report.exe" \
  "$top/kvlog-report.html" "$top/kvlog.exe" "$top/kvlog.html" "$top/tinlock.exe" \
  "$top/tinlock.html" "$top/examples/" "$top/examples/kv/" "$top/examples/kv/LOG.KV" |
  sort >"$tmp/expected"
diff "$tmp/expected" "$tmp/names" >/dev/null || fail "contents differ: $(diff "$tmp/expected" "$tmp/names" | tr '\n' ' ')"
unzip -q "$zip" -d "$tmp/x"
dir=$tmp/x/$top

for p in kvlog tinlock kvlog-report; do
  sh "$src/tests/ship/windows-program.sh" "$dir/$p.exe" || fail "$p.exe"
done

readme=$dir/README.txt
[ "$(grep -c "$(printf '\r')\$" "$readme")" = "$(wc -l <"$readme")" ] || fail "README.txt has lines without CR LF"
for text in 'Unzip' 'set KVDIR=C:\KV' "\$env:KVDIR='C:\\KV'" 'set KVDIR=%CD%\examples\kv' \
  'Windows Terminal' 'console'; do
  grep -qF "$text" "$readme" || fail "README.txt does not say: $text"
done
cmp -s "$dir/LICENSE" "$src/LICENSE" || fail "LICENSE is not the source's"
cmp -s "$dir/examples/kv/LOG.KV" "$src/examples/kv/LOG.KV" || fail "examples/kv/LOG.KV is not the source's"

for page in kvlog tinlock kvlog-report; do
  html=$dir/$page.html
  grep -q '<html' "$html" || fail "$page.html is no HTML page"
  grep -qi "$page" "$html" || fail "$page.html does not name $page"
  grep -q 'PowerShell' "$html" || fail "$page.html is not the Windows page"
  # Linux's facts and mandoc's stylesheet link for a style of none.
  for linux in SIGHUP SIGTERM O_TMPFILE 'FIFO (named pipe)' 'or a FIFO' 'printf ' suspends '/KV' '/home' 'href="none"'; do
    ! grep -qF "$linux" "$html" || fail "$page.html says $linux"
  done
done
grep -q 'Ctrl-Break' "$dir/kvlog.html" || fail "kvlog.html does not name Ctrl-Break"
grep -q 'type ' "$dir/kvlog.html" || fail "kvlog.html does not pipe keys from type"
