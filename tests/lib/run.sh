# Running the real program in a test and looking at it: its console bytes and exit code, its
# windows on an X server, clicks on its setup dialog. Source this file (tests/lib/vx.sh does),
# call vx_init once, then use the functions below. Every wait is for something one can see (a
# line written, a window mapped and drawn, a geometry or mode changed, the process gone), with
# a timeout whose failure names what did not happen.
#
# A run writes out.bin (stdout) and err.txt (stderr) in the current folder; vx_pid is the
# program, started as the leader of a session of its own, so that everything it starts can be
# found, signalled (as Ctrl+C in a terminal signals a whole process group) and ended.

vx_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
vx_root=$(cd "$vx_lib/../.." && pwd)

VX_BANNER=$'kvO v2.9\xe1 by wenk/qwill!tarnhouse\r\n\r\nselect a videomode\r\n\r\n'
VX_WINDOW_LINES=$'vorlanix -debug    [debugmode]\r\n\r\nloading please wait\r\n'
VX_START_LINES=$'zfs: opening dat file\r\n\r\nkvo: init opengl\r\nbass: init bass\r\ntimer: init timer\r\n'
VX_DIALOG='  vorlanix:54 setup.'
VX_DEMO='qwill!tarnhouse'

vx_case=test # named in failures
vx_pid=
vx_program= # the command vx_start ran, named when it does not end
vx_awaiting_end= # set while vx_expect_exit waits: the program's end is then no failure
vx_work=
vx_exit_hooks=()

# Makes the run's work folder ($vx_work) and ends everything at exit: the program's session,
# the servers started through this library, then the caller's hooks (vx_at_exit).
vx_init() {
  vx_work=$(mktemp -d) || exit 1
  trap vx_cleanup EXIT
}

vx_at_exit() { vx_exit_hooks+=("$1"); }

vx_cleanup() {
  local hook
  vx_end_session
  for hook in "${vx_exit_hooks[@]}"; do eval "$hook"; done
  declare -F vx_weston_stop > /dev/null && vx_weston_stop
  declare -F vx_x_stop > /dev/null && vx_x_stop
  declare -F vx_pulse_stop > /dev/null && vx_pulse_stop
  declare -F vx_pipewire_stop > /dev/null && vx_pipewire_stop
  [ -n "$vx_work" ] && rm -rf "$vx_work"
  return 0
}

vx_fail() {
  echo "FAIL ($vx_case): $*" >&2
  if [ -f out.bin ]; then
    echo "--- stdout:" >&2
    od -c out.bin | tail -20 >&2
  fi
  if [ -f err.txt ]; then
    echo "--- stderr:" >&2
    grep -v '^ALSA lib' err.txt | tail -40 >&2
  fi
  exit 1
}

# ---- the program ---------------------------------------------------------------------------

# Starts a command (the program, or wine and the program) in a session of its own with SIGINT
# handled by default (a job started with & would ignore it, and the program would keep that).
vx_start() {
  setsid env --default-signal=INT "$@" > out.bin 2> err.txt &
  vx_pid=$!
  vx_program="$*"
}

vx_alive() { [ -n "$vx_pid" ] && kill -0 "$vx_pid" 2> /dev/null; }

# The live processes of the run's session: a zombie not yet reaped is gone.
vx_session_left() {
  [ -n "$vx_pid" ] || return 0
  ps -o pid=,stat= -s "$vx_pid" 2> /dev/null | awk '$2 !~ /^Z/ {print $1}'
}

vx_end_session() {
  [ -n "$vx_pid" ] || return 0
  local left
  left=$(vx_session_left)
  [ -n "$left" ] && kill -9 $left 2> /dev/null
  wait "$vx_pid" 2> /dev/null
  vx_pid=
  return 0
}

# Sends a signal to the run's whole process group, as a terminal's Ctrl+C does.
vx_signal() { kill -s "$1" -- "-$vx_pid"; }

# vx_wait SECONDS WHAT COMMAND...: waits until COMMAND succeeds; fails naming WHAT when the
# time is up, or at once when the program under test ends meanwhile.
vx_wait() {
  local seconds=$1 what=$2 started=$SECONDS
  shift 2
  while :; do
    "$@" && return 0
    if [ -n "$vx_pid" ] && [ -z "$vx_awaiting_end" ] && ! kill -0 "$vx_pid" 2> /dev/null; then
      "$@" && return 0
      vx_fail "the program ended while waiting for $what"
    fi
    [ $((SECONDS - started)) -lt "$seconds" ] || vx_fail "no $what within $seconds s"
    sleep 0.05
  done
}

# Whether the console holds these exact bytes (CR LF and bytes above 0x7F included).
vx_contains() {
  local LC_ALL=C text
  text=$(cat out.bin 2> /dev/null; printf x)
  [[ "$text" == *"$1"* ]]
}

