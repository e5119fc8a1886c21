#!/usr/bin/env bash
# Headless runs of the real program in a fresh folder, with SDL's dummy audio driver: the
# setup dialog is clicked with xdotool, windows are closed the way a window manager's close box
# does it, and the console bytes and the exit code are checked. Most scenarios run under Xvfb;
# those named xorg_* start a private Xorg on the dummy video driver, whose display mode the demo
# switches, and those named wayland_* a private weston nested in such an Xorg.
# Usage: run_e2e.sh <scenario> <vorlanix> <vx_x_close_window> [<data folder>]
#        run_e2e.sh make_data <vorlanix-content> <data folder>
set -uo pipefail

scenario=$1
program=$2
closer=$3
data=${4:-}
servers=$(cd "$(dirname "$0")/../servers" && pwd)

if [ "$scenario" = make_data ]; then
  # The default data set, made once for the runs that reach the frame loop.
  rm -rf "$closer" && mkdir -p "$closer" && "$program" "$closer" > /dev/null
  exit $?
fi

case "$scenario" in
  no_display | xorg_* | wayland_*) ;;
  *)
    if [ -z "${VX_E2E_INSIDE_XVFB:-}" ]; then
      export VX_E2E_INSIDE_XVFB=1
      # A random first display number: parallel xvfb-run -a starts can pick the same one.
      exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24" "$0" "$@"
    fi
    ;;
esac

export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
pid=
helper_pid=
source "$servers/xorg.sh"
source "$servers/weston.sh"
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
  if [ -n "$helper_pid" ] && kill -0 "$helper_pid" 2>/dev/null; then kill -9 "$helper_pid"; fi
  vx_weston_stop
  vx_xorg_stop
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

# The private servers. xorg_display is the Xorg's display; on Wayland the program's DISPLAY is
# Xwayland's (the dialog is an X11 client) and SDL draws natively.
xorg_display=
case "$scenario" in
  xorg_* | wayland_*)
    vx_xorg_start "$work/xorg" || exit 1
    xorg_display=$DISPLAY
    ;;
esac
if [[ "$scenario" == wayland_* ]]; then
  vx_weston_start "$work/weston" || exit 1
  export DISPLAY=$VX_XWAYLAND_DISPLAY SDL_VIDEODRIVER=wayland
fi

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

# A job started with & ignores SIGINT, which the program would keep ignoring: env gives it the
# default handling back.
start() {
  env --default-signal=INT "$program" "$@" > out.bin 2> err.txt &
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

# Loading presents a frame after every step; on a busy machine a compositor in between can
# make that take minutes, so the wait is long.
wait_output() {
  local start=$SECONDS
  while [ $((SECONDS - start)) -lt 300 ]; do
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

link_data() {
  [ -f "$data/vorlanix.yip" ] && [ -f "$data/vorlanix.mp3" ] || fail "no data set in '$data'"
  ln -sf "$data/vorlanix.yip" "$data/vorlanix.mp3" . || fail "cannot link the data set"
}

# The private Xorg's screen mode now.
expect_mode() {
  local mode
  mode=$(DISPLAY=$xorg_display vx_xorg_mode)
  [ "$mode" = "$1" ] || fail "the screen's mode is '$mode', expected $1 ($2)"
}

# WxH+X+Y of a window, from xwininfo.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}'
}

# Ends the run the way named: esc, close (the window manager's close box), or a signal to the
# program (sigint, sigterm, sighup).
end_run() {
  case "$1" in
    esc) xdotool key --window "$2" Escape ;;
    close) "$closer" "$2" ;;
    sig*)
      local name=${1#sig}
      kill -s "${name^^}" "$pid"
      ;;
  esac
}

