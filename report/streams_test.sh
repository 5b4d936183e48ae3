#!/bin/sh
# kvlog-report on the streams a shell hands it: a log through a pipe and through a FIFO, and an
# output that cannot be written (a full device, a closed standard output).
set -eu
src=$(cd "$1" && pwd)
report=$2
log=$src/examples/kv/LOG.KV
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "streams: $*"
  exit 1
}

# From a pipe: the same rows and totals as from the file, the path "-", the bytes those read.
"$report" --log "$log" summary all >"$tmp/file"
gzip -c "$log" | gzip -dc | "$report" --log - summary all >"$tmp/pipe" ||
  fail "summary from a pipe failed"
[ "$(grep -v '^path' "$tmp/pipe")" = "$(grep -v '^path' "$tmp/file")" ] ||
  fail "summary from a pipe differs: $(cat "$tmp/pipe")"
grep -qx "path	-" "$tmp/pipe" || fail "the path of a pipe is not -"
grep -qx "bytes	$(wc -c <"$log" | tr -d ' ')" "$tmp/pipe" || fail "the bytes of a pipe"
"$report" --log "$log" search all >"$tmp/rows"
"$report" --log - search all <"$log" >"$tmp/rows.pipe" || fail "search from a pipe failed"
cmp -s "$tmp/rows" "$tmp/rows.pipe" || fail "search from a pipe differs"
# The ADIF file reads the entries a second time too: from a pipe it holds every record.
SOURCE_DATE_EPOCH=0 "$report" --log "$log" adif --utc-offset +01:00 >"$tmp/adi"
SOURCE_DATE_EPOCH=0 "$report" --log - adif --utc-offset +01:00 <"$log" >"$tmp/adi.pipe" ||
  fail "adif from a pipe failed"
[ "$(sed 1d "$tmp/adi.pipe")" = "$(sed 1d "$tmp/adi")" ] || fail "adif from a pipe differs"

# Through a FIFO, whose writer comes after the report opens it.
mkfifo "$tmp/fifo"
(sleep 0.2 && cat "$log" >"$tmp/fifo") &
"$report" --log "$tmp/fifo" search all >"$tmp/rows.fifo" || fail "search through a FIFO failed"
wait
cmp -s "$tmp/rows" "$tmp/rows.fifo" || fail "search through a FIFO differs"

# The help, the version and a table to a full device or to no standard output: exit 1, a word.
for args in --help --version calls; do
  code=0
  KVDIR=$src/examples/kv "$report" $args >/dev/full 2>"$tmp/err" || code=$?
  [ "$code" = 1 ] || fail "$args to /dev/full: exit $code"
  [ "$(cat "$tmp/err")" = "kvlog-report: cannot write the output: No space left on device" ] ||
    fail "$args to /dev/full: $(cat "$tmp/err")"
  code=0
  KVDIR=$src/examples/kv "$report" $args >&- 2>"$tmp/err" || code=$?
  [ "$code" = 1 ] || fail "$args to a closed output: exit $code"
  grep -q "^kvlog-report: cannot write the output: " "$tmp/err" ||
    fail "$args to a closed output: $(cat "$tmp/err")"
done
echo "streams: ok"
