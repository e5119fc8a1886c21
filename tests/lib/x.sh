# Private X servers for the tests. Each server picks its own display number and reports it
# once it accepts clients (-displayfd): no number is guessed beforehand, so servers started side
# by side never race for one. Source this file (tests/lib/vx.sh does), then:
#
#   vx_x_start xvfb|xorg DIR   starts one with DIR (made if missing) for its config and logs and
#                              exports DISPLAY; fails naming what did not happen within 20 s.
#                              xvfb: a plain 1024x768 screen whose mode cannot change.
#                              xorg: the dummy video driver, a screen whose display mode can be
#                              switched (xrandr lists and sets the modes), desktop mode
#                              $VX_XORG_DESKTOP, GL through Mesa's llvmpipe.
#   vx_xorg_mode               prints the screen's current mode, e.g. 1024x768
#   vx_x_stop                  stops the server and waits for it (also safe when none started)
#
# The Xorg monitor offers 1024x768 (the desktop), 800x600 and 640x480; the dummy driver adds a
# few modes of its own, but none smaller than 640 pixels across. Xorg runs as root (the test
# machines run as root) and reads no input devices.
#
# Both run with -noreset. Without it a server resets when its last client leaves and closes
# every connection it accepted meanwhile: a test's xdotool ending just as the demo connects
# makes the demo's own connection fail ("Failed: CreateDialog()." with the display up).

vx_x_pid=
VX_XORG_DESKTOP=1024x768

vx_xorg_config() {
  # The modelines are those of the VESA coordinated video timings at 60 Hz.
  cat << 'EOF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "AutoBindGPU" "false"
EndSection
Section "Device"
  Identifier "vx-device"
  Driver "dummy"
  VideoRam 32768
EndSection
Section "Monitor"
  Identifier "vx-monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1024x768" 63.50 1024 1072 1176 1328 768 771 775 798 -hsync +vsync
  Modeline "800x600" 38.25 800 832 912 1024 600 603 607 624 -hsync +vsync
  Modeline "640x480" 23.75 640 664 720 800 480 483 487 500 -hsync +vsync
EndSection
Section "Screen"
  Identifier "vx-screen"
  Device "vx-device"
  Monitor "vx-monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768" "800x600" "640x480"
  EndSubSection
EndSection
EOF
}

vx_x_start() {
  local kind=$1 dir=$2 number _
  mkdir -p "$dir" || return 1
  : > "$dir/display"
  case "$kind" in
    xvfb)
      Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$dir/display" \
        > "$dir/x.log" 2>&1 &
      ;;
    xorg)
      mkdir -p "$dir/conf.d" && vx_xorg_config > "$dir/xorg.conf" || return 1
      Xorg -displayfd 3 -config "$dir/xorg.conf" -configdir "$dir/conf.d" -noreset \
        -nolisten tcp -logfile "$dir/xorg.log" 3> "$dir/display" > "$dir/x.log" 2>&1 &
      ;;
    *) echo "vx_x_start: no X server kind '$kind'" >&2; return 1 ;;
  esac
  vx_x_pid=$!
  # The server writes its number once it accepts connections.
  for _ in $(seq 400); do
    number=$(sed -n '1s/^\([0-9][0-9]*\)$/\1/p' "$dir/display")
    if [ -n "$number" ]; then
      export DISPLAY=":$number"
      return 0
    fi
    kill -0 "$vx_x_pid" 2> /dev/null || break
    sleep 0.05
  done
  echo "the $kind server did not report a display within 20 s; its output and log:" >&2
  cat "$dir/x.log" "$dir/xorg.log" >&2 2> /dev/null
  vx_x_stop
  return 1
}

vx_xorg_mode() {
  xrandr 2> /dev/null | sed -n 's/^Screen 0:.* current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'
}

vx_x_stop() {
  if [ -n "$vx_x_pid" ]; then
    kill "$vx_x_pid" 2> /dev/null
    wait "$vx_x_pid" 2> /dev/null
    vx_x_pid=
  fi
  return 0
}

# The refresh rate of the screen's current mode in Hz as xrandr shows it, e.g. 59.92.
vx_xorg_rate() {
  xrandr 2> /dev/null | sed -n 's/.* \([0-9]*\.[0-9]*\)\*.*/\1/p' | head -1
}
