#!/usr/bin/env bash
# What the two set-up commands install and say, as a normal user sees them: the demo's own
# packages decide whether scripts/run goes on; a missing one ends it with the one apt-get line
# that installs it, before anything is configured or built; the test suite's packages never
# stop the demo. The installed packages are real; a package "missing" is one that a dpkg-query
# in front of the real one reports as not installed.
#   deps_test.sh SOURCE_DIR
set -uo pipefail
src=$1
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The scripts alone (with the files scripts/run reads first), in a folder of their own: a run
# that went past the packages would make build/ there (and fail at once, with no sources).
mkdir -p "$work/tree/scripts" "$work/tree/packaging" "$work/fake"
cp "$src/scripts/run" "$src/scripts/install-deps" "$work/tree/scripts/"
cp "$src/CMakeLists.txt" "$work/tree/"
cp "$src/packaging/launcher_options.sh" "$work/tree/packaging/"
cat > "$work/fake/dpkg-query" <<'SHIM'
#!/bin/sh
/usr/bin/dpkg-query "$@" | awk -v missing="$VX_MISSING" '
  BEGIN { n = split(missing, m, " "); for (i = 1; i <= n; i++) gone[m[i]] = 1 }
  { name = $1; sub(/:.*/, "", name); if (!(name in gone)) print }'
SHIM
chmod 755 "$work/fake/dpkg-query"
chmod -R a+rX "$work"

# as_user MISSING COMMAND...: runs the command as the user nobody, with those packages missing;
# sets $code, $out, $err.
as_user() {
  local missing=$1
  shift
  rm -rf "$work/tree/build"
  setpriv --reuid=nobody --regid=nogroup --clear-groups env -i HOME=/nonexistent \
    PATH="$work/fake:/usr/local/bin:/usr/bin:/bin" VX_MISSING="$missing" "$@" \
    > "$work/out" 2> "$work/err"
  code=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

demo=$("$src/scripts/install-deps" --list) || fail "install-deps --list"
all=$("$src/scripts/install-deps" --list --test) || fail "install-deps --list --test"
missing_demo=$(comm -23 <(sort <<< "$demo") <(sort <<< "$all"))
[ -z "$missing_demo" ] || fail "the test suite's list lacks the demo's packages: $missing_demo"
for p in wine weston lintian xvfb qemu-user-static wine32:i386; do
  grep -qx "$p" <<< "$demo" && fail "the demo's list holds $p, which only the tests need"
done
for p in libsdl2-dev libfltk1.3-dev libmpg123-dev libglu1-mesa-dev cmake; do
  grep -qx "$p" <<< "$demo" || fail "the demo's list lacks $p"
done

# Everything present: the demo's check is silent and lets the run go on.
as_user "" "$work/tree/scripts/install-deps"
[ "$code" = 0 ] && [ -z "$out$err" ] || fail "all present: exit $code, said: $out$err"

# Only the tests' packages missing: the demo still goes on; the tests' check names them
# (in the order of their names).
as_user "weston lintian" "$work/tree/scripts/install-deps"
[ "$code" = 0 ] && [ -z "$err" ] || fail "tests' packages missing stopped the demo: exit $code, $err"
as_user "weston lintian" "$work/tree/scripts/install-deps" --test
[ "$code" = 1 ] || fail "tests' packages missing: install-deps --test exit $code"
grep -qx "sudo apt-get install --no-install-recommends lintian weston" <<< "$err" ||
  fail "install-deps --test did not print the line for weston and lintian: $err"

# One or two of the demo's packages missing: one apt-get line naming exactly them, exit 1,
# nothing configured or built.
while read -r missing; do
  as_user "$missing" "$work/tree/scripts/run" -debug
  [ "$code" = 1 ] || fail "$missing missing: scripts/run exit $code"
  lines=$(grep -c '^sudo apt-get' <<< "$err")
  [ "$lines" = 1 ] || fail "$missing missing: $lines apt-get lines in: $err"
  grep -qx "sudo apt-get install --no-install-recommends $missing" <<< "$err" ||
    fail "$missing missing: not the line that installs exactly it: $err"
  [ ! -e "$work/tree/build" ] || fail "$missing missing: scripts/run went on to configure"
done << 'CASES'
libsdl2-dev
cmake libmp3lame-dev
CASES
echo "PASS"
