#!/usr/bin/env bash
# The launchers' long options: the installed vorlanix script (under sh) and scripts/run (under
# bash, which sources the same file) turn each into its variable and pass every other argument
# on as it is, "-debug" included; --help and --version answer; a wrong option ends with exit
# code 2. The launcher runs from a copy of the tree with a stand-in program that prints what it
# was given.
# Usage: launcher_test.sh <configured launcher> <source folder>
set -uo pipefail
launcher=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL (launcher): $*" >&2
  exit 1
}

# The program's place relative to the launcher, as the launcher itself names it.
relative=$(sed -n 's|^exec "$(readlink -f "$here/\(.*\)")" "$@"$|\1|p' "$launcher")
[ -n "$relative" ] || fail "no exec line in $launcher"
mkdir -p "$work/tree/games" "$(dirname "$work/tree/games/$relative")"
cp "$launcher" "$work/tree/games/vorlanix"
cat > "$work/tree/games/$relative" << 'EOF2'
#!/bin/sh
printf 'mode=%s fullscreen=%s vsync=%s args=' "${VORLANIX_MODE-}" "${VORLANIX_FULLSCREEN-}" "${VORLANIX_VSYNC-}"
for a in "$@"; do printf '[%s]' "$a"; done
echo
EOF2
chmod +x "$work/tree/games/$relative"
mkdir -p "$work/here" && cd "$work/here" || exit 1

run_launcher() { env -u VORLANIX_MODE -u VORLANIX_FULLSCREEN -u VORLANIX_VSYNC sh "$work/tree/games/vorlanix" "$@"; }
# scripts/run's translation: the same file sourced by bash under set -euo pipefail.
run_script() {
  env -u VORLANIX_MODE -u VORLANIX_FULLSCREEN -u VORLANIX_VSYNC bash -c '
    set -euo pipefail
    program=$1
    shift
    vx_version=$(sed -n "s/^project(vorlanix VERSION \([0-9.]*\).*/\1/p" "$0/CMakeLists.txt")
    source "$0/packaging/launcher_options.sh"
    exec "$program" "$@"' "$source_dir" "$work/tree/games/$relative" "$@"
}

version=$(sed -n 's/^project(vorlanix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
for runner in run_launcher run_script; do
  while IFS='|' read -r args expected; do
    # shellcheck disable=SC2086 # the arguments of a case are split at blanks
    got=$($runner $args 2> /dev/null)
    [ "$got" = "$expected" ] || fail "$runner $args: '$got', expected '$expected'"
  done << 'CASES'
|mode= fullscreen= vsync= args=
-debug|mode= fullscreen= vsync= args=[-debug]
--windowed --mode 800x600|mode=800x600 fullscreen=0 vsync= args=
--mode=640x480x16 --fullscreen -debug|mode=640x480x16 fullscreen=1 vsync= args=[-debug]
--fullscreen --windowed --no-vsync|mode= fullscreen=0 vsync=0 args=
--no-vsync --vsync -debug extra|mode= fullscreen= vsync=1 args=[-debug][extra]
-DEBUG --mode 1280x720|mode=1280x720 fullscreen= vsync= args=[-DEBUG]
CASES
  [ "$($runner --version)" = "vorlanix $version" ] || fail "$runner --version: $($runner --version)"
  help=$($runner --help) || fail "$runner --help: exit code $?"
  [[ "$help" == "usage: vorlanix "* ]] || fail "$runner --help: $help"
  for option in --mode --loop --fulscreen; do
    $runner -debug $option > out.txt 2> err.txt
    code=$?
    [ "$code" -eq 2 ] || fail "$runner $option: exit code $code, expected 2"
    [ ! -s out.txt ] || fail "$runner $option: the program ran"
    grep -q -F -- "$option" err.txt || fail "$runner $option: not named on stderr"
  done
done
# Every option the launchers take is in the manual page, the README and the Windows readme.
for option in --mode --fullscreen --windowed --vsync --no-vsync --help --version; do
  grep -q -F -- "$option" "$work/tree/games/vorlanix" || fail "$option: not in the launcher"
  grep -q -F -- "${option//-/\\-}" "$source_dir/packaging/man/vorlanix.6" || fail "$option: not in the manual page"
  grep -q -F -- "$option" "$source_dir/README.md" || fail "$option: not in the README"
done
for variable in VORLANIX_MODE VORLANIX_FULLSCREEN VORLANIX_VSYNC; do
  for doc in packaging/man/vorlanix.6 README.md src/platform/win32/readme.txt; do
    grep -q -F "$variable" "$source_dir/$doc" || fail "$variable: not in $doc"
  done
done
echo "PASS (launcher)"
