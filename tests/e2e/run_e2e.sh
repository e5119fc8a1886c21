#!/usr/bin/env bash
# Headless runs of the real program under Xvfb with SDL's dummy audio driver, in a fresh
# folder: the setup dialog is clicked with xdotool, windows are closed the way a window
# manager's close box does it, and the console bytes and the exit code are checked.
# Usage: run_e2e.sh <scenario> <vorlanix> <vx_x_close_window> [<data folder>]
#        run_e2e.sh make_data <vorlanix-content> <data folder>
set -uo pipefail

scenario=$1
program=$2
closer=$3
data=${4:-}

if [ "$scenario" = make_data ]; then
  # The default data set, made once for the runs that reach the frame loop.
  rm -rf "$closer" && mkdir -p "$closer" && "$program" "$closer" > /dev/null
  exit $?
fi

if [ "$scenario" != no_display ] && [ -z "${VX_E2E_INSIDE_XVFB:-}" ]; then
  export VX_E2E_INSIDE_XVFB=1
  # A random first display number: parallel xvfb-run -a starts can pick the same one.
  exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24" "$0" "$@"
fi

export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

# The server is up once it answers; on a loaded machine the first client may come early.
if [ -n "${VX_E2E_INSIDE_XVFB:-}" ]; then
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

fail() {
  echo "FAIL ($scenario): $*" >&2
  echo "--- stdout:" >&2; od -c out.bin 2>/dev/null | tail -20 >&2
  echo "--- stderr:" >&2; cat err.txt >&2 2>/dev/null
  exit 1
}

banner=$'kvO v2.9\xe1 by wenk/qwill!tarnhouse\r\n\r\nselect a videomode\r\n\r\n'
window_lines=$'vorlanix -debug    [debugmode]\r\n\r\nloading please wait\r\n'
dialog_name='  vorlanix:54 setup.'

# A short silent soundtrack, as 16-bit stereo 44100 Hz.
make_mp3() {
  head -c $((176400 * $1)) /dev/zero > silence.raw
  lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s silence.raw vorlanix.mp3 2>/dev/null ||
    fail "lame could not make the soundtrack"
  rm -f silence.raw
}

start() {
  "$program" "$@" > out.bin 2> err.txt &
  pid=$!
}

# Prints the id of the first window with exactly this name; fails after 60 s. (xwininfo, as
# xdotool does not read names stored as UTF8_STRING, which SDL's message boxes use.)
window_id() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$1\": " | awk '{print $1}' | head -1
}

wait_window() {
  local id
  for _ in $(seq 600); do
    id=$(window_id "$1")
    # Mapped and drawn, so that clicks land on it.
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then
      sleep 0.3
      echo "$id"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for window '$1'"
    grep -q "Failed: CreateDialog()" err.txt 2>/dev/null &&
      fail "the dialog could not open the display ($DISPLAY) while waiting for window '$1'"
    sleep 0.1
  done
  fail "no window '$1'"
}

# Whether the console holds these exact bytes (CR LF and bytes above 0x7F included).
contains() {
  local LC_ALL=C
  local text
  text=$(cat out.bin; printf x)
  [[ "$text" == *"$1"* ]]
}

wait_output() {
  for _ in $(seq 1200); do
    contains "$1" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before writing '$1'"
    sleep 0.1
  done
  fail "no line '$1'"
}

# Waits for the program's end and checks its exit code.
expect_exit() {
  for _ in $(seq 600); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      local code=$?
      pid=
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

# The loaders' debug lines in loading order, for the data set linked into this folder: scenes
# by name, the textures of the scenes whose materials load their own pictures, single images.
expected_loading() {
  local mark=$'[\xfe]KVO: '
  scene() { printf '%sload scene:%s\r\n' "$mark" "$1"; }
  texture() { printf '%sload texture :%s\r\n' "$mark" "$1"; }
  textures_of() {
    local names
    names=$("$VX_SCENE_TOOL" info "$1" --archive vorlanix.yip |
      sed -n '/^materials /,/^cameras /{s/^  [0-9][0-9]* \([^ ]*\) .*/\1/p}') || return 1
    for n in $names; do texture "$n.raw"; done
  }
  scene loading.kvo; textures_of loading.kvo || return 1
  scene tunnel.kvo; scene mirror.kvo; scene d1.kvo; scene line.kvo
  textures_of mirror.kvo || return 1
  scene s1.kvo
  for k in 1 2 3 4 5 6 7; do scene "s$k.kvo"; done
  texture lens2.raw
  scene 1.kvo
  for k in 1 2 3 4 5 6 7 8 9 1; do scene "$k.kvo"; done
  textures_of 1.kvo || return 1
  for k in 1 2 3 4 5 6 7 8 9 a b c d; do texture "$k.gr"; done
  for k in 1 2 3 4 5 6 7 8 9 a b; do texture "$k.cry"; done
  scene hal.kvo; textures_of hal.kvo || return 1
  texture end.raw
  scene vorlanix.kvo; textures_of vorlanix.kvo || return 1
}

click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }
# Centres of the dialog's controls, in pixels of the dialog.
click_start() { click "$1" 85 72; }
click_exit() { click "$1" 160 72; }
click_fullscreen() { click "$1" 68 42; }
# The number of top-level windows on screen (the drop-down list opens one of its own).
viewable_windows() {
  local count=0 id
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && count=$((count + 1))
  done
  echo "$count"
}

