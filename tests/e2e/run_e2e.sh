#!/usr/bin/env bash
# Headless runs of the real program in a fresh folder, with SDL's dummy audio driver: the
# setup dialog is clicked at its controls' places, windows are closed the way a window manager's
# close box does it, and the console bytes and the exit code are checked. Most scenarios run on
# a private Xvfb; those named xorg_* on a private Xorg on the dummy video driver, whose display
# mode the demo switches, and those named wayland_* on a private weston nested in such an Xorg.
# Usage: run_e2e.sh <scenario> <vorlanix> <vx_x_close_window> [<data folder>]
#        run_e2e.sh make_data <vorlanix-content> <data folder>
set -uo pipefail
source "$(dirname "$0")/../lib/vx.sh"

scenario=$1
program=$2
closer=$3
data=${4:-}
vx_case=$scenario

if [ "$scenario" = make_data ]; then
  # The default data set, made once for the runs that reach the frame loop.
  rm -rf "$closer" && mkdir -p "$closer" && "$program" "$closer" > /dev/null
  exit $?
fi

export SDL_AUDIODRIVER=dummy
vx_init
cd "$vx_work" || exit 1

# The private servers. xorg_display is the Xorg's display; on Wayland the program's DISPLAY is
# Xwayland's (the dialog is an X11 client) and SDL draws natively.
xorg_display=
case "$scenario" in
  no_display) ;;
  xorg_* | wayland_*)
    vx_x_start xorg "$vx_work/x" || exit 1
    xorg_display=$DISPLAY
    ;;
  *) vx_x_start xvfb "$vx_work/x" || exit 1 ;;
esac
if [[ "$scenario" == wayland_* ]]; then
  vx_weston_start "$vx_work/weston" || exit 1
  export DISPLAY=$VX_XWAYLAND_DISPLAY SDL_VIDEODRIVER=wayland
fi

banner=$VX_BANNER
window_lines=$VX_WINDOW_LINES
started=$VX_START_LINES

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

link_data() {
  [ -f "$data/vorlanix.yip" ] && [ -f "$data/vorlanix.mp3" ] || vx_fail "no data set in '$data'"
  ln -sf "$data/vorlanix.yip" "$data/vorlanix.mp3" . || vx_fail "cannot link the data set"
}

# The private Xorg's screen mode.
xorg_mode_is() { [ "$(DISPLAY=$xorg_display vx_xorg_mode)" = "$1" ]; }
expect_mode() {
  vx_wait 20 "screen mode $1 ($2)" xorg_mode_is "$1"
}

# Ends the run the way named: esc, close (the window manager's close box), or a signal to the
# program's process group, as a terminal sends it (sigint, sigterm, sighup).
end_run() {
  case "$1" in
    esc) xdotool key --window "$2" Escape ;;
    close) "$closer" "$2" ;;
    sig*)
      local name=${1#sig}
      vx_signal "${name^^}"
      ;;
  esac
}

# Start in the chosen way, wait for the show and its drawn window; prints the window's id.
start_show() {
  vx_dialog_start "${1:-}"
  vx_wait_output $'timer: init timer\r\n'
  vx_wait_window "$VX_DEMO"
}

# The compositor's output as the viewer sees it: weston's window on the Xorg screen.
wayland_screenshot() {
  DISPLAY=$xorg_display timeout 20 import -window root -crop "$VX_WESTON_OUTPUT+0+0" +repage "$1" ||
    vx_fail "no screenshot"
}

# The demo's window on weston, where the compositor's scene graph puts it: WxH as asked, and
# none of the plain desktop showing through it. Only the window's own area is looked at.
check_opaque_window() {
  local file=$1 geometry through
  geometry=$(vx_weston_window "$VX_DEMO")
  [ "${geometry%%+*}" = "$2x$3" ] || vx_fail "the window is '$geometry' on the output, expected $2x$3"
  through=$(convert "$file" -crop "$geometry" +repage -fuzz 20% \
    -transparent "#$VX_WESTON_BACKGROUND" -alpha extract -negate \
    -format '%[fx:round(mean*w*h)]' info:)
  [ "$through" = 0 ] || vx_fail "$file: the desktop shows through $through pixels of the window"
}

