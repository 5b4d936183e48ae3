# What tools/test-ports, tools/test-windows and tools/release share, sourced from the
# repository's root once `me` names the script: the build's parallel jobs, the project's
# version, the time and the modes the packaged files get, messages and quiet runs.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The same commit packs the same bytes: every packaged file has the commit's time (CPack takes
# it from SOURCE_DATE_EPOCH) and the modes of umask 022, whatever the caller's.
SOURCE_DATE_EPOCH=$(tools/source-date-epoch)
export SOURCE_DATE_EPOCH
umask 022

say() { echo "$me: $*"; }
fail() {
  echo "$me: FAILED: $*" >&2
  exit 1
}

# Runs a command with its output in a log, shown only when it fails.
quiet() {
  log=$1
  shift
  "$@" >"$log" 2>&1 || {
    cat "$log" >&2 || true
    fail "$* (log: $log)"
  }
}

# plainBuild NAME [TOOLCHAIN]: the programs as they ship, the plain build without the tests and
# -Werror, in the tree $out/NAME, cross-built with the toolchain file TOOLCHAIN when given.
plainBuild() {
  quiet "$out/$1.log" sh -c "
    cmake -S '$src' -B '$out/$1' -G Ninja ${2:+-DCMAKE_TOOLCHAIN_FILE='$2'} \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TESTS=OFF &&
    cmake --build '$out/$1' -j $jobs"
}