# The picture fills WxH at X,Y of the screenshot (from the top-left), black all around it, and
# each of its quarters shows something: a picture drawn smaller, or off-centre, leaves a
# quarter black or lights a strip.
check_picture() {
  local file=$1 w=$2 h=$3 x=$4 y=$5 size all_w all_h strip quarter max
  size=$(identify -format '%w %h' "$file") || fail "no screenshot $file"
  read -r all_w all_h <<< "$size"
  for strip in "${x}x${all_h}+0+0" "$((all_w - x - w))x${all_h}+$((x + w))+0" \
               "${all_w}x${y}+0+0" "${all_w}x$((all_h - y - h))+0+$((y + h))"; do
    [[ "$strip" == 0x* || "$strip" == *x0+* ]] && continue
    max=$(convert "$file" -crop "$strip" +repage -format '%[fx:maxima]' info:)
    [ "$max" = 0 ] || fail "$file: the strip $strip beside the picture is not black"
  done
  for quarter in "$((w / 2))x$((h / 2))+$x+$y" "$((w / 2))x$((h / 2))+$((x + w / 2))+$y" \
                 "$((w / 2))x$((h / 2))+$x+$((y + h / 2))" \
                 "$((w / 2))x$((h / 2))+$((x + w / 2))+$((y + h / 2))"; do
    max=$(convert "$file" -crop "$quarter" +repage -format '%[fx:maxima > 0.2]' info:)
    [ "$max" = 1 ] || fail "$file: the quarter $quarter of the picture is dark"
  done
}

# The compositor's output as the viewer sees it: weston's window on the Xorg screen.
wayland_screenshot() {
  DISPLAY=$xorg_display import -window root -crop "$VX_WESTON_OUTPUT+0+0" +repage "$1" ||
    fail "no screenshot"
}

# A window of WxH on weston's plain desktop, through which no desktop shows.
check_opaque_window() {
  local file=$1 box w h x y through
  box=$(convert "$file" -bordercolor "#$VX_WESTON_BACKGROUND" -border 1 -trim \
    -format '%w %h %X %Y' info:)
  read -r w h x y <<< "$box"
  [ "${w}x$h" = "$2x$3" ] || fail "$file: the window is ${w}x$h, expected $2x$3"
  through=$(convert "$file" -crop "${w}x$h+$((x - 1))+$((y - 1))" +repage -fuzz 20% \
    -transparent "#$VX_WESTON_BACKGROUND" -alpha extract -negate -format '%[fx:round(mean*w*h)]' info:)
  [ "$through" = 0 ] || fail "$file: the desktop shows through $through pixels of the window"
}

