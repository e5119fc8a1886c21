#!/usr/bin/env bash
# The Debian package as a user meets it. lintian finds no error in it; dpkg installs it; then,
# from a folder without data, the installed demo (under its own Xvfb, SDL's dummy audio) shows
# its dialog and runs in the installed data folder, ends on Exit with code 0 and exactly the
# banner, and on Start then Esc with code 1 after the start-up lines; a folder holding its own
# vorlanix.yip keeps it; the menu entry validates, the icons have their sizes, every manual page
# renders without a warning and every tool answers --help and --version. Then dpkg -r leaves
# nothing of the package behind. A `cmake --install` to another prefix runs the same way, and
# one with DESTDIR writes only below it.
# Usage: package_test.sh BUILD_DIR   (the package built there by scripts/package; needs root)
set -uo pipefail

build=$(cd "$1" && pwd)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$(ls "$build"/vorlanix_"$version"_*.deb 2>/dev/null | head -1)
games=/usr/games
data=/usr/share/games/vorlanix

fail() {
  echo "FAIL (package): $*" >&2
  if [ -f "${work:-}/out.bin" ]; then
    echo "--- stdout:" >&2; od -c "$work/out.bin" | tail -20 >&2
    echo "--- stderr:" >&2; cat "$work/err.txt" >&2
  fi
  exit 1
}

[ "$(id -u)" -eq 0 ] || { echo "package test skipped: dpkg -i needs root"; exit 0; }
[ -n "$version" ] && [ -f "$deb" ] || fail "no vorlanix_${version}_*.deb in $build (run scripts/package)"

work=$(mktemp -d)
xvfb_pid=
pid=
installed=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  [ -n "$installed" ] && run_dpkg -r vorlanix
  rm -rf "$work"
}
trap cleanup EXIT

echo "lintian $(basename "$deb")"
lintian --fail-on error "$deb" > "$work/lintian.txt" 2>&1 || { cat "$work/lintian.txt"; fail "lintian found errors"; }
grep -E '^[EW]: ' "$work/lintian.txt" | sed 's/^/  /'

# dpkg -i and -r, waiting while another package tool holds dpkg's lock.
run_dpkg() {
  for _ in $(seq 60); do
    dpkg "$@" > "$work/dpkg.txt" 2>&1 && return 0
    grep -q "lock" "$work/dpkg.txt" || break
    sleep 5
  done
  cat "$work/dpkg.txt" >&2
  return 1
}

dpkg-query -W -f='${Status}' vorlanix 2>/dev/null | grep -q "ok installed" &&
  echo "note: vorlanix was installed before this test; it is removed at the end"
installed=yes
run_dpkg -i "$deb" || fail "dpkg -i failed"
dpkg -L vorlanix > "$work/files.txt"

# ---- the menu entry, the icons, the manual pages, the tools
desktop=/usr/share/applications/vorlanix.desktop
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 48 128 256; do
  png=/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ "$(identify -format '%m %wx%h' "$png" 2>/dev/null)" = "PNG ${size}x${size}" ] ||
    fail "$png is not a ${size}x${size} PNG"
  # A tile with see-through corners, and the glowing letter on it.
  look=$(identify -format '%[fx:p{0,0}.a] %[fx:p{w/2,h/2}.a] %[fx:maxima.r>0.9] %[fx:mean.b>0.1]' "$png")
  [ "$look" = "0 1 1 1" ] || fail "$png does not look like the icon ($look)"
done

programs=$(grep -E "^(/usr/bin|$games)/" "$work/files.txt")
for program in $programs; do
  name=$(basename "$program")
  grep -qE "^/usr/share/man/man[16]/$name\.[16]\.gz$" "$work/files.txt" || fail "$name has no manual page"
done
for page in $(grep -E '^/usr/share/man/.*\.gz$' "$work/files.txt"); do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
  [ "$(man -l "$page" 2>/dev/null | wc -l)" -gt 10 ] || fail "man -l $page shows nothing"
done

for program in $(grep -E '^/usr/bin/' "$work/files.txt"); do
  name=$(basename "$program")
  help=$("$program" --help) || fail "$name --help: exit code $?"
  [[ "$help" == "usage: $name "* ]] || fail "$name --help: $help"
  [ "$("$program" --version)" = "$name $version" ] || fail "$name --version: $("$program" --version)"
done

