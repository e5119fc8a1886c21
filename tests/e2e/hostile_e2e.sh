#!/usr/bin/env bash
# The real program against a hostile folder, on a private Xorg: a soundtrack or an archive that
# is no regular file (a pipe nobody writes into, the endless /dev/zero), an archive that is text
# or a folder. Each run must reach its failure box instead of waiting for good, say on stderr
# what is wrong with which file, give the desktop its mode back before the box, and end on an
# ending signal (or kill -9) while the box is shown, leaving no process and no window of its
# own behind.
# Usage: hostile_e2e.sh <vorlanix>
set -uo pipefail
program=$1
servers=$(cd "$(dirname "$0")/../servers" && pwd)

export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
pid=
session=
source "$servers/xorg.sh"
# The live processes of the run's session (one that has ended but is not reaped yet is gone).
alive_in_session() {
  ps -o pid=,stat= -s "$session" 2> /dev/null | awk '$2 !~ /^Z/ {print $1}'
}
# Whatever of a run is left (after a failure) goes by its session, which the run started.
end_session() {
  [ -n "$session" ] || return 0
  local left
  left=$(alive_in_session)
  [ -n "$left" ] && kill -9 $left 2> /dev/null
  session=
}
cleanup() {
  end_session
  vx_xorg_stop
  rm -rf "$work"
}
trap cleanup EXIT
vx_xorg_start "$work/xorg" || exit 1

fail() {
  echo "FAIL ($case_name): $*" >&2
  echo "--- stderr:" >&2
  cat "$work/run/err.txt" >&2 2> /dev/null
  exit 1
}

# A job started with & ignores SIGINT, which the program would keep ignoring: env gives it the
# default handling back. setsid makes the run a session of its own, so that every process of
# it (a box process forked from it included) can be found afterwards.
start() {
  (cd "$work/run" && exec setsid env --default-signal=INT "$program" > out.bin 2> err.txt) &
  pid=$!
  session=$pid
}

window_id() {
  xwininfo -root -tree 2> /dev/null | grep -F "\"$1\": " | awk '{print $1}' | head -1
}

# Waits until a window of this name is mapped and prints its id.
wait_window() {
  local id
  for _ in $(seq 600); do
    id=$(window_id "$1")
    if [ -n "$id" ] && xwininfo -id "$id" 2> /dev/null | grep -q IsViewable; then
      echo "$id"
      return 0
    fi
    kill -0 "$pid" 2> /dev/null || fail "the program ended while waiting for window '$1'"
    sleep 0.1
  done
  fail "no window '$1' within 60 s"
}

click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# The dialog's Start button, at the centre of its place in the dialog.
press_start() {
  local dialog
  dialog=$(wait_window '  vorlanix:54 setup.') || exit 1
  # Clicks reach a window only once it is drawn: until the dialog is gone, click again.
  for _ in $(seq 50); do
    click "$dialog" 85 72
    for _ in $(seq 10); do
      [ -z "$(window_id '  vorlanix:54 setup.')" ] && return 0
      sleep 0.1
    done
  done
  fail "the dialog did not take the click on Start"
}

make_mp3() {
  head -c $((176400 * 2)) /dev/zero > silence.raw
  lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s silence.raw vorlanix.mp3 \
    2> /dev/null || fail "lame could not make the soundtrack"
  rm -f silence.raw
}

# case | the folder's odd file | the box's caption | the line on stderr | the signal
while IFS='|' read -r case_name setup caption message signal; do
  rm -rf "$work/run" && mkdir "$work/run" && cd "$work/run" || fail "no run folder"
  [[ "$case_name" == yip_* ]] && make_mp3
  eval "$setup" || fail "cannot set up: $setup"
  start
  press_start # full screen at 640x480, the dialog's first choice
  box=$(wait_window "$caption") || exit 1
  mode=$(vx_xorg_mode)
  [ "$mode" = "$VX_XORG_DESKTOP" ] || fail "the screen is at $mode behind the box"
  grep -qxF -- "$message" err.txt || fail "no line '$message' on stderr"
  began=$(date +%s%N)
  kill -s "$signal" "$pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2> /dev/null && fail "SIG$signal did not end the run within 5 s"
  wait "$pid"
  code=$?
  ended=$(( ($(date +%s%N) - began) / 1000000 ))
  if [ "$signal" = KILL ]; then
    [ "$code" -eq 137 ] || fail "exit status $code after kill -9"
  else
    [ "$code" -eq 1 ] || fail "exit code $code after SIG$signal, expected 1"
  fi
  # What the run leaves: its processes (a box process would stay in its session) and windows.
  for _ in $(seq 50); do
    [ -z "$(alive_in_session)" ] && [ -z "$(window_id "$caption")" ] &&
      [ -z "$(window_id 'qwill!tarnhouse')" ] && break
    sleep 0.1
  done
  [ -z "$(alive_in_session)" ] || fail "processes left after SIG$signal: $(alive_in_session)"
  [ -z "$(window_id "$caption")" ] || fail "the box is still shown after SIG$signal"
  [ -z "$(window_id 'qwill!tarnhouse')" ] || fail "the demo window is left after SIG$signal"
  session=
  echo "$case_name: the box came, SIG$signal ended the run in $ended ms, nothing left"
done << 'TABLE'
mp3_pipe|mkfifo vorlanix.mp3|Error|BASS can't music load file.|TERM
mp3_zero|ln -s /dev/zero vorlanix.mp3|Error|BASS can't music load file.|KILL
yip_pipe|mkfifo vorlanix.yip|Error ...|vorlanix.yip: cannot open (Not a regular file)|HUP
yip_zero|ln -s /dev/zero vorlanix.yip|Error ...|vorlanix.yip: cannot open (Not a regular file)|INT
yip_text|echo 'no archive' > vorlanix.yip|Error ...|vorlanix.yip: not a ZIP archive (Missing or invalid local file header in ZIP file)|TERM
yip_folder|mkdir vorlanix.yip|Error ...|vorlanix.yip: cannot open (Access denied (file was opened Read Only))|KILL
TABLE
