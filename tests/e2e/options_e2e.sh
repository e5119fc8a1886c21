#!/usr/bin/env bash
# The viewer's options (VORLANIX_MODE, VORLANIX_FULLSCREEN, VORLANIX_VSYNC) against the real
# program: refused values end the run with exit code 2 before anything is opened; a mode given
# beforehand runs without the dialog, as after its "Start", on a private Xorg whose display mode
# the demo switches and gives back; with the swap waiting for the refresh the show draws no
# faster than the screen's refresh rate.
# Usage: options_e2e.sh <scenario> <vorlanix> <data folder>
set -uo pipefail
source "$(dirname "$0")/../lib/vx.sh"

scenario=$1
program=$2
data=$3
vx_case=$scenario

export SDL_AUDIODRIVER=dummy
unset VORLANIX_MODE VORLANIX_FULLSCREEN VORLANIX_VSYNC
vx_init
cd "$vx_work" || exit 1

link_data() {
  [ -f "$data/vorlanix.yip" ] && [ -f "$data/vorlanix.mp3" ] || vx_fail "no data set in '$data'"
  ln -sf "$data/vorlanix.yip" "$data/vorlanix.mp3" . || vx_fail "cannot link the data set"
}

xorg_mode_is() { [ "$(vx_xorg_mode)" = "$1" ]; }
expect_mode() { vx_wait 20 "screen mode $1 ($2)" xorg_mode_is "$1"; }

case "$scenario" in
  options_refused)
    # No display at all: a refused value ends the run before the dialog would fail on it, with
    # nothing on the console and the reason on stderr.
    while read -r variable value named; do
      echo "-- $variable=$value"
      env DISPLAY= "$variable=$value" "$program" > out.bin 2> err.txt
      code=$?
      [ "$code" -eq 2 ] || vx_fail "$variable=$value: exit code $code, expected 2"
      [ ! -s out.bin ] || vx_fail "$variable=$value: something on the console"
      grep -q -F "$variable=$value: " err.txt || vx_fail "$variable=$value: not named on stderr"
      if [ "$named" = modes ]; then
        for mode in 320x240x16 400x300x16 512x384x16 640x480x16 800x600x16 1024x768x16 \
                    320x240x32 400x300x32 512x384x32 640x480x32 800x600x32 1024x768x32; do
          grep -q -F "$mode" err.txt || vx_fail "$variable=$value: the mode $mode is not named"
        done
      fi
    done << 'CASES'
VORLANIX_MODE 1280x720 modes
VORLANIX_MODE 640x480x24 modes
VORLANIX_MODE 640 modes
VORLANIX_FULLSCREEN yes -
VORLANIX_FULLSCREEN 2 -
VORLANIX_VSYNC on -
CASES
    # -debug and the variables together: the command line is not looked at before them.
    env DISPLAY= VORLANIX_MODE=800x601 "$program" -debug > out.bin 2> err.txt
    code=$?
    [ "$code" -eq 2 ] || vx_fail "with -debug: exit code $code, expected 2"
    ;;
  xorg_options_mode)
    # A window of 800x600 and then full screen at 640x480, both without the dialog: the show's
    # start-up lines as after "Start", the screen's mode switched only for full screen, and
    # the desktop's mode back after Esc.
    vx_x_start xorg "$vx_work/x" || exit 1
    link_data
    for case in "800x600 0 800x600 $VX_XORG_DESKTOP" "640x480 1 640x480+0+0 640x480"; do
      read -r mode fullscreen geometry during <<< "$case"
      echo "-- VORLANIX_MODE=$mode VORLANIX_FULLSCREEN=$fullscreen"
      rm -f out.bin
      vx_start env VORLANIX_MODE="$mode" VORLANIX_FULLSCREEN="$fullscreen" "$program"
      # Nobody clicks: the show can only begin because the dialog was skipped.
      vx_wait_output "$VX_START_LINES"
      demo=$(vx_wait_window "$VX_DEMO") || exit 1
      if [ "$fullscreen" = 1 ]; then
        [ "$(vx_geometry "$demo")" = "$geometry" ] || vx_fail "window is $(vx_geometry "$demo")"
      else
        [ "$(vx_size "$demo")" = "$geometry" ] || vx_fail "window is $(vx_size "$demo")"
      fi
      [ -z "$(vx_window_id "$VX_DIALOG")" ] || vx_fail "the setup dialog is there"
      expect_mode "$during" "during the show"
      xdotool key --window "$demo" Escape
      vx_expect_exit 1
      vx_expect_stdout "$VX_BANNER$VX_WINDOW_LINES$VX_START_LINES"
      expect_mode "$VX_XORG_DESKTOP" "after Esc"
    done
    ;;
  xorg_options_vsync)
    # A small window (which a machine draws fastest) on the desktop's mode (about 60 Hz), the
    # swap waiting for the refresh: between the first and the last debug report the show draws
    # at most one frame per refresh. Only the upper bound is checked: a slow machine draws fewer.
    vx_x_start xorg "$vx_work/x" || exit 1
    link_data
    vx_start env VORLANIX_MODE=320x240 VORLANIX_FULLSCREEN=0 VORLANIX_VSYNC=1 "$program" -debug
    vx_wait_output $'timer: init timer\r\n'
    demo=$(vx_wait_window "$VX_DEMO") || exit 1
    rate=$(vx_xorg_rate)
    [ -n "$rate" ] || vx_fail "no refresh rate for the screen's mode"
    # Reports (space) until the show's own clock has run 3 s past the first one.
    report_values() { grep -a -o "$1 *:[0-9.]*" out.bin | sed 's/.*://' | sed -n "$2p"; }
    hundredths() { local t; t=$(report_values 'Running time' "$1"); t=${t%??}; echo $((10#${t/./})); }
    xdotool key --window "$demo" space
    vx_wait 30 "report 1 written" vx_report_written 1
    reports=1
    while [ $(($(hundredths $reports) - $(hundredths 1))) -lt 300 ]; do
      reports=$((reports + 1))
      xdotool key --window "$demo" space
      vx_wait 30 "report $reports written" vx_report_written $reports
    done
    xdotool key --window "$demo" Escape
    vx_expect_exit 1
    drawn=$(($(report_values 'Rendered frames' $reports) - $(report_values 'Rendered frames' 1)))
    elapsed=$(($(hundredths $reports) - $(hundredths 1)))
    echo "refresh $rate Hz: $drawn frames in $elapsed hundredths of a second"
    # The program's clock counts whole milliseconds and SDL gives the rate in whole Hz (60 for
    # 59.92): 2 % and one frame more allow for that; a show that does not wait draws several
    # times as many here.
    awk -v n="$drawn" -v t="$elapsed" -v r="$rate" 'BEGIN { exit !(n <= r * t / 100 * 1.02 + 1) }' ||
      vx_fail "$drawn frames in $elapsed hundredths of a second: faster than $rate Hz"
    ;;
  *)
    vx_fail "unknown scenario"
    ;;
esac
echo "PASS ($scenario)"
