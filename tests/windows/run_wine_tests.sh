#!/usr/bin/env bash
# The Windows build under Wine, headless: its unit tests, the decoded soundtrack against the
# Linux decoder, the music position on a real PulseAudio server, and the demo itself on Xvfb
# with PulseAudio's null sink, in a copy of the default data set: the setup dialog clicked
# with xdotool (Exit; Start windowed or full screen, then Esc; no soundtrack; -debug with
# space presses through the whole show to the benchmark line), console bytes and exit codes
# checked. The 32-bit build gets Exit and a full-screen Start/Esc where Wine can run 32-bit
# programs (not on the project's machines, whose kernels run no 32-bit programs).
#
#   run_wine_tests.sh LINUX_BUILD WINDOWS_BUILDS
#     LINUX_BUILD     the Linux tree: bin/vx_pcm_compare and data/ (the default data set)
#     WINDOWS_BUILDS  scripts/build-windows's folder: win64/ (built with --all) and win32/
#
# One Wine prefix serves every run (VX_WINEPREFIX, else wine.sh's default) and one Wine
# session on one Xvfb display; each demo run gets its own PulseAudio server.
# VX_WINE_FULL_RUN: 1 (the default) runs everything, 0 everything but the whole show, "only"
# the whole show alone (it mostly waits on the music, so a caller can run it beside other work).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
source "$here/wine.sh"
source "$here/../servers/pulse.sh"

if [ -z "${VX_WINE_INSIDE_XVFB:-}" ]; then
  export VX_WINE_INSIDE_XVFB=1
  exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24" "$0" "$@"
fi
for _ in $(seq 100); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null && kill -9 "$pid"
  vx_pulse_stop
  vx_wine_stop
  rm -rf "$work"
}
trap cleanup EXIT
failures=0

vx_wine_start || { echo "FAIL: no Wine session" >&2; exit 1; }

full_run=${VX_WINE_FULL_RUN:-1}
if [ "$full_run" != only ]; then
  echo "== Windows unit tests under Wine"
  (cd "$windows/win64" && ctest -L 'unit|windows' --output-on-failure -j2) || failures=$((failures + 1))
fi

banner=$'kvO v2.9\xe1 by wenk/qwill!tarnhouse\r\n\r\nselect a videomode\r\n\r\n'
window_lines=$'vorlanix -debug    [debugmode]\r\n\r\nloading please wait\r\n'
start_lines=$'zfs: opening dat file\r\n\r\nkvo: init opengl\r\nbass: init bass\r\ntimer: init timer\r\n'
dialog_name='  vorlanix:54 setup.'

# One scenario in a fresh copy of the data set, in a subshell; its failure is counted. It
# drives a real X server and dialog on a shared machine: a run that fails is tried once more.
scenario() {
  local name=$1
  shift
  local dir try
  echo "== $name"
  for try in 1 2; do
    dir="$work/$name-$try"
    mkdir -p "$dir"
    cp "$linux/data/vorlanix.yip" "$linux/data/vorlanix.mp3" "$dir/"
    if (cd "$dir" && "$@"); then
      echo "PASS ($name)"
      return 0
    fi
    echo "FAIL ($name, try $try)" >&2
  done
  failures=$((failures + 1))
}

# Ends the scenario's subshell, and what it started.
fail() {
  echo "FAIL: $*" >&2
  echo "--- stdout:" >&2; od -c out.bin 2> /dev/null | tail -20 >&2
  echo "--- stderr:" >&2; grep -v '^ALSA lib' err.txt >&2 2> /dev/null
  [ -n "$pid" ] && kill -9 "$pid" 2> /dev/null
  vx_pulse_stop
  exit 1
}

start() {
  vx_pulse_start "$PWD/pulse" || fail "no PulseAudio"
  wine "$@" > out.bin 2> err.txt &
  pid=$!
}

window_id() {
  xwininfo -root -tree 2> /dev/null | grep -F "\"$1\": " | awk '{print $1}' | head -1
}

wait_window() {
  local id
  for _ in $(seq 600); do
    id=$(window_id "$1")
    if [ -n "$id" ] && xwininfo -id "$id" 2> /dev/null | grep -q IsViewable; then
      sleep 0.3
      echo "$id"
      return 0
    fi
    kill -0 "$pid" 2> /dev/null || fail "the program ended while waiting for window '$1'"
    sleep 0.1
  done
  fail "no window '$1'"
}

