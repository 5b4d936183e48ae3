#!/bin/sh
# A million result rows through a 23-row window and the piped writer, beside mawk printing
# the same rows; and a million scrolls of the screen model alone. Best of three runs each.
# Usage: bench/console_scroll.sh [build directory]
set -eu
build=${1:-build}
cd "$(dirname "$0")/.."
# condemo is a test program: the plain build leaves it out, so it is built by its own target.
[ -f "$build/build.ninja" ] ||
  { echo "console_scroll: no build tree in $build (run make first)" >&2; exit 1; }
cmake --build "$build" --target condemo >/dev/null
demo="$build/bin/condemo"
command -v mawk >/dev/null 2>&1 || { echo "console_scroll: mawk is needed as the reference" >&2; exit 1; }

best() {  # best wall time in milliseconds of three runs of "$@", output discarded
  b=""
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    "$@" </dev/null >/dev/null
    t1=$(date +%s%N)
    t=$(( (t1 - t0) / 1000000 ))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}

rows() {
  mawk 'BEGIN { for (i = 0; i < 1000000; i++)
    printf "12.03.92 18:04 18:31  144.675  DB0ABC-1 %5d min  >\n", i % 1000 }'
}

console=$(best "$demo" scroll)
reference=$(best rows)
model=$(best "$demo" scrollmodel)
echo "1000000 rows through the console to a pipe: ${console} ms"
echo "1000000 rows printed by mawk:               ${reference} ms"
echo "1000000 scrolls of the screen model alone:  ${model} ms"
mawk -v c="$console" -v r="$reference" 'BEGIN { printf "console / mawk: %.2f\n", c / r }'