# Opens the drop-down list (it opens on "640x480 32bit") and moves up $2 entries.
choose_mode() {
  local before
  before=$(viewable_windows)
  click "$1" 74 20
  for _ in $(seq 100); do
    [ "$(viewable_windows)" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$(viewable_windows)" -gt "$before" ] || fail "the list did not open"
  sleep 0.3
  for _ in $(seq "$2"); do xdotool key Up; done
  xdotool key Return
  for _ in $(seq 100); do
    [ "$(viewable_windows)" -le "$before" ] && break
    sleep 0.1
  done
  [ "$(viewable_windows)" -le "$before" ] || fail "the list did not close"
}

case "$scenario" in
  no_display)
    # No DISPLAY at all, and one that names no server.
    for display in "" ":987"; do
      DISPLAY=$display "$program" > out.bin 2> err.txt
      code=$?
      [ "$code" -eq 0 ] || fail "exit code $code, expected 0 (DISPLAY '$display')"
      grep -q -F "Failed: CreateDialog()." err.txt || fail "no message on stderr"
      expect_stdout "$banner"
    done
    ;;
  dialog_exit)
    make_mp3 2
    start
    dialog=$(wait_window "$dialog_name") || exit 1
    [ -n "${VX_E2E_SCREENSHOT:-}" ] && import -window root "$VX_E2E_SCREENSHOT"
    click_exit "$dialog"
    expect_exit 0
    expect_stdout "$banner"
    ;;
  dialog_close)
    make_mp3 2
    start
    dialog=$(wait_window "$dialog_name") || exit 1
    "$closer" "$dialog"
    expect_exit 0
    expect_stdout "$banner"
    ;;
  missing_mp3)
    start
    dialog=$(wait_window "$dialog_name") || exit 1
    click_start "$dialog"
    box=$(wait_window 'Error') || exit 1
    [ -n "$(window_id 'qwill!tarnhouse')" ] || fail "no demo window behind the box"
    grep -q -F "BASS can't music load file." err.txt || fail "no message on stderr"
    "$closer" "$box"
    expect_exit 1
    expect_stdout "$banner$window_lines"
    ;;
  window_failure)
    # SDL's video system cannot start: the window's first step fails. The box still shows
    # (SDL draws it on its own X11 connection); nothing after the banner is written.
    make_mp3 2
    SDL_VIDEODRIVER=no_such_driver start
    dialog=$(wait_window "$dialog_name") || exit 1
    click_start "$dialog"
    box=$(wait_window 'Error ...') || exit 1
    grep -q -F "Fail: RegisterClass()." err.txt || fail "no message on stderr"
    "$closer" "$box"
    expect_exit 1
    expect_stdout "$banner"
    ;;
  missing_data)
    # No archive: the start-up stops with the data check's message naming the file. The
    # window behind the box has the mode chosen in the list: "320x240 32bit", 3 up.
    make_mp3 2
    start
    dialog=$(wait_window "$dialog_name") || exit 1
    choose_mode "$dialog" 3
    click_fullscreen "$dialog"
    click_start "$dialog"
    box=$(wait_window 'Error ...') || exit 1
    size=$(xwininfo -id "$(window_id 'qwill!tarnhouse')" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$size" = 320x240 ] || fail "window is $size, expected 320x240"
    "$closer" "$box"
    expect_exit 1
    head -c $((${#banner} + ${#window_lines})) out.bin > head.bin
    printf '%s' "$banner$window_lines" | cmp -s - head.bin || fail "console start differs"
    contains $'zfs: opening dat file\r\n' || fail "no archive line"
    [ -s err.txt ] || fail "nothing on stderr"
    ;;
  full_run)
    # The whole show, about two minutes of music, in debug mode: every console byte from the
    # banner through the loaders' lines to the benchmark line, then exit code 1.
    [ -f "$data/vorlanix.yip" ] && [ -f "$data/vorlanix.mp3" ] || fail "no data set in '$data'"
    [ -x "${VX_SCENE_TOOL:-}" ] || fail "VX_SCENE_TOOL does not name vorlanix-scene"
    ln -s "$data/vorlanix.yip" "$data/vorlanix.mp3" . || fail "cannot link the data set"
    expected_loading > expected_loading.bin || fail "cannot list the data set's materials"
    start -debug
    dialog=$(wait_window "$dialog_name") || exit 1
    choose_mode "$dialog" 3
    click_fullscreen "$dialog"
    click_start "$dialog"
    for _ in $(seq 3000); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    expect_exit 1
    line=$(LC_ALL=C tail -c 80 out.bin | tr -d '\r' | tail -1)
    echo "$line"
    [[ "$line" =~ ^\ Benchmark\ result\ :\ ([0-9]+\.[0-9][0-9])\ qwill!MARK\ \(([0-9]+\.[0-9][0-9])\ fps\)$ ]] ||
      fail "no benchmark line"
    { printf '%s' "$banner$window_lines"
      printf 'zfs: opening dat file\r\npress space to get current information\r\n\r\n'
      cat expected_loading.bin
      printf 'kvo: init opengl\r\nbass: init bass\r\ntimer: init timer\r\n\r\n%s\r\n' "$line"
    } > expected.bin
    cmp -s expected.bin out.bin || { diff <(od -c expected.bin) <(od -c out.bin) | head -40 >&2; fail "console bytes differ"; }
    ;;
  esc|close_window|debug_space)
    [ -f "$data/vorlanix.yip" ] && [ -f "$data/vorlanix.mp3" ] || fail "no data set in '$data'"
    ln -s "$data/vorlanix.yip" "$data/vorlanix.mp3" . || fail "cannot link the data set"
    args=()
    [ "$scenario" = debug_space ] && args=(-debug)
    start "${args[@]}"
    dialog=$(wait_window "$dialog_name") || exit 1
    click_fullscreen "$dialog"
    click_start "$dialog"
    wait_output $'timer: init timer\r\n'
    demo=$(wait_window 'qwill!tarnhouse') || exit 1
    size=$(xdotool getwindowgeometry "$demo" | sed -n 's/.*Geometry: //p')
    [ "$size" = 640x480 ] || fail "window is $size, expected 640x480"
    xdotool windowfocus "$demo" 2>/dev/null
    sleep 1
    if [ "$scenario" = close_window ]; then
      "$closer" "$demo"
    else
      if [ "$scenario" = debug_space ]; then
        xdotool key --window "$demo" space
        wait_output "Texture size"
        before=$(wc -c < out.bin)
      fi
      xdotool key --window "$demo" Escape
    fi
    expect_exit 1
    if [ "$scenario" = debug_space ]; then
      contains $'press space to get current information\r\n' || fail "no debug line"
      contains $'\r\n[\xfe]KVO: load scene:' || fail "no loader lines"
      contains $'timer: init timer\r\n\r\n[\xfe]debuginfo\r\n   Bass Position     :' ||
        fail "no report after the start-up lines"
      [ "$(wc -c < out.bin)" -eq "$before" ] || fail "Esc wrote something"
      position=$(grep -a -o 'Bass Position     :[0-9]*' out.bin | sed 's/.*://')
      frames=$(grep -a -o 'Rendered frames   :[0-9]*' out.bin | sed 's/.*://')
      seconds=$(grep -a -o 'Running time      :[0-9.]*' out.bin | sed 's/.*://')
      echo "report: position $position bytes ($((position / 176400)) s of music), $frames frames, $seconds s"
      [ "$position" -gt 0 ] || fail "the music position did not advance"
      [ "$frames" -gt 0 ] || fail "no frames"
    else
      expected_end=$'zfs: opening dat file\r\n\r\nkvo: init opengl\r\nbass: init bass\r\ntimer: init timer\r\n'
      expect_stdout "$banner$window_lines$expected_end"
    fi
    ;;
  *)
    fail "unknown scenario"
    ;;
esac
echo "PASS ($scenario)"
