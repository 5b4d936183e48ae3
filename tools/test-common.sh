# What tools/test-ports and tools/test-windows share, sourced from the repository's root once
# `me` names the script: the build's parallel jobs, the project's version, messages and quiet
# runs.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 4)}
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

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