contains() {
  local LC_ALL=C text
  text=$(cat out.bin; printf x)
  [[ "$text" == *"$1"* ]]
}

wait_output() {
  for _ in $(seq 1200); do
    contains "$1" && return 0
    kill -0 "$pid" 2> /dev/null || fail "the program ended before writing '$1'"
    sleep 0.1
  done
  fail "no line '$1'"
}

expect_exit() {
  for _ in $(seq "${2:-600}"); do
    if ! kill -0 "$pid" 2> /dev/null; then
      wait "$pid"
      local code=$?
      pid=
      vx_pulse_stop
      [ "$code" -eq "$1" ] || fail "exit code $code, expected $1"
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end"
}

expect_stdout() {
  printf '%s' "$1" > expected.bin
  cmp -s expected.bin out.bin || { echo "--- expected:" >&2; od -c expected.bin >&2; fail "console bytes differ"; }
}

# Wine leaves the frame to a window manager, so the dialog's X window is its client area:
# dialog units scale by its size (142 x 58 units).
click_units() {
  local geometry w h
  geometry=$(xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
  read -r w h <<< "$geometry"
  xdotool mousemove --window "$1" $(($2 * w / 142)) $(($3 * h / 58)) click 1
  sleep 0.3
}
click_start() { click_units "$1" 57 45; }
click_exit() { click_units "$1" 107 45; }
click_fullscreen() { click_units "$1" 63 26; }

exit_scenario() {
  start "$1"
  local dialog
  dialog=$(wait_window "$dialog_name") || exit 1
  [ -n "${VX_WINE_SCREENSHOT:-}" ] && import -window root "$VX_WINE_SCREENSHOT"
  click_exit "$dialog"
  expect_exit 0
  expect_stdout "$banner"
}

# Start in the preselected 640x480 mode, windowed unless "full" is given: the window's
# client area has the mode's size either way (full screen, the mode change is refused on Xvfb
# and the demo runs on in a 640x480 popup at the top left).
start_demo() {
  local dialog
  dialog=$(wait_window "$dialog_name") || exit 1
  [ "${1:-}" = full ] || click_fullscreen "$dialog"
  click_start "$dialog"
  wait_output $'timer: init timer\r\n'
  demo=$(wait_window 'qwill!tarnhouse') || exit 1
  local size
  size=$(xwininfo -id "$demo" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$size" = 640x480 ] || fail "client area is $size, expected 640x480"
  xdotool windowfocus "$demo" 2> /dev/null
  sleep 1
}

esc_scenario() {
  start "$1"
  start_demo "${2:-}"
  xdotool key --window "$demo" Escape
  expect_exit 1
  expect_stdout "$banner$window_lines$start_lines"
}

# The whole show in debug mode, space pressed twice on the way: every line of the start-up,
# the loaders' lines, two debug blocks whose position advances, the benchmark line, code 1.
full_run_scenario() {
  start "$1" -debug
  start_demo
  [ -n "${VX_WINE_SCREENSHOT:-}" ] && { sleep 20; import -window root "${VX_WINE_SCREENSHOT%.png}-show.png"; }
  xdotool key --window "$demo" space
  sleep 10
  xdotool key --window "$demo" space
  expect_exit 1 3000
  local LC_ALL=C
  local line
  line=$(tail -c 80 out.bin | tr -d '\r' | tail -1)
  echo "$line"
  [[ "$line" =~ ^\ Benchmark\ result\ :\ [0-9]+\.[0-9][0-9]\ qwill!MARK\ \([0-9]+\.[0-9][0-9]\ fps\)$ ]] ||
    fail "no benchmark line"
  local head=$banner$window_lines$'zfs: opening dat file\r\npress space to get current information\r\n\r\n'
  head -c ${#head} out.bin > head.bin
  printf '%s' "$head" | cmp -s - head.bin || fail "the start-up lines differ"
  # The loaders' lines (the same shared code as on Linux, whose end-to-end run checks them
  # name by name): each one a scene or texture line, the loading scene first.
  local loaders
  loaders=$(tail -c +$((${#head} + 1)) out.bin | sed -n '/^kvo: init opengl/q;p')
  [[ "$loaders" == $'[\xfe]KVO: load scene:loading.kvo\r'* ]] || fail "the loading scene is not first"
  local count bad
  count=$(printf '%s\n' "$loaders" | grep -c .)
  bad=$(printf '%s\n' "$loaders" | grep -v -c $'^\\[\xfe\\]KVO: load \\(scene:\\|texture :\\)[^ ]*\r$')
  [ "$count" -gt 40 ] && [ "$bad" -eq 0 ] || fail "$count loader lines, $bad not as expected"
  contains $'\r\nkvo: init opengl\r\nbass: init bass\r\ntimer: init timer\r\n\r\n[\xfe]debuginfo\r\n' ||
    fail "no debug block right after the start-up lines"
  local blocks positions
  blocks=$(grep -a -c $'^\\[\xfe\\]debuginfo\r$' out.bin)
  [ "$blocks" -eq 2 ] || fail "$blocks debug blocks, expected 2"
  positions=$(grep -a -o 'Bass Position     :[0-9]*' out.bin | sed 's/.*://' | tr '\n' ' ')
  grep -a -o 'Running time      :[0-9.]*' out.bin | sed 's/.*://' | tr '\n' ' '
  echo "positions $positions"
  read -r first second <<< "$positions"
  [ "$second" -gt "$first" ] && [ "$first" -gt 0 ] || fail "the position did not advance"
}

# Without the soundtrack the music's message box comes up (no caption of its own: the system's
# "Error") and the run ends with code 1 once it is answered.
missing_mp3_scenario() {
  rm vorlanix.mp3
  start "$1"
  local dialog box
  dialog=$(wait_window "$dialog_name") || exit 1
  click_fullscreen "$dialog"
  click_start "$dialog"
  box=$(wait_window 'Error') || exit 1
  grep -q -F "BASS can't music load file." err.txt || fail "no message on stderr"
  xdotool key --window "$box" Return
  expect_exit 1
  expect_stdout "$banner$window_lines"
}

# The soundtrack decoded by the system's codec starts at the same sample as the Linux
# decoder's and is as long; the position on a real audio server runs smoothly, never back.
music_scenario() {
  wine "$windows/win64/bin/vx_music_probe.exe" --dump win.pcm > /dev/null 2>&1 ||
    fail "the soundtrack does not decode"
  "$linux/bin/vx_pcm_compare" vorlanix.mp3 win.pcm || fail "the decodes differ"
  # One channel at 22050 Hz comes out as 44100 Hz stereo of the same length, both sides equal.
  mkdir mono
  lame --quiet --decode vorlanix.mp3 mono/full.wav &&
    lame --quiet -m m --resample 22.05 -b 64 mono/full.wav mono/vorlanix.mp3 ||
    fail "lame could not make a mono soundtrack"
  (cd mono && wine "$windows/win64/bin/vx_music_probe.exe" --dump mono.pcm > /dev/null 2>&1) ||
    fail "the mono soundtrack does not decode"
  [ "$(stat -c %s mono/mono.pcm)" -eq "$(stat -c %s win.pcm)" ] || fail "the mono decode's length differs"
  cmp -s <(od -An -v -w4 -t x2 mono/mono.pcm | awk '$1 != $2') /dev/null ||
    fail "the mono decode's sides differ"
  rm -rf win.pcm mono
  vx_pulse_start "$PWD/pulse" || fail "no PulseAudio"
  wine "$windows/win64/bin/vx_music_probe.exe" --seconds 10 2> err.txt | tail -3 ||
    fail "the position went wrong"
  vx_pulse_stop
}

exe64="$windows/win64/bin/vorlanix.exe"
exe32="$windows/win32/bin/vorlanix.exe"
if [ "$full_run" != only ]; then
  scenario music music_scenario
  scenario win64_exit exit_scenario "$exe64"
  scenario win64_esc esc_scenario "$exe64"
  scenario win64_fullscreen_esc esc_scenario "$exe64" full
  scenario win64_missing_mp3 missing_mp3_scenario "$exe64"
  # 32-bit Wine needs wine32:i386 and a kernel that runs 32-bit programs.
  if [ -f "$exe32" ] && /usr/lib/wine/wine --version > /dev/null 2>&1; then
    scenario win32_exit exit_scenario "$exe32"
    scenario win32_fullscreen_esc esc_scenario "$exe32" full
  else
    echo "== 32-bit runs skipped: no 32-bit Wine here (wine32:i386, 32-bit kernel support)"
  fi
fi
[ "$full_run" != 0 ] && scenario win64_full_run full_run_scenario "$exe64"

[ "$failures" -eq 0 ] || { echo "$failures Wine test groups failed" >&2; exit 1; }
echo "== all Wine tests passed"