# The sink input of the private PulseAudio plays: the show has begun (the music is started at
# the first frame, opened paused before).
music_playing() { pactl list sink-inputs 2> /dev/null | grep -q 'Corked: no'; }

case "$scenario" in
  no_display)
    # No DISPLAY at all, and one that names no server.
    for display in "" ":987"; do
      DISPLAY=$display "$program" > out.bin 2> err.txt
      code=$?
      [ "$code" -eq 0 ] || vx_fail "exit code $code, expected 0 (DISPLAY '$display')"
      grep -q -F "Failed: CreateDialog()." err.txt || vx_fail "no message on stderr"
      vx_expect_stdout "$banner"
    done
    ;;
  dialog_exit)
    vx_make_mp3 2
    vx_start "$program"
    dialog=$(vx_wait_window "$VX_DIALOG") || exit 1
    [ -n "${VX_E2E_SCREENSHOT:-}" ] && vx_shot root "$VX_E2E_SCREENSHOT"
    vx_click_control "$dialog" exit
    vx_expect_exit 0
    vx_expect_stdout "$banner"
    ;;
  dialog_close)
    vx_make_mp3 2
    vx_start "$program"
    dialog=$(vx_wait_window "$VX_DIALOG") || exit 1
    "$closer" "$dialog"
    vx_expect_exit 0
    vx_expect_stdout "$banner"
    ;;
  missing_mp3)
    vx_start "$program"
    vx_dialog_start
    box=$(vx_wait_window 'Error') || exit 1
    [ -n "$(vx_window_id "$VX_DEMO")" ] || vx_fail "no demo window behind the box"
    grep -q -F "BASS can't music load file." err.txt || vx_fail "no message on stderr"
    "$closer" "$box"
    vx_expect_exit 1
    vx_expect_stdout "$banner$window_lines"
    ;;
  window_failure)
    # SDL's video system cannot start: the window's first step fails. The box still shows
    # (SDL draws it on its own X11 connection); nothing after the banner is written.
    vx_make_mp3 2
    vx_start env SDL_VIDEODRIVER=no_such_driver "$program"
    vx_dialog_start
    box=$(vx_wait_window 'Error ...') || exit 1
    grep -q -F "Fail: RegisterClass()." err.txt || vx_fail "no message on stderr"
    "$closer" "$box"
    vx_expect_exit 1
    vx_expect_stdout "$banner"
    ;;
  missing_data)
    # No archive: the start-up stops with the data check's message naming the file. The
    # window behind the box has the mode chosen in the list: "320x240 32bit", 3 up.
    vx_make_mp3 2
    vx_start "$program"
    dialog=$(vx_wait_window "$VX_DIALOG") || exit 1
    vx_choose_mode "$dialog" 3
    vx_dialog_start windowed
    box=$(vx_wait_window 'Error ...') || exit 1
    size=$(vx_size "$(vx_window_id "$VX_DEMO")")
    [ "$size" = 320x240 ] || vx_fail "window is $size, expected 320x240"
    "$closer" "$box"
    vx_expect_exit 1
    head -c $((${#banner} + ${#window_lines})) out.bin > head.bin
    printf '%s' "$banner$window_lines" | cmp -s - head.bin || vx_fail "console start differs"
    vx_contains $'zfs: opening dat file\r\n' || vx_fail "no archive line"
    [ -s err.txt ] || vx_fail "nothing on stderr"
    ;;
  xorg_full_run | wayland_full_run)
    # The whole show, about two minutes of music, in debug mode: every console byte from the
    # banner through the loaders' lines to the benchmark line, then exit code 1. On Xorg in
    # full screen at 640x480, which the screen takes for the show and gives back after it; on
    # Wayland in a window, whose picture is checked early in the intro and in the middle.
    link_data
    [ -x "${VX_SCENE_TOOL:-}" ] || vx_fail "VX_SCENE_TOOL does not name vorlanix-scene"
    expected_loading > expected_loading.bin || vx_fail "cannot list the data set's materials"
    vx_start "$program" -debug
    if [ "$scenario" = wayland_full_run ]; then
      vx_dialog_start windowed
      vx_wait_output $'timer: init timer\r\n'
      began=$SECONDS
      for at in 3 60; do
        vx_wait $((at + 30)) "the show at $at s" eval "[ \$((SECONDS - began)) -ge $at ]"
        wayland_screenshot "shot$at.png"
        check_opaque_window "shot$at.png" 640 480
        [ -n "${VX_E2E_SCREENSHOT:-}" ] && cp "shot$at.png" "${VX_E2E_SCREENSHOT%.png}-$at.png"
      done
    else
      demo=$(start_show) || exit 1
      [ "$(vx_geometry "$demo")" = 640x480+0+0 ] || vx_fail "window is $(vx_geometry "$demo")"
      expect_mode 640x480 "during the show"
    fi
    vx_expect_exit 1 300
    [ -n "$xorg_display" ] && [ "$scenario" = xorg_full_run ] &&
      expect_mode "$VX_XORG_DESKTOP" "after the show"
    line=$(vx_benchmark_line) || exit 1
    echo "$line"
    { printf '%s' "$banner$window_lines"
      printf 'zfs: opening dat file\r\npress space to get current information\r\n\r\n'
      cat expected_loading.bin
      printf 'kvo: init opengl\r\nbass: init bass\r\ntimer: init timer\r\n\r\n%s\r\n' "$line"
    } > expected.bin
    cmp -s expected.bin out.bin || {
      diff <(od -c expected.bin) <(od -c out.bin) | head -40 >&2
      vx_fail "console bytes differ"
    }
    ;;
  esc | close_window | debug_space)
    link_data
    args=()
    [ "$scenario" = debug_space ] && args=(-debug)
    vx_start "$program" "${args[@]}"
    demo=$(start_show windowed) || exit 1
    [ "$(vx_size "$demo")" = 640x480 ] || vx_fail "window is $(vx_size "$demo"), expected 640x480"
    if [ "$scenario" = close_window ]; then
      "$closer" "$demo"
    else
      if [ "$scenario" = debug_space ]; then
        # The reports come from the frame loop; the second shows the position and the frame
        # count advancing.
        vx_two_reports "$demo"
        before=$(wc -c < out.bin)
      fi
      xdotool key --window "$demo" Escape
    fi
    vx_expect_exit 1
    if [ "$scenario" = debug_space ]; then
      vx_contains $'press space to get current information\r\n' || vx_fail "no debug line"
      vx_contains $'\r\n[\xfe]KVO: load scene:' || vx_fail "no loader lines"
      vx_contains $'timer: init timer\r\n\r\n[\xfe]debuginfo\r\n   Bass Position     :' ||
        vx_fail "no report after the start-up lines"
      [ "$(wc -c < out.bin)" -eq "$before" ] || vx_fail "Esc wrote something"
      position=$(grep -a -o 'Bass Position     :[0-9]*' out.bin | sed 's/.*://')
      frames=$(grep -a -o 'Rendered frames   :[0-9]*' out.bin | sed 's/.*://')
      seconds=$(grep -a -o 'Running time      :[0-9.]*' out.bin | sed 's/.*://')
      echo "reports: positions" $position "bytes, frames" $frames ", seconds" $seconds
      read -r position1 position2 <<< "$(echo $position)"
      read -r frames1 frames2 <<< "$(echo $frames)"
      [ "$position2" -gt "$position1" ] || vx_fail "the music position did not advance"
      [ "$frames2" -gt "$frames1" ] && [ "$frames1" -gt 0 ] || vx_fail "the frame count did not advance"
    else
      vx_expect_stdout "$banner$window_lines$started"
    fi
    ;;
  xorg_ways_out)
    # Full screen at 640x480, then every way out of the show: the screen is back in the desktop's
    # mode after each, the exit code is 1 and nothing is written after the start-up lines.
    link_data
    for way in esc close sigint sigterm sighup; do
      echo "-- $way during the show"
      rm -f out.bin
      vx_start "$program"
      demo=$(start_show) || exit 1
      expect_mode 640x480 "during the show"
      end_run "$way" "$demo"
      vx_expect_exit 1
      vx_expect_stdout "$banner$window_lines$started"
      expect_mode "$VX_XORG_DESKTOP" "after $way"
    done
    # A signal during loading ends the run at the next loading step, without the lines that
    # follow loading; one in the dialog ends it before anything is opened.
    echo "-- sigterm during loading"
    rm -f out.bin
    vx_start "$program"
    vx_dialog_start
    vx_wait_output $'zfs: opening dat file\r\n'
    expect_mode 640x480 "while loading"
    vx_signal TERM
    vx_expect_exit 1
    vx_expect_stdout "$banner$window_lines"$'zfs: opening dat file\r\n\r\n'
    expect_mode "$VX_XORG_DESKTOP" "after sigterm while loading"
    echo "-- sigint in the dialog"
    rm -f out.bin
    vx_start "$program"
    vx_wait_window "$VX_DIALOG" > /dev/null || exit 1
    vx_signal INT
    vx_expect_exit 1
    vx_expect_stdout "$banner"
    expect_mode "$VX_XORG_DESKTOP" "after sigint in the dialog"
    ;;
  xorg_closed_console)
    # vorlanix | head -c 100: the reader goes away during start-up; the lines after that are
    # dropped, the show goes on, and Esc still ends it through the exit hooks. The music plays
    # on a private PulseAudio, whose stream starts with the show: after every start-up line.
    link_data
    vx_pulse_start "$vx_work/pulse" || exit 1
    unset SDL_AUDIODRIVER
    mkfifo console
    head -c 100 < console > head.bin &
    reader=$!
    setsid env --default-signal=INT "$program" > console 2> err.txt &
    vx_pid=$!
    vx_dialog_start
    wait "$reader"
    vx_wait 300 "the show's music playing" music_playing
    demo=$(vx_wait_window "$VX_DEMO") || exit 1
    expect_mode 640x480 "during the show"
    xdotool key --window "$demo" Escape
    vx_expect_exit 1
    expect_mode "$VX_XORG_DESKTOP" "after Esc"
    printf '%s' "$banner$window_lines" | head -c 100 | cmp -s - head.bin ||
      vx_fail "console start differs"
    ;;
  xorg_named_pulse_no_sink)
    # SDL_AUDIODRIVER=pulseaudio with a PulseAudio server that has no sink: the show starts in
    # full screen without sound, Esc ends it with code 1 and the desktop's mode is back.
    link_data
    vx_pulse_start "$vx_work/pulse" || exit 1
    pactl unload-module module-null-sink || vx_fail "the sink stayed"
    export SDL_AUDIODRIVER=pulseaudio
    vx_start "$program"
    demo=$(start_show) || exit 1
    expect_mode 640x480 "during the show"
    xdotool key --window "$demo" Escape
    vx_expect_exit 1
    vx_expect_stdout "$banner$window_lines$started"
    expect_mode "$VX_XORG_DESKTOP" "after Esc"
    ;;
  xorg_failure_boxes)
    # The boxes after the switch to full screen: the desktop's mode is back while the box waits
    # and after the end, whether the box is closed or the program's group gets a signal.
    vx_make_mp3 2
    mv vorlanix.mp3 kept.mp3
    for case in "music close" "music sighup" "music sigint" "data close" "data sigterm"; do
      read -r what way <<< "$case"
      echo "-- $what check fails, then $way"
      rm -f out.bin vorlanix.mp3
      [ "$what" = data ] && cp kept.mp3 vorlanix.mp3 # and no archive
      vx_start "$program"
      vx_dialog_start
      caption='Error ...'
      [ "$what" = music ] && caption=Error
      box=$(vx_wait_window "$caption") || exit 1
      expect_mode "$VX_XORG_DESKTOP" "while the box waits"
      end_run "$way" "$box"
      vx_expect_exit 1
      expect_mode "$VX_XORG_DESKTOP" "after the box"
    done
    ;;
  xorg_refused_mode)
    # 320x240 is not among the screen's modes: the demo runs on in the desktop's mode, in a
    # 320x240 window at the top-left corner.
    link_data
    vx_start "$program"
    dialog=$(vx_wait_window "$VX_DIALOG") || exit 1
    vx_choose_mode "$dialog" 3
    demo=$(start_show) || exit 1
    [ "$(vx_geometry "$demo")" = 320x240+0+0 ] || vx_fail "window is $(vx_geometry "$demo")"
    expect_mode "$VX_XORG_DESKTOP" "during the show"
    xdotool key --window "$demo" Escape
    vx_expect_exit 1
    expect_mode "$VX_XORG_DESKTOP" "after Esc"
    ;;
  xorg_resize)
    # A 640x480 window (the screen keeps its mode) resized to 1000x500, wider than 4:3: the
    # picture fills the middle 667x500, black beside it; resized to 1024x768 ("maximised"), it
    # fills the window.
    link_data
    vx_start "$program"
    demo=$(start_show windowed) || exit 1
    expect_mode "$VX_XORG_DESKTOP" "in a window"
    for case in "1000 500 667 500 166 0" "1024 768 1024 768 0 0" "640 700 640 480 0 110"; do
      read -r width height picture_w picture_h x y <<< "$case"
      xdotool windowsize "$demo" "$width" "$height"
      vx_wait 20 "the window at ${width}x$height" eval "[ \"\$(vx_size $demo)\" = ${width}x$height ]"
      # The show draws every frame: the next ones fill the new size. A frame drawn before the
      # program saw the new size leaves the picture's old place lit, which the check finds;
      # it looks again until the picture has followed, for at most 20 s.
      shot=resized-$width.png
      check() { vx_shot "$demo" "$shot" && (vx_check_picture "$shot" "$picture_w" "$picture_h" "$x" "$y") 2> /dev/null; }
      vx_wait 20 "the picture at ${picture_w}x$picture_h+$x+$y in the ${width}x$height window" check
      [ -n "${VX_E2E_SCREENSHOT:-}" ] && cp "$shot" "${VX_E2E_SCREENSHOT%.png}-$width.png"
    done
    expect_mode "$VX_XORG_DESKTOP" "in a window"
    xdotool key --window "$demo" Escape
    vx_expect_exit 1
    ;;
  wayland_fullscreen)
    # Full screen on Wayland takes the output as it is (1024x600): the 640x480 picture is
    # scaled to 800x600 in the middle, black beside it.
    link_data
    vx_start "$program"
    vx_dialog_start
    vx_wait_output "$VX_START_LINES"
    # The pointer rests on the picture, where the full-screen demo hides it: the bars beside
    # the picture show no pointer wherever the compositor put it first.
    DISPLAY=$xorg_display xdotool mousemove 512 300
    check() { wayland_screenshot full.png && (vx_check_picture full.png 800 600 112 0) 2> /dev/null; }
    vx_wait 60 "the picture at 800x600+112+0 on the output" check
    [ -n "${VX_E2E_SCREENSHOT:-}" ] && cp full.png "$VX_E2E_SCREENSHOT"
    # Keys reach the window through the compositor's window on the Xorg screen.
    DISPLAY=$xorg_display xdotool key Escape
    vx_expect_exit 1
    ;;
  *)
    vx_fail "unknown scenario"
    ;;
esac
echo "PASS ($scenario)"
