#!/usr/bin/env bash
# The Windows builds under Wine, headless, 64-bit and 32-bit: their unit tests, the decoded
# soundtrack against the Linux decoder, the music position on a real PulseAudio server, and the
# demo itself with PulseAudio's null sink, in a copy of the default data set: the setup dialog
# clicked at its controls' places, console bytes, exit codes and the screen's mode checked.
#
#   run_wine_tests.sh LINUX_BUILD WINDOWS_BUILDS xvfb|xorg SCENARIO...
#     LINUX_BUILD     the Linux tree: bin/vx_pcm_compare, bin/vx_x_close_window and data/
#     WINDOWS_BUILDS  scripts/build-windows's folder: win64/ and win32/ (built with --all)
#     xvfb|xorg       the private X server of this run: Xvfb, or Xorg whose display mode the
#                     demo switches in full screen
#     SCENARIO        ARCH_NAME, ARCH win64 or win32, NAME one of
#                       units          the unit tests of that build (ctest through Wine)
#                       music          the decoded soundtrack and the position (win64 only)
#                       exit           dialog, Exit: code 0 and the banner
#                       esc            Start windowed, the show, Esc: code 1, the start-up lines
#                       missing_mp3    no soundtrack: the music's box, code 1 once answered
#                       fullscreen     full screen: the mode switches to 640x480; back to the
#                                      desktop's after Esc (xvfb: the switch is refused there)
#                       ways_out       (xorg) full screen, then Esc, window close and SIGINT to
#                                      the process group, the mode back after each
#                       close          (xorg) the same with window close alone
#                       sigint_loading (xorg) full screen, SIGINT to the process group while the
#                                      show loads: the mode back, nothing after loading written
#                       boxes          (xorg) the failure boxes after the switch: the desktop's
#                                      mode while the box waits and after it
#                       options        VORLANIX_MODE=640x480 VORLANIX_FULLSCREEN=0: the show in
#                                      a window without the dialog, Esc: code 1, the start-up
#                                      lines; a mode not in the dialog: code 2, nothing written
#                       full_run       the whole show in debug mode, space pressed twice on the
#                                      way, to the benchmark line (xorg: in full screen, the
#                                      mode back at its end)
#                       lost_server    the PulseAudio server killed during the show: the loss
#                                      said on stderr, the position running on, the benchmark
#                                      line at the show's end
#                       stalled_server the PulseAudio server stopped before Start: SIGINT to the
#                                      process group while the sound opens ends the run; without
#                                      it the show loads and SIGINT ends it there
#                       sigint_box     no soundtrack: SIGINT to the process group while the
#                                      music's box waits ends the run with code 1
#
# One Wine prefix serves the run (VX_WINEPREFIX, else wine.sh's default; two runs side by side
# need two prefixes), and one Wine session on the run's X server; each demo run gets its own
# PulseAudio server. Every scenario runs once: a failure is a failure.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
kind=$3
shift 3
source "$here/wine.sh"
source "$here/../lib/vx.sh"
closer=$linux/bin/vx_x_close_window

vx_init
vx_at_exit vx_wine_stop
vx_x_start "$kind" "$vx_work/x" || exit 1
vx_wine_start || { echo "FAIL: no Wine session" >&2; exit 1; }
failures=()

# Ends the scenario's subshell, after what it started.
fail_scenario() {
  vx_end_session
  vx_pulse_stop
}

start() {
  vx_pulse_start "$PWD/pulse" || vx_fail "no PulseAudio"
  vx_start wine "$@"
}

finished() {
  vx_expect_exit "$@"
  vx_pulse_stop
}

# Seconds since an $EPOCHREALTIME, to the millisecond, for the log.
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'; }

mode_is() { [ "$(vx_xorg_mode)" = "$1" ]; }
expect_mode() {
  [ "$kind" = xorg ] || return 0
  vx_wait 30 "screen mode $1 ($2)" mode_is "$1"
}

# Start in the preselected 640x480 mode, windowed or full screen: the window's client area has
# the mode's size either way (on Xvfb the mode change is refused and the demo runs on in a
# 640x480 popup at the top left). Sets demo to the window's id.
start_demo() {
  vx_dialog_start "$1"
  vx_wait_output $'timer: init timer\r\n' "$slow"
  demo=$(vx_wait_window "$VX_DEMO" "$slow") || exit 1
  [ "$(vx_size "$demo")" = 640x480 ] || vx_fail "client area is $(vx_size "$demo"), expected 640x480"
  [ "$1" = fullscreen ] && expect_mode 640x480 "during the show"
  return 0
}

