#!/bin/sh
# Builds the Debian package into a temporary folder and checks its control data and contents
# with dpkg-deb and lintian, then unpacks it with dpkg -x and runs the programs from there. The
# package is never installed on this machine.
set -eu
. "$(dirname "$0")/lib.sh"
build=$1
src=$2
version=$3
ship_begin package

deb_build "$build" "$tmp/out"
set -- "$tmp"/out/*.deb
[ $# = 1 ] && [ -f "$1" ] || fail "cpack made no single .deb: $*"
deb=$1
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "kvlog-tinlock_${version}_$arch.deb" ] || fail "package file is $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kvlog-tinlock ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), project $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = hamradio ] || fail "Section: $(field Section)"
case $(field Maintainer) in *?' <'*@*'>') ;; *) fail "Maintainer: $(field Maintainer)" ;; esac
case $(field Depends) in *libc6*libstdc++6*) ;; *) fail "Depends: $(field Depends)" ;; esac
field Description | grep -q 'age or gpg' || fail "the description says nothing of age or gpg"
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"
lint_deb "$deb"

dpkg-deb -c "$deb" >"$tmp/contents"
deb_holds "$tmp/contents" ./usr/bin/kvlog ./usr/bin/tinlock ./usr/bin/kvlog-report \
  ./usr/share/man/man1/kvlog.1.gz ./usr/share/man/man1/tinlock.1.gz \
  ./usr/share/man/man1/kvlog-report.1.gz ./usr/share/doc/kvlog-tinlock/copyright \
  ./usr/share/doc/kvlog-tinlock/changelog.gz ./usr/share/doc/kvlog-tinlock/README
deb_owned_by_root "$tmp/contents"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { bad = 1; print } END { exit bad }' "$tmp/contents" ||
  fail "directories in the package not 0755"

root=$tmp/root
dpkg -x "$deb" "$root"
doc=$root/usr/share/doc/kvlog-tinlock

# The copyright file in Debian's machine-readable form: LICENSE's holder and its text, each
# line indented and each empty line a lone dot.
copyright=$doc/copyright
format=https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
[ "$(head -n 1 "$copyright")" = "Format: $format" ] ||
  fail "the copyright file does not start with the Format line: $(head -n 1 "$copyright")"
holder=$(sed -n 's/^Copyright //p' "$src/LICENSE")
[ -n "$holder" ] || fail "LICENSE names no copyright holder"
grep -Eq "^Copyright: [0-9]{4}(-[0-9]{4})? $holder\$" "$copyright" ||
  fail "the copyright file does not name $holder with a year"
sed -n '/^Permission/,$p' "$src/LICENSE" >"$tmp/licence"
sed -n '/^License: Expat$/,/^$/p' "$copyright" | sed '1d; /^$/d; s/^ //; s/^\.$//' >"$tmp/stated"
cmp -s "$tmp/licence" "$tmp/stated" || fail "the copyright file's Expat text is not LICENSE's"

# The changelog in Debian's form, its latest entry for this version.
gzip -dc "$doc/changelog.gz" >"$tmp/changelog" || fail "changelog.gz is no gzip file"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's latest entry is not version $version"
# The package's README speaks of the installed programs, not of the source tree.
grep -n 'make run\|examples/' "$doc/README" && fail "the package README speaks of the source tree"
for page in kvlog tinlock kvlog-report; do
  gzip -dc "$root/usr/share/man/man1/$page.1.gz" | cmp -s - "$src/docs/$page.1" ||
    fail "the packaged $page.1 is not docs/$page.1"
  readelf -S "$root/usr/bin/$page" | grep -q '\.debug_info' && fail "usr/bin/$page is not stripped"
done
code=0
"$root/usr/bin/tinlock" '/?' >"$tmp/info.txt" </dev/null || code=$?
[ "$code" = 0 ] || fail "the packaged tinlock /? exits with $code"
grep -q '^This program is a quit simple but a good encoder\.$' "$tmp/info.txt" ||
  fail "the packaged tinlock /? writes no information text"
code=0
"$root/usr/bin/kvlog" '?' >/dev/null </dev/null || code=$?
[ "$code" = 0 ] || fail "the packaged kvlog ? exits with $code"
echo "package: ok"