# Loading presents a frame after every step; a busy machine (or Wine under an emulator) can
# take minutes over it.
vx_wait_output() { vx_wait "${2:-300}" "line '${1//$'\r\n'/\\r\\n}'" vx_contains "$1"; }

vx_ended() { ! kill -0 "$vx_pid" 2> /dev/null; }

# Waits for the program's end and checks its exit code. A program that does not end in time
# is named in the failure, and the cleanup at exit ends its whole session.
vx_expect_exit() {
  local code named="pid $vx_pid"
  [ -n "$vx_program" ] && named="$vx_program, $named"
  vx_awaiting_end=1
  vx_wait "${2:-60}" "end of the program ($named)" vx_ended
  vx_awaiting_end=
  wait "$vx_pid"
  code=$?
  [ "$code" -eq "$1" ] || vx_fail "exit code $code, expected $1"
  vx_end_session
}

vx_expect_stdout() {
  printf '%s' "$1" > expected.bin
  cmp -s expected.bin out.bin || {
    echo "--- expected:" >&2
    od -c expected.bin >&2
    vx_fail "console bytes differ"
  }
}

# ---- windows ---------------------------------------------------------------------------------

# The id of the first window with exactly this name (xwininfo reads names stored as
# UTF8_STRING too, which SDL's message boxes use).
vx_window_id() {
  xwininfo -root -tree 2> /dev/null | grep -F "\"$1\": " | awk '{print $1}' | head -1
}

vx_viewable() { xwininfo -id "$1" 2> /dev/null | grep -q IsViewable; }

# A picture of a window (or of the root window) into a file. import asks for a click to choose
# a window when the one named is gone (a box closing meanwhile): the time limit ends that.
vx_shot() { timeout 20 import -window "$1" "$2" 2> /dev/null; }

# Whether the window shows a picture of its own: a window mapped but not drawn yet is one
# colour, its background or what lay beneath it.
vx_drawn() {
  local spread
  spread=$(vx_shot "$1" png:- |
    convert - -format '%[fx:standard_deviation > 0.005]' info: 2> /dev/null)
  [ "$spread" = 1 ]
}

vx_window_ready() {
  vx_found=$(vx_window_id "$1")
  [ -n "$vx_found" ] && vx_viewable "$vx_found" && vx_drawn "$vx_found"
}

# Waits until a window of this name is mapped and drawn (so that clicks and keys land on what
# it shows) and prints its id.
vx_wait_window() {
  vx_wait "${2:-60}" "window '$1' mapped and drawn" vx_window_ready "$1"
  echo "$vx_found"
}

vx_window_gone() { [ -z "$(vx_window_id "$1")" ]; }

# WxH+X+Y of a window on the screen, and its size alone.
vx_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}'
}
vx_size() { local g; g=$(vx_geometry "$1"); echo "${g%%+*}"; }

# The number of top-level windows on screen (the dialog's drop-down list opens one of its own).
vx_viewable_windows() {
  local count=0 id
  for id in $(xwininfo -root -children 2> /dev/null | awk '/^ +0x/ {print $1}'); do
    vx_viewable "$id" && count=$((count + 1))
  done
  echo "$count"
}

vx_click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# ---- the setup dialog ------------------------------------------------------------------------

# Both setup dialogs, FLTK's and Windows', lay their controls out from one template in dialog
# units (the Windows resource script): a control is clicked at its centre, scaled from the
# template's size to the window's.
vx_template=$vx_root/src/platform/win32/setup_dialog.rc

# Prints "x y width height" in dialog units of the control with this id, or of the dialog (id
# "dialog").
vx_template_box() {
  if [ "$1" = dialog ]; then
    sed -n 's/^[0-9]* DIALOG [0-9]*, *[0-9]*, *\([0-9]*\), *\([0-9]*\).*/0 0 \1 \2/p' "$vx_template"
  else
    sed -n "s/^ *[A-Z]*\( \"[^\"]*\",\)* *$1, *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\2 \3 \4 \5/p" \
      "$vx_template"
  fi
}

# vx_click_control DIALOG start|exit|fullscreen|list
vx_click_control() {
  local dialog=$1 id box x y w h dialog_w dialog_h size win_w win_h
  case "$2" in
    start) id=1 ;;
    exit) id=2 ;;
    list) id=1000 ;;
    fullscreen) id=1001 ;;
    *) vx_fail "no dialog control '$2'" ;;
  esac
  box=$(vx_template_box "$id")
  read -r x y w h <<< "$box"
  # The list's height in the template includes the opened list; closed it is one line.
  [ "$id" = 1000 ] && h=13
  read -r _ _ dialog_w dialog_h <<< "$(vx_template_box dialog)"
  [ -n "$x" ] && [ -n "$dialog_w" ] || vx_fail "control $id is not in $vx_template"
  size=$(vx_size "$dialog")
  win_w=${size%x*} win_h=${size#*x}
  vx_click "$dialog" $(((2 * x + w) * win_w / (2 * dialog_w))) $(((2 * y + h) * win_h / (2 * dialog_h)))
}