units_scenario() {
  (cd "$windows/$arch" && ctest -L 'unit|windows' --output-on-failure -j2 --timeout 600) ||
    vx_fail "unit tests failed"
}

exit_scenario() {
  start "$exe"
  local dialog
  dialog=$(vx_wait_window "$VX_DIALOG" "$slow") || exit 1
  [ -n "${VX_WINE_SCREENSHOT:-}" ] && vx_shot root "$VX_WINE_SCREENSHOT"
  vx_click_control "$dialog" exit
  finished 0
  vx_expect_stdout "$VX_BANNER"
}

esc_scenario() {
  start "$exe"
  start_demo "${1:-windowed}"
  xdotool key --window "$demo" Escape
  finished 1
  vx_expect_stdout "$VX_BANNER$VX_WINDOW_LINES$VX_START_LINES"
  expect_mode "$VX_XORG_DESKTOP" "after Esc"
}

fullscreen_scenario() { esc_scenario fullscreen; }

# Full screen, then the ways out named (esc, close, sigint), one run each: the mode is back after
# each, the exit code is 1 and nothing is written after the start-up lines.
ways_out() {
  local way
  for way in "$@"; do
    echo "-- $way during the show"
    rm -f out.bin
    start "$exe"
    start_demo fullscreen
    case "$way" in
      esc) xdotool key --window "$demo" Escape ;;
      close) "$closer" "$demo" ;;
      sigint) vx_signal INT ;;
    esac
    finished 1
    vx_expect_stdout "$VX_BANNER$VX_WINDOW_LINES$VX_START_LINES"
    expect_mode "$VX_XORG_DESKTOP" "after $way"
  done
}
ways_out_scenario() { ways_out esc close sigint; }
close_scenario() { ways_out close; }

# SIGINT to the process group while the show loads, in full screen: the run ends at the next
# loading step with code 1, without the lines that follow loading, the mode given back.
sigint_loading_scenario() {
  start "$exe"
  vx_dialog_start fullscreen
  vx_wait_output $'zfs: opening dat file\r\n' "$slow"
  expect_mode 640x480 "while loading"
  vx_signal INT
  finished 1 "$slow"
  vx_expect_stdout "$VX_BANNER$VX_WINDOW_LINES"$'zfs: opening dat file\r\n\r\n'
  expect_mode "$VX_XORG_DESKTOP" "after SIGINT while loading"
}

# Without the soundtrack the music's message box comes up (no caption of its own: the system's
# "Error") and the run ends with code 1 once it is answered; without the archive the data
# check's box ("Error ..."). In full screen the desktop's mode is back while the box waits.
box_run() {
  local missing=$1 caption=$2 box
  rm -f out.bin "$missing"
  start "$exe"
  vx_dialog_start "${3:-fullscreen}"
  box=$(vx_wait_window "$caption" "$slow") || exit 1
  expect_mode "$VX_XORG_DESKTOP" "while the box waits"
  xdotool key --window "$box" Return
  finished 1
  expect_mode "$VX_XORG_DESKTOP" "after the box"
}

missing_mp3_scenario() {
  box_run vorlanix.mp3 Error windowed
  grep -q -F "BASS can't music load file." err.txt || vx_fail "no message on stderr"
  vx_expect_stdout "$VX_BANNER$VX_WINDOW_LINES"
}

boxes_scenario() {
  cp vorlanix.mp3 kept.mp3
  echo "-- no soundtrack"
  box_run vorlanix.mp3 Error
  vx_expect_stdout "$VX_BANNER$VX_WINDOW_LINES"
  echo "-- no archive"
  cp kept.mp3 vorlanix.mp3
  box_run vorlanix.yip 'Error ...'
  vx_contains $'zfs: opening dat file\r\n' || vx_fail "no archive line"
}

# The dialog's choice made in the environment, which Wine hands on to the program: no dialog,
# the show in a 640x480 window, the console as after "Start". A refused mode ends the run
# before anything is written.
options_scenario() {
  export VORLANIX_MODE=1280x720 # the scenario runs in a subshell of its own
  start "$exe"
  finished 2 "$slow"
  [ ! -s out.bin ] || vx_fail "something on the console for a refused mode"
  grep -q -F "VORLANIX_MODE=1280x720: " err.txt || vx_fail "the refused mode is not named"
  rm -f out.bin
  export VORLANIX_MODE=640x480 VORLANIX_FULLSCREEN=0
  start "$exe"
  vx_wait_output $'timer: init timer\r\n' "$slow"
  demo=$(vx_wait_window "$VX_DEMO" "$slow") || exit 1
  [ -z "$(vx_window_id "$VX_DIALOG")" ] || vx_fail "the setup dialog is there"
  [ "$(vx_size "$demo")" = 640x480 ] || vx_fail "client area is $(vx_size "$demo"), expected 640x480"
  xdotool key --window "$demo" Escape
  finished 1
  vx_expect_stdout "$VX_BANNER$VX_WINDOW_LINES$VX_START_LINES"
}

