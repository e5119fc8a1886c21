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
source "$(dirname "$0")/../lib/vx.sh"

export SDL_AUDIODRIVER=dummy
vx_init
vx_x_start xorg "$vx_work/x" || exit 1

# case | the folder's odd file | the box's caption | the line on stderr | the signal
while IFS='|' read -r case_name setup caption message signal; do
  vx_case=$case_name
  rm -rf "$vx_work/run" && mkdir "$vx_work/run" && cd "$vx_work/run" || vx_fail "no run folder"
  [[ "$case_name" == yip_* ]] && vx_make_mp3 2
  eval "$setup" || vx_fail "cannot set up: $setup"
  vx_start "$program"
  vx_dialog_start # full screen at 640x480, the dialog's first choice
  box=$(vx_wait_window "$caption") || exit 1
  mode=$(vx_xorg_mode)
  [ "$mode" = "$VX_XORG_DESKTOP" ] || vx_fail "the screen is at $mode behind the box"
  grep -qxF -- "$message" err.txt || vx_fail "no line '$message' on stderr"
  began=$(date +%s%N)
  pid=$vx_pid
  kill -s "$signal" "$pid"
  vx_wait 5 "the end of the run after SIG$signal" eval "! kill -0 $pid 2> /dev/null"
  wait "$pid"
  code=$?
  ended=$(( ($(date +%s%N) - began) / 1000000 ))
  if [ "$signal" = KILL ]; then
    [ "$code" -eq 137 ] || vx_fail "exit status $code after kill -9"
  else
    [ "$code" -eq 1 ] || vx_fail "exit code $code after SIG$signal, expected 1"
  fi
  # What the run leaves: its processes (a box process would stay in its session) and windows.
  nothing_left() {
    [ -z "$(vx_session_left)" ] && vx_window_gone "$caption" && vx_window_gone "$VX_DEMO"
  }
  saved=$vx_pid
  vx_pid=
  vx_wait 5 "nothing of the run left after SIG$signal" eval "vx_pid=$saved nothing_left"
  vx_pid=$saved
  vx_end_session
  echo "$case_name: the box came, SIG$signal ended the run in $ended ms, nothing left"
done << 'TABLE'
mp3_pipe|mkfifo vorlanix.mp3|Error|BASS can't music load file.|TERM
mp3_zero|ln -s /dev/zero vorlanix.mp3|Error|BASS can't music load file.|KILL
yip_pipe|mkfifo vorlanix.yip|Error ...|vorlanix.yip: cannot open (Not a regular file)|HUP
yip_zero|ln -s /dev/zero vorlanix.yip|Error ...|vorlanix.yip: cannot open (Not a regular file)|INT
yip_text|echo 'no archive' > vorlanix.yip|Error ...|vorlanix.yip: not a ZIP archive (Missing or invalid local file header in ZIP file)|TERM
yip_folder|mkdir vorlanix.yip|Error ...|vorlanix.yip: cannot open (Access denied (file was opened Read Only))|KILL
TABLE