# Waits for the program's end for up to $1 seconds; meanwhile calls $2 (if given) once at each
# of the seconds listed in $3 after the wait began.
wait_end() {
  local start=$SECONDS at
  local -a pending=(${3:-})
  while [ $((SECONDS - start)) -lt "$1" ]; do
    kill -0 "$pid" 2>/dev/null || return 0
    if [ ${#pending[@]} -gt 0 ] && [ $((SECONDS - start)) -ge "${pending[0]}" ]; then
      at=${pending[0]}
      pending=("${pending[@]:1}")
      "$2" "$at"
    fi
    sleep 0.1
  done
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
  xorg_full_run | wayland_full_run)
    # The whole show, about two minutes of music, in debug mode: every console byte from the
    # banner through the loaders' lines to the benchmark line, then exit code 1. On Xorg in
    # full screen at 640x480, which the screen takes for the show and gives back after it; on
    # Wayland in a window, whose picture is checked on the way.
    link_data
    [ -x "${VX_SCENE_TOOL:-}" ] || fail "VX_SCENE_TOOL does not name vorlanix-scene"
    expected_loading > expected_loading.bin || fail "cannot list the data set's materials"
    start -debug
    dialog=$(wait_window "$dialog_name") || exit 1
    if [ "$scenario" = wayland_full_run ]; then
      click_fullscreen "$dialog"
      click_start "$dialog"
      wait_output $'timer: init timer\r\n'
      # Shots early in the intro and in the middle of the show.
      shoot() {
        wayland_screenshot "shot$1.png"
        check_opaque_window "shot$1.png" 640 480
        [ -n "${VX_E2E_SCREENSHOT:-}" ] && cp "shot$1.png" "${VX_E2E_SCREENSHOT%.png}-$1.png"
      }
      wait_end 300 shoot "3 60"
    else
      click_start "$dialog"
      wait_output $'timer: init timer\r\n'
      demo=$(wait_window 'qwill!tarnhouse') || exit 1
      [ "$(geometry "$demo")" = 640x480+0+0 ] || fail "window is $(geometry "$demo")"
      expect_mode 640x480 "during the show"
      wait_end 300
    fi
    expect_exit 1
    [ -n "$xorg_display" ] && expect_mode "$VX_XORG_DESKTOP" "after the show"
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
    link_data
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
  xorg_ways_out)
    # Full screen at 640x480, then every way out of the show: the screen is back in the desktop's
    # mode after each, the exit code is 1 and nothing is written after the start-up lines.
    link_data
    started=$'zfs: opening dat file\r\n\r\nkvo: init opengl\r\nbass: init bass\r\ntimer: init timer\r\n'
    for way in esc close sigint sigterm sighup; do
      echo "-- $way during the show"
      rm -f out.bin
      start
      dialog=$(wait_window "$dialog_name") || exit 1
      click_start "$dialog"
      wait_output $'timer: init timer\r\n'
      demo=$(wait_window 'qwill!tarnhouse') || exit 1
      expect_mode 640x480 "during the show"
      xdotool windowfocus "$demo" 2>/dev/null
      sleep 1
      end_run "$way" "$demo"
      expect_exit 1
      expect_stdout "$banner$window_lines$started"
      expect_mode "$VX_XORG_DESKTOP" "after $way"
    done
    # A signal during loading ends the run at the next loading step, without the lines that
    # follow loading; one in the dialog ends it before anything is opened.
    echo "-- sigterm during loading"
    rm -f out.bin
    start
    dialog=$(wait_window "$dialog_name") || exit 1
    click_start "$dialog"
    wait_output $'zfs: opening dat file\r\n'
    expect_mode 640x480 "while loading"
    kill -s TERM "$pid"
    expect_exit 1
    expect_stdout "$banner$window_lines"$'zfs: opening dat file\r\n\r\n'
    expect_mode "$VX_XORG_DESKTOP" "after sigterm while loading"
    echo "-- sigint in the dialog"
    rm -f out.bin
    start
    dialog=$(wait_window "$dialog_name") || exit 1
    kill -s INT "$pid"
    expect_exit 1
    expect_stdout "$banner"
    expect_mode "$VX_XORG_DESKTOP" "after sigint in the dialog"
    ;;
  xorg_closed_console)
    # vorlanix | head -c 100: the reader goes away during start-up; the lines after that are
    # dropped, the show goes on, and Esc still ends it through the exit hooks.
    link_data
    mkfifo console
    head -c 100 < console > head.bin &
    helper_pid=$!
    env --default-signal=INT "$program" > console 2> err.txt &
    pid=$!
    dialog=$(wait_window "$dialog_name") || exit 1
    click_start "$dialog"
    wait "$helper_pid"
    helper_pid=
    demo=$(wait_window 'qwill!tarnhouse') || exit 1
    # Loading takes a few seconds and ends with console lines: the show must outlive them.
    sleep 6
    kill -0 "$pid" 2>/dev/null || fail "the program ended when its console went away"
    expect_mode 640x480 "during the show"
    xdotool windowfocus "$demo" 2>/dev/null
    xdotool key --window "$demo" Escape
    expect_exit 1
    expect_mode "$VX_XORG_DESKTOP" "after Esc"
    printf '%s' "$banner$window_lines" | head -c 100 | cmp -s - head.bin || fail "console start differs"
    ;;
  xorg_failure_boxes)
    # The boxes after the switch to full screen: the desktop's mode is back while the box waits
    # and after the end, whether the box is closed or the program gets a signal meanwhile.
    make_mp3 2
    mv vorlanix.mp3 kept.mp3
    for case in "music close" "music sighup" "data close"; do
      read -r what way <<< "$case"
      echo "-- $what check fails, then $way"
      rm -f out.bin vorlanix.mp3
      [ "$what" = data ] && cp kept.mp3 vorlanix.mp3  # and no archive
      start
      dialog=$(wait_window "$dialog_name") || exit 1
      click_start "$dialog"
      caption='Error ...'
      [ "$what" = music ] && caption=Error
      box=$(wait_window "$caption") || exit 1
      expect_mode "$VX_XORG_DESKTOP" "while the box waits"
      end_run "$way" "$box"
      expect_exit 1
      expect_mode "$VX_XORG_DESKTOP" "after the box"
    done
    ;;
  xorg_refused_mode)
    # 320x240 is not among the screen's modes: the demo runs on in the desktop's mode, in a
    # 320x240 window at the top-left corner.
    link_data
    start
    dialog=$(wait_window "$dialog_name") || exit 1
    choose_mode "$dialog" 3
    click_start "$dialog"
    wait_output $'timer: init timer\r\n'
    demo=$(wait_window 'qwill!tarnhouse') || exit 1
    [ "$(geometry "$demo")" = 320x240+0+0 ] || fail "window is $(geometry "$demo")"
    expect_mode "$VX_XORG_DESKTOP" "during the show"
    xdotool windowfocus "$demo" 2>/dev/null
    xdotool key --window "$demo" Escape
    expect_exit 1
    expect_mode "$VX_XORG_DESKTOP" "after Esc"
    ;;
  xorg_resize)
    # A 640x480 window (the screen keeps its mode) resized to 1000x500, wider than 4:3: the
    # picture fills the middle 667x500, black beside it; resized to 1024x768 ("maximised"), it
    # fills the window.
    link_data
    start
    dialog=$(wait_window "$dialog_name") || exit 1
    click_fullscreen "$dialog"
    click_start "$dialog"
    wait_output $'timer: init timer\r\n'
    demo=$(wait_window 'qwill!tarnhouse') || exit 1
    expect_mode "$VX_XORG_DESKTOP" "in a window"
    for case in "1000 500 667 500 166 0" "1024 768 1024 768 0 0" "640 700 640 480 0 110"; do
      read -r width height picture_w picture_h x y <<< "$case"
      xdotool windowsize "$demo" "$width" "$height"
      sleep 2
      import -window "$demo" "resized-$width.png" || fail "no screenshot"
      [ -n "${VX_E2E_SCREENSHOT:-}" ] && cp "resized-$width.png" "${VX_E2E_SCREENSHOT%.png}-$width.png"
      [ "$(identify -format %wx%h "resized-$width.png")" = "${width}x$height" ] ||
        fail "the window was not resized to ${width}x$height"
      check_picture "resized-$width.png" "$picture_w" "$picture_h" "$x" "$y"
    done
    expect_mode "$VX_XORG_DESKTOP" "in a window"
    xdotool windowfocus "$demo" 2>/dev/null
    xdotool key --window "$demo" Escape
    expect_exit 1
    ;;
  wayland_fullscreen)
    # Full screen on Wayland takes the output as it is (1024x600): the 640x480 picture is
    # scaled to 800x600 in the middle, black beside it.
    link_data
    start
    dialog=$(wait_window "$dialog_name") || exit 1
    click_start "$dialog"
    wait_output $'timer: init timer\r\n'
    sleep 3
    wayland_screenshot full.png
    [ -n "${VX_E2E_SCREENSHOT:-}" ] && cp full.png "$VX_E2E_SCREENSHOT"
    check_picture full.png 800 600 112 0
    # Keys reach the window through the compositor's window on the Xorg screen.
    DISPLAY=$xorg_display xdotool mousemove 512 300 key Escape
    expect_exit 1
    ;;
  *)
    fail "unknown scenario"
    ;;
esac
echo "PASS ($scenario)"
