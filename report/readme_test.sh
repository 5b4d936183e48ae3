#!/bin/sh
# Runs the example commands of the README's "Reports" section as a user would, from the top
# of the tree with the programs on PATH, and checks what they give.
set -eu
src=$(cd "$1" && pwd)
bin=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "readme: $*"
  exit 1
}

# The indented lines of the section, up to the next heading of its level.
awk '/^## Reports$/ { on = 1; next } /^## / { on = 0 } on && /^    / { print substr($0, 5) }' \
  "$src/README.md" >"$tmp/commands"
[ "$(wc -l <"$tmp/commands")" -ge 3 ] || fail "the Reports section has fewer than 3 commands"
grep -q 'kvlog-report sorted | sort' "$tmp/commands" || fail "no busiest-stations command"
grep -q 'tools/activity-plot' "$tmp/commands" || fail "no plot command"
grep -q 'kvlog-report adif .*--timezone' "$tmp/commands" || fail "no adif command with a zone"
grep -q 'kvlog-report adif call ' "$tmp/commands" || fail "no adif command of one call"

# The tree's examples and tools, and a directory of its own for what the commands write.
mkdir "$tmp/work"
ln -s "$src/examples" "$tmp/work/examples"
ln -s "$src/tools" "$tmp/work/tools"
n=0
while IFS= read -r command; do
  n=$((n + 1))
  case $command in export\ *) echo "$command" >>"$tmp/env"; continue ;; esac
  (
    cd "$tmp/work"
    [ -f "$tmp/env" ] && . "$tmp/env"
    PATH=$bin:$PATH bash -c "set -o pipefail; $command" >"$tmp/out.$n" 2>"$tmp/err.$n"
  ) || fail "'$command' failed: $(cat "$tmp/err.$n")"
  [ ! -s "$tmp/err.$n" ] || fail "'$command' wrote to standard error: $(cat "$tmp/err.$n")"
  case $command in
    *'> '*) ;;
    *) [ -s "$tmp/out.$n" ] || fail "'$command' wrote nothing" ;;
  esac
  case $command in
    *'kvlog-report adif'*)
      # An ADIF file of one record per entry the search finds, whole or of one call.
      adi=$tmp/work/${command##*> }
      search=$(echo "$command" | sed -n 's/.*kvlog-report adif \(call [^ ]*\).*/\1/p')
      want=$(cd "$tmp/work" && KVDIR=examples/kv "$bin/kvlog-report" search ${search:-all} |
        tail -n +2 | wc -l)
      [ "$(grep -c '<EOR>$' "$adi")" = "$want" ] && [ "$want" -gt 0 ] ||
        fail "'$command' wrote $(grep -c '<EOR>$' "$adi") records, not $want"
      ;;
    *'sort -t'*)
      # The busiest station first: the highest count of the sorted table.
      top=$(cd "$tmp/work" && KVDIR=examples/kv "$bin/kvlog-report" sorted |
        awk -F '\t' 'NR > 1 && $2 > max { max = $2 } END { print max }')
      [ "$(head -n 1 "$tmp/out.$n" | cut -f 2)" = "$top" ] ||
        fail "'$command' does not start with the busiest station: $(head -n 1 "$tmp/out.$n")"
      ;;
  esac
done <"$tmp/commands"
svg=$(find "$tmp/work" -maxdepth 1 -name '*.svg')
[ -n "$svg" ] && grep -q '<svg' "$svg" || fail "the plot command drew no SVG"
echo "readme: ok ($n commands)"