# The whole show in debug mode, space pressed twice on the way: every line of the start-up,
# the loaders' lines, two debug blocks whose position advances, the benchmark line, code 1.
full_run_scenario() {
  local screen=windowed
  [ "$kind" = xorg ] && screen=fullscreen
  start "$exe" -debug
  start_demo "$screen"
  vx_two_reports "$demo" 60
  [ -n "${VX_WINE_SCREENSHOT:-}" ] && cp now.png "${VX_WINE_SCREENSHOT%.png}-show.png"
  finished 1 600
  expect_mode "$VX_XORG_DESKTOP" "after the show"
  local LC_ALL=C line
  line=$(vx_benchmark_line) || exit 1
  echo "$line"
  local head=$VX_BANNER$VX_WINDOW_LINES$'zfs: opening dat file\r\npress space to get current information\r\n\r\n'
  head -c ${#head} out.bin > head.bin
  printf '%s' "$head" | cmp -s - head.bin || vx_fail "the start-up lines differ"
  # The loaders' lines (the same shared code as on Linux, whose end-to-end run checks them
  # name by name): each one a scene or texture line, the loading scene first.
  local loaders
  loaders=$(tail -c +$((${#head} + 1)) out.bin | sed -n '/^kvo: init opengl/q;p')
  [[ "$loaders" == $'[\xfe]KVO: load scene:loading.kvo\r'* ]] || vx_fail "the loading scene is not first"
  local count bad
  count=$(printf '%s\n' "$loaders" | grep -c .)
  bad=$(printf '%s\n' "$loaders" | grep -v -c $'^\\[\xfe\\]KVO: load \\(scene:\\|texture :\\)[^ ]*\r$')
  [ "$count" -gt 40 ] && [ "$bad" -eq 0 ] || vx_fail "$count loader lines, $bad not as expected"
  vx_contains $'\r\nkvo: init opengl\r\nbass: init bass\r\ntimer: init timer\r\n\r\n[\xfe]debuginfo\r\n' ||
    vx_fail "no debug block right after the start-up lines"
  local blocks positions first second
  blocks=$(grep -a -c $'^\\[\xfe\\]debuginfo\r$' out.bin)
  [ "$blocks" -eq 2 ] || vx_fail "$blocks debug blocks, expected 2"
  positions=$(grep -a -o 'Bass Position     :[0-9]*' out.bin | sed 's/.*://' | tr '\n' ' ')
  echo "positions $positions"
  read -r first second <<< "$positions"
  [ "$second" -gt "$first" ] || vx_fail "the position did not advance"
}

# The server Wine plays into killed during the show (as a headset unplugged is lost to the
# engine): the engine's failure is said on stderr, the position runs on by the clock past the
# second the engine held when the server went (debug reports until one is 2 s past the first
# after the loss) and the show reaches its benchmark line.
report_position() { grep -a -o 'Bass Position     :[0-9]*' out.bin | sed -n "${1}s/.*://p"; }
# Whether the latest report shows a position past $1; if not, and it is complete, asks for the
# next one (space).
asked=0
position_past() {
  local count
  count=$(grep -a -c 'Texture size      :' out.bin)
  if [ "$count" -gt 0 ]; then
    vx_report_written "$count" || return 1
    [ "$(report_position "$count")" -gt "$1" ] && return 0
  fi
  [ "$count" -ge "$asked" ] || return 1
  xdotool key --window "$demo" space
  asked=$((count + 1))
  return 1
}
lost_server_scenario() {
  start "$exe" -debug
  start_demo windowed
  kill -9 "$vx_pulse_pid"
  vx_wait 60 "the loss said on stderr" grep -q "the sound device stopped" err.txt
  vx_wait 60 "a report after the loss" position_past -1
  local first
  first=$(report_position 1)
  vx_wait 60 "the position 2 s past $first" position_past $((first + 2 * 176400))
  echo "positions after the loss: $(report_position '1,$' | tr '\n' ' ')"
  finished 1 600
  vx_benchmark_line
}

# The server stopped (SIGSTOP) while the dialog waits, then Start: the sound's open gives up
# on it. SIGINT to the process group while it waits ends the run with code 1 before the
# archive is opened; in a second run the archive line comes (the show going on without sound)
# and SIGINT while the show loads ends the run there.
stalled_server_scenario() {
  local dialog way
  for way in opening loading; do
    echo "-- SIGINT while the sound is $way"
    rm -f out.bin err.txt
    start "$exe"
    dialog=$(vx_wait_window "$VX_DIALOG" "$slow") || exit 1
    kill -STOP "$vx_pulse_pid"
    vx_click_control "$dialog" start
    vx_wait_output $'loading please wait\r\n' "$slow"
    if [ "$way" = loading ]; then
      local began=$EPOCHREALTIME
      vx_wait_output $'zfs: opening dat file\r\n' 60
      echo "the archive line $(since "$began") s after the window's lines"
    fi
    local sent=$EPOCHREALTIME
    vx_signal INT
    finished 1 30
    echo "ended $(since "$sent") s after SIGINT"
    ! vx_contains $'timer: init timer\r\n' || vx_fail "the show started after SIGINT"
  done
}

# Without the soundtrack the music's box comes up; SIGINT to the process group while it waits
# ends the run with code 1, as on Linux.
sigint_box_scenario() {
  rm -f vorlanix.mp3
  start "$exe"
  vx_dialog_start windowed
  vx_wait_window Error "$slow" > /dev/null || exit 1
  local sent=$EPOCHREALTIME
  vx_signal INT
  finished 1 30
  echo "ended $(since "$sent") s after SIGINT"
  vx_expect_stdout "$VX_BANNER$VX_WINDOW_LINES"
}

# The soundtrack decoded by the system's codec starts at the same sample as the Linux
# decoder's and is as long; the position on a real audio server runs smoothly, never back.
music_scenario() {
  local probe=$windows/win64/bin/vx_music_probe.exe
  wine "$probe" --dump win.pcm > /dev/null 2>&1 || vx_fail "the soundtrack does not decode"
  "$linux/bin/vx_pcm_compare" vorlanix.mp3 win.pcm || vx_fail "the decodes differ"
  # One channel at 22050 Hz comes out as 44100 Hz stereo of the same length, both sides equal.
  mkdir mono
  lame --quiet --decode vorlanix.mp3 mono/full.wav &&
    lame --quiet -m m --resample 22.05 -b 64 mono/full.wav mono/vorlanix.mp3 ||
    vx_fail "lame could not make a mono soundtrack"
  (cd mono && wine "$probe" --dump mono.pcm > /dev/null 2>&1) ||
    vx_fail "the mono soundtrack does not decode"
  [ "$(stat -c %s mono/mono.pcm)" -eq "$(stat -c %s win.pcm)" ] ||
    vx_fail "the mono decode's length differs"
  cmp -s <(od -An -v -w4 -t x2 mono/mono.pcm | awk '$1 != $2') /dev/null ||
    vx_fail "the mono decode's sides differ"
  rm -rf win.pcm mono
  vx_pulse_start "$PWD/pulse" || vx_fail "no PulseAudio"
  wine "$probe" --seconds 10 2> err.txt | tail -3 || vx_fail "the position went wrong"
  vx_pulse_stop
}

for scenario in "$@"; do
  arch=${scenario%%_*}
  name=${scenario#*_}
  case "$arch" in win64 | win32) ;; *) arch=win64 name=$scenario ;; esac
  exe=$windows/$arch/bin/vorlanix.exe
  # Loading under an emulator (32-bit Wine where the kernel runs no 32-bit programs) takes
  # minutes.
  slow=300
  [ "$arch" = win32 ] && slow=900
  declare -F "${name}_scenario" > /dev/null || { echo "unknown scenario $scenario" >&2; exit 2; }
  echo "== $scenario ($kind)"
  dir=$vx_work/$scenario
  mkdir -p "$dir" && cp "$linux/data/vorlanix.yip" "$linux/data/vorlanix.mp3" "$dir/"
  began=$SECONDS
  if (cd "$dir" && vx_case=$scenario && trap fail_scenario EXIT && "${name}_scenario"); then
    echo "PASS ($scenario, $((SECONDS - began)) s)"
  else
    echo "FAIL ($scenario, $((SECONDS - began)) s)" >&2
    failures+=("$scenario")
  fi
done

[ ${#failures[@]} -eq 0 ] || { echo "Wine scenarios failed: ${failures[*]}" >&2; exit 1; }
echo "== all Wine scenarios passed ($kind): $*"
