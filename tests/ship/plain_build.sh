#!/bin/sh
# A fresh clone of the committed project builds with `make` and starts with `make run` for a
# user who has on PATH only the compiler and binutils, CMake, Ninja, make, sh and coreutils,
# and the build holds the two programs and no test. Run as root, as CI does, the clone belongs
# to nobody and make runs as nobody; run as another user, it runs as that user.
set -eu
. "$(dirname "$0")/lib.sh"
src=$1
ship_begin "plain build"

# Committed state only, and no hard links into the source's objects, which chown would change.
clone_head "$src" "$tmp/clone"

# One directory of links to exactly what the plain build may use; of binutils, the assembler,
# the linker and ar, for the static libraries.
path=$tmp/path
mkdir "$path"
for tool in g++ as ld ar cmake ninja make sh; do
  found=$(command -v "$tool") || fail "this machine has no $tool"
  ln -s "$found" "$path/$tool"
done
for found in $(dpkg-query -L coreutils | grep '/s\?bin/.'); do
  [ -x "$found" ] && ln -sf "$found" "$path/${found##*/}"
done

mkdir "$tmp/home"
runas=""
if [ "$(id -u)" = 0 ]; then
  chown -R nobody: "$tmp"
  runas="setpriv --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups"
fi
make_as_user() {  # make TARGET in the clone as the build's user, with nothing of this environment
  # shellcheck disable=SC2086
  $runas env -i PATH="$path" HOME="$tmp/home" LC_ALL=C.UTF-8 make -C "$tmp/clone" "$1"
}
logged make.log "make failed" make_as_user all </dev/null

built=$(cd "$tmp/clone/build/bin" && echo *)
[ "$built" = "kvlog kvlog-report tinlock" ] || fail "build/bin holds $built, not only the shipped kvlog, kvlog-report and tinlock"
grep -q -- '-Werror' "$tmp/clone/build/compile_commands.json" && fail "the plain build uses -Werror"

# make run on a piped session: the menu, then quit; nothing is left to build.
printf ' 0y' | logged run.log "make run failed" make_as_user run
for line in '1 = All calls by connect.' 'ninja: no work to do.'; do
  grep -qxF "$line" "$tmp/run.log" || { cat "$tmp/run.log"; fail "make run does not show: $line"; }
done
echo "plain build: ok"
