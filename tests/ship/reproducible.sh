#!/bin/sh
# The release is the same bytes for the same commit: `make release` in two clones of it, in
# folders of different names and depths, a minute apart, under different time zones, umasks
# and locales, gives the same files in build/release, and the same programs, unstripped, in
# every tree it built. Then make dist and make release refuse a changed work tree, naming the
# changes. Run by tools/test-ports, which has the cross and Windows toolchains.
#   reproducible.sh SOURCE_DIR JOBS
set -eu
. "$(dirname "$0")/lib.sh"
src=$1
jobs=$2
ship_begin reproducible
started=$(date +%s)

first=$tmp/a/kvlog-tinlock
second=$tmp/second/folder/of/another/name
clone_head "$src" "$first"
(umask 077 && clone_head "$src" "$second")

# release DIR UMASK TZ LOCALE: make release in the clone DIR, its output in $tmp.
release() {
  logged "release-$(basename "$1").log" "make release in $1 failed" \
    sh -c "cd '$1' && umask $2 && TZ=$3 LC_ALL=$4 make release JOBS=$jobs" </dev/null
}
release "$first" 022 UTC C
sleep $((60 - ($(date +%s) - started))) 2>/dev/null || true
release "$second" 077 Pacific/Kiritimati C.UTF-8

# The files of both, by name: what the releases hold, and the programs of the trees they built.
files() {
  (cd "$1/build" && find release release-tree -type f \( -path 'release/*' -o -path '*/bin/*' \) |
    LC_ALL=C sort)
}
files "$first" >"$tmp/first.files"
files "$second" >"$tmp/second.files"
diff "$tmp/first.files" "$tmp/second.files" >"$tmp/names.diff" ||
  fail "the two builds made different files: $(tr '\n' ' ' <"$tmp/names.diff")"
for f in kvlog-tinlock-VERSION.tar.gz kvlog-tinlock_VERSION_amd64.deb \
  kvlog-tinlock_VERSION_arm64.deb kvlog-tinlock_VERSION_armhf.deb kvlog-tinlock-VERSION-win64.zip \
  SHA256SUMS; do
  grep -qx "release/$(echo "$f" | sed 's/VERSION/[0-9.]*/')" "$tmp/first.files" ||
    fail "build/release has no $f"
done
while read -r f; do
  cmp -s "$first/build/$f" "$second/build/$f" || echo "  build/$f"
done <"$tmp/first.files" >"$tmp/differ"
[ ! -s "$tmp/differ" ] || fail "files differ between the two builds:
$(cat "$tmp/differ")"
(cd "$first/build/release" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails"

# The archive's time is the commit's.
commit_time=$(git -C "$first" log -1 --format=%ct)
tar -xzf "$first"/build/release/kvlog-tinlock-*.tar.gz -C "$tmp" --wildcards '*/SOURCE_DATE_EPOCH'
[ "$(cat "$tmp"/kvlog-tinlock-*/SOURCE_DATE_EPOCH)" = "$commit_time" ] ||
  fail "the archive's SOURCE_DATE_EPOCH is not the commit's time $commit_time"

# A changed work tree: a tracked file edited, a new one not added; both are named.
echo changed >>"$first/README.md"
echo new >"$first/notes.txt"
for target in dist release; do
  code=0
  make -C "$first" "$target" >"$tmp/$target.out" 2>&1 </dev/null || code=$?
  [ "$code" != 0 ] || fail "make $target passes in a changed work tree"
  for change in ' M README.md' '?? notes.txt'; do
    grep -qF "$change" "$tmp/$target.out" || fail "make $target does not name '$change': $(cat "$tmp/$target.out")"
  done
done
echo "reproducible: ok in $(($(date +%s) - started)) s"
