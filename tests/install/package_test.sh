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
source "$(dirname "$0")/../lib/vx.sh"

build=$(cd "$1" && pwd)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$(ls "$build"/vorlanix_"$version"_*.deb 2>/dev/null | head -1)
games=/usr/games
data=/usr/share/games/vorlanix

vx_case=package
fail() { vx_fail "$@"; }

[ "$(id -u)" -eq 0 ] || fail "dpkg -i needs root: run it as root"
[ -n "$version" ] && [ -f "$deb" ] || fail "no vorlanix_${version}_*.deb in $build (run scripts/package)"

vx_init
work=$vx_work
installed=
vx_at_exit '[ -n "$installed" ] && run_dpkg -r vorlanix'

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
vx_x_start xvfb "$work/x" || fail "no X server could be started"
export SDL_AUDIODRIVER=dummy
cd "$work" || exit 1

# Starts the program in the folder, waits for its setup dialog and checks where it runs.
start_in() {
  local folder=$1 program=$2 expected_cwd=$3
  mkdir -p "$folder"
  rm -f out.bin err.txt
  (cd "$folder" && exec setsid env --default-signal=INT "$program" > "$work/out.bin" 2> "$work/err.txt") &
  vx_pid=$!
  dialog=$(vx_wait_window "$VX_DIALOG") || exit 1
  [ "$(readlink "/proc/$vx_pid/cwd")" = "$expected_cwd" ] ||
    fail "$program started in $folder runs in $(readlink "/proc/$vx_pid/cwd"), not $expected_cwd"
}

# Waits for the end and compares the exit code and every console byte.
expect_end() {
  vx_expect_exit "$1"
  vx_expect_stdout "$2"
}

echo "installed demo: dialog, Exit"
start_in "$work/empty" "$games/vorlanix" "$data"
vx_click_control "$dialog" exit
expect_end 0 "$VX_BANNER"

echo "installed demo: Start, Esc"
start_in "$work/empty" "$games/vorlanix" "$data"
vx_dialog_start windowed
vx_wait_output "$VX_START_LINES"
demo=$(vx_wait_window "$VX_DEMO") || exit 1
xdotool key --window "$demo" Escape
expect_end 1 "$VX_BANNER$VX_WINDOW_LINES$VX_START_LINES"

echo "installed demo: a folder with its own vorlanix.yip keeps it"
mkdir -p "$work/mine" && cp "$data/vorlanix.yip" "$work/mine/"
start_in "$work/mine" "$games/vorlanix" "$work/mine"
vx_click_control "$dialog" exit
expect_end 0 "$VX_BANNER"

echo "cmake --install to another prefix, and with DESTDIR"
cmake --install "$build" --prefix "$work/prefix" > /dev/null || fail "cmake --install failed"
start_in "$work/empty" "$work/prefix/games/vorlanix" "$work/prefix/share/games/vorlanix"
vx_click_control "$dialog" exit
expect_end 0 "$VX_BANNER"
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