# ---- the installed demo under X, started from folders without data and with data of their own
for _ in $(seq 20); do
  display=$((100 + RANDOM % 800))
  [ -e "/tmp/.X$display-lock" ] && continue
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    DISPLAY=":$display" xdpyinfo > /dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$xvfb_pid" 2>/dev/null && break
  xvfb_pid=
done
[ -n "$xvfb_pid" ] || fail "no X server could be started"
export DISPLAY=":$display" SDL_AUDIODRIVER=dummy

banner=$'kvO v2.9\xe1 by wenk/qwill!tarnhouse\r\n\r\nselect a videomode\r\n\r\n'
startup=$'vorlanix -debug    [debugmode]\r\n\r\nloading please wait\r\nzfs: opening dat file\r\n\r\nkvo: init opengl\r\nbass: init bass\r\ntimer: init timer\r\n'

# Starts the program in the folder, waits for its setup dialog and checks where it runs.
start_in() {
  local folder=$1 program=$2 expected_cwd=$3
  mkdir -p "$folder"
  (cd "$folder" && exec "$program" > "$work/out.bin" 2> "$work/err.txt") &
  pid=$!
  dialog=$(wait_window '  vorlanix:54 setup.') || exit 1
  [ "$(readlink "/proc/$pid/cwd")" = "$expected_cwd" ] ||
    fail "$program started in $folder runs in $(readlink "/proc/$pid/cwd"), not $expected_cwd"
}

# The id of the first viewable window of this name (xwininfo reads UTF-8 names too).
wait_window() {
  local id
  for _ in $(seq 600); do
    id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\": " | awk '{print $1}' | head -1)
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
      sleep 0.3
      echo "$id"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for window '$1'"
    sleep 0.1
  done
  fail "no window '$1'"
}

# Waits for the end and compares the exit code and every console byte.
expect_end() {
  local code
  for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end"
  wait "$pid"
  code=$?
  pid=
  [ "$code" -eq "$1" ] || fail "exit code $code, expected $1"
  printf '%s' "$2" | cmp -s - "$work/out.bin" || fail "console bytes differ"
}

click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

echo "installed demo: dialog, Exit"
start_in "$work/empty" "$games/vorlanix" "$data"
click "$dialog" 160 72
expect_end 0 "$banner"

echo "installed demo: Start, Esc"
start_in "$work/empty" "$games/vorlanix" "$data"
click "$dialog" 68 42 # windowed
click "$dialog" 85 72
for _ in $(seq 1200); do
  grep -q "timer: init timer" "$work/out.bin" && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended during start-up"
  sleep 0.1
done
demo=$(wait_window 'qwill!tarnhouse') || exit 1
sleep 1
xdotool key --window "$demo" Escape
expect_end 1 "$banner$startup"

echo "installed demo: a folder with its own vorlanix.yip keeps it"
mkdir -p "$work/mine" && cp "$data/vorlanix.yip" "$work/mine/"
start_in "$work/mine" "$games/vorlanix" "$work/mine"
click "$dialog" 160 72
expect_end 0 "$banner"

echo "cmake --install to another prefix, and with DESTDIR"
cmake --install "$build" --prefix "$work/prefix" > /dev/null || fail "cmake --install failed"
start_in "$work/empty" "$work/prefix/games/vorlanix" "$work/prefix/share/games/vorlanix"
click "$dialog" 160 72
expect_end 0 "$banner"
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/vorlanix-test > /dev/null ||
  fail "cmake --install with DESTDIR failed"
[ -x "$work/stage/opt/vorlanix-test/games/vorlanix" ] && [ ! -e /opt/vorlanix-test ] ||
  fail "DESTDIR was not honoured"

# ---- removal
run_dpkg -r vorlanix || fail "dpkg -r failed"
installed=
case "$(dpkg-query -W -f='${Status}' vorlanix 2>/dev/null)" in
  "" | *not-installed) ;;
  *) fail "dpkg still knows the package: $(dpkg-query -W -f='${Status}' vorlanix)" ;;
esac
while read -r path; do
  [ -e "$path" ] || continue
  # A folder that stays must belong to another package.
  [ -d "$path" ] && dpkg -S "$path" > /dev/null 2>&1 || fail "$path is left after dpkg -r"
done < "$work/files.txt"
echo "PASS (package): $(basename "$deb") installed, run, checked and removed"
