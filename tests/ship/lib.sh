# What the ship tests share; each sources it and calls ship_begin before anything else:
#   . "$(dirname "$0")/lib.sh"; ship_begin NAME
# Names of its own start with ship_, as sh has no local variables.

# A temporary folder $tmp, removed however the test ends, and NAME before every failure.
ship_begin() {
  ship_name=$1
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
}

fail() {
  echo "$ship_name: $*"
  exit 1
}

# clone_head SRC DIR: the commit checked out in SRC, cloned into DIR, without hard links into
# SRC's objects. A test needing it calls it first: without a git checkout (an unpacked source
# archive) the test is skipped, exit code 77 to ctest, with its reason.
clone_head() {
  if [ ! -e "$1/.git" ]; then
    echo "$ship_name: SKIP: $1 is no git checkout to clone (an unpacked source archive?)"
    exit 77
  fi
  git -c safe.directory='*' clone -q --no-hardlinks "$1" "$2"
  git -c safe.directory='*' -C "$2" checkout -q --detach \
    "$(git -c safe.directory='*' -C "$1" rev-parse HEAD)"
}

# logged LOG MESSAGE COMMAND...: COMMAND's output goes to $tmp/LOG and is shown only when it
# fails, so that a passing test stays quiet and a failing one shows why.
logged() {
  ship_log=$tmp/$1
  ship_message=$2
  shift 2
  "$@" >"$ship_log" 2>&1 || { cat "$ship_log"; fail "$ship_message"; }
}

# deb_build BUILD DIR: the Debian package of the build tree BUILD, made into DIR.
deb_build() {
  logged cpack.log "cpack failed" cpack -G DEB --config "$1/CPackConfig.cmake" -B "$2"
}

# lint_deb DEB [TAGS]: any lintian warning or error fails, but those of the comma-separated
# TAGS; info tags, such as the spellings in the programs' own texts, are no failure.
lint_deb() {
  logged lintian.log "lintian finds warnings or errors" \
    lintian --fail-on warning,error ${2:+--suppress-tags "$2"} "$1"
}

# deb_holds CONTENTS FILE...: each FILE is in CONTENTS, a listing by dpkg-deb -c.
deb_holds() {
  ship_contents=$1
  shift
  for ship_file in "$@"; do
    grep -q " $ship_file\$" "$ship_contents" || fail "the package lacks $ship_file"
  done
}

# deb_owned_by_root CONTENTS: every file in the listing CONTENTS belongs to root/root.
deb_owned_by_root() {
  awk '$2 != "root/root" { bad = 1; print } END { exit bad }' "$1" ||
    fail "files in the package not owned by root"
}