# Opens the drop-down list (it opens on "640x480 32bit") and moves up $2 entries.
vx_choose_mode() {
  local dialog=$1 before
  before=$(vx_viewable_windows)
  vx_click_control "$dialog" list
  vx_wait 30 "the mode list opened" eval '[ "$(vx_viewable_windows)" -gt '"$before"' ]'
  for _ in $(seq "$2"); do xdotool key Up; done
  xdotool key Return
  vx_wait 30 "the mode list closed" eval '[ "$(vx_viewable_windows)" -le '"$before"' ]'
}

# Waits for the dialog, sets its check box to windowed when asked ("windowed"), presses Start.
vx_dialog_start() {
  local dialog
  dialog=$(vx_wait_window "$VX_DIALOG") || exit 1
  [ "${1:-}" = windowed ] && vx_click_control "$dialog" fullscreen
  vx_click_control "$dialog" start
  vx_wait 60 "the dialog gone after Start" vx_window_gone "$VX_DIALOG"
}

# ---- pictures ----------------------------------------------------------------------------------

# The picture fills WxH at X,Y of the image (from the top-left), black all around it, and each
# of its quarters shows something: a picture drawn smaller, or off-centre, leaves a quarter
# black or lights a strip.
vx_check_picture() {
  local file=$1 w=$2 h=$3 x=$4 y=$5 size all_w all_h strip quarter max
  size=$(identify -format '%w %h' "$file") || vx_fail "no picture $file"
  read -r all_w all_h <<< "$size"
  for strip in "${x}x${all_h}+0+0" "$((all_w - x - w))x${all_h}+$((x + w))+0" \
               "${all_w}x${y}+0+0" "${all_w}x$((all_h - y - h))+0+$((y + h))"; do
    [[ "$strip" == 0x* || "$strip" == *x0+* ]] && continue
    max=$(convert "$file" -crop "$strip" +repage -format '%[fx:maxima]' info:)
    [ "$max" = 0 ] || vx_fail "$file: the strip $strip beside the picture is not black"
  done
  for quarter in "$((w / 2))x$((h / 2))+$x+$y" "$((w / 2))x$((h / 2))+$((x + w / 2))+$y" \
                 "$((w / 2))x$((h / 2))+$x+$((y + h / 2))" \
                 "$((w / 2))x$((h / 2))+$((x + w / 2))+$((y + h / 2))"; do
    max=$(convert "$file" -crop "$quarter" +repage -format '%[fx:maxima > 0.2]' info:)
    [ "$max" = 1 ] || vx_fail "$file: the quarter $quarter of the picture is dark"
  done
}

# Two debug reports (-debug, space) from the show in window $1, the second once the picture has
# moved on, so that the position and the frame count between them can be compared; waits at
# most $2 seconds (default 30) for each step. A report ends with its texture size line.
vx_report_written() {
  [ "$(grep -a -c 'Texture size      :' out.bin)" -ge "$1" ] &&
    tail -c 5 out.bin | cmp -s - <(printf ' Mb\r\n')
}
vx_picture_moved() {
  vx_shot "$1" now.png && [ "$(compare -metric AE first.png now.png null: 2>&1)" != 0 ]
}
vx_two_reports() {
  local seconds=${2:-30}
  xdotool key --window "$1" space
  vx_wait "$seconds" "report 1 written" vx_report_written 1
  vx_shot "$1" first.png
  vx_wait "$seconds" "the picture moving on after report 1" vx_picture_moved "$1"
  xdotool key --window "$1" space
  vx_wait "$seconds" "report 2 written" vx_report_written 2
}

# The benchmark line at the end of a whole show, printed; fails when it is not there.
vx_benchmark_line() {
  local line LC_ALL=C
  line=$(tail -c 80 out.bin | tr -d '\r' | tail -1)
  [[ "$line" =~ ^\ Benchmark\ result\ :\ [0-9]+\.[0-9][0-9]\ qwill!MARK\ \([0-9]+\.[0-9][0-9]\ fps\)$ ]] ||
    vx_fail "no benchmark line"
  echo "$line"
}

# A silent soundtrack of $1 seconds, 16-bit stereo at 44100 Hz, as vorlanix.mp3.
vx_make_mp3() {
  head -c $((176400 * $1)) /dev/zero |
    lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s - vorlanix.mp3 \
      2> /dev/null || vx_fail "lame could not make the soundtrack"
}
