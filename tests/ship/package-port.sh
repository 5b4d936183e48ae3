#!/bin/sh
# Checks a cross-built Debian package (tools/test-ports): its control data and contents with
# dpkg-deb, the architecture of its programs, and lintian. This machine cannot run them: the
# emulated tests of tools/test-ports run the same binaries.
#   package-port.sh DEB ARCH VERSION NATIVE_DEB
# Lint that the native package of the same sources has as well is the package's, not the
# port's, and is left to the native ship test.
set -eu
. "$(dirname "$0")/lib.sh"
deb=$1
arch=$2
version=$3
native=$4
ship_begin "package-port: $arch"

[ "$(basename "$deb")" = "kvlog-tinlock_${version}_$arch.deb" ] || fail "package file is $(basename "$deb")"
dpkg-deb -I "$deb" >"$tmp/info" || fail "dpkg-deb -I cannot read the package"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Package)" = kvlog-tinlock ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), project $version"
# Every library the programs load, with the least version that has what they use.
for p in libc6 libgcc-s1 'libstdc\+\+6'; do
  field Depends | tr ',' '\n' | grep -Eq "^ *$p \(>= [0-9][0-9.]*\)$" ||
    fail "Depends names no $p with a version: $(field Depends)"
done

dpkg-deb -c "$deb" >"$tmp/contents"
deb_holds "$tmp/contents" ./usr/bin/kvlog ./usr/bin/tinlock ./usr/share/man/man1/kvlog.1.gz \
  ./usr/share/man/man1/tinlock.1.gz ./usr/share/doc/kvlog-tinlock/copyright
deb_owned_by_root "$tmp/contents"

dpkg -x "$deb" "$tmp/root"
case $arch in
  arm64) pattern='ELF 64-bit LSB .*ARM aarch64' ;;
  armhf) pattern='ELF 32-bit LSB .*ARM, EABI5' ;;
  *) fail "no pattern for architecture $arch" ;;
esac
for page in kvlog tinlock; do
  kind=$(file -b "$tmp/root/usr/bin/$page")
  echo "$kind" | grep -q "$pattern" || fail "usr/bin/$page is not an $arch program: $kind"
  readelf -S "$tmp/root/usr/bin/$page" | grep -q '\.debug_info' && fail "usr/bin/$page is not stripped"
done

known=$(lintian --fail-on none "$native" 2>/dev/null |
  awk -F': ' '/^[EW]: / { split($3, t, " "); print t[1] }' | sort -u | paste -sd, -)
lint_deb "$deb" "$known"
echo "package-port: $arch: ok${known:+ (left to the native package: $known)}"
