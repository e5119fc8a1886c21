# A private Xorg server for one test, on the dummy video driver: a screen whose display mode
# can be switched (xrandr lists and sets the modes), GL through Mesa's llvmpipe. Source this
# file, then:
#
#   vx_xorg_start DIR   starts it with DIR (made if missing) for its config and log, on a free
#                       display number picked at random; exports DISPLAY; fails if the server
#                       does not answer in 10 s. The desktop mode is $VX_XORG_DESKTOP.
#   vx_xorg_mode        prints the screen's current mode, e.g. 1024x768
#   vx_xorg_stop        stops the server and waits for it (also safe when it never started)
#
# The monitor offers 1024x768 (the desktop), 800x600 and 640x480; the dummy driver adds a few
# modes of its own, but none smaller than 640 pixels across. Xorg runs as root (the test
# machines run as root) and reads no input devices.

vx_xorg_pid=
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

vx_xorg_start() {
  local dir=$1 number attempt _
  mkdir -p "$dir/conf.d" || return 1
  vx_xorg_config > "$dir/xorg.conf" || return 1
  for attempt in 1 2 3 4 5; do
    number=$((100 + RANDOM % 800))
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    Xorg ":$number" -config "$dir/xorg.conf" -configdir "$dir/conf.d" -noreset -nolisten tcp \
      -logfile "$dir/xorg.log" > "$dir/xorg.out" 2>&1 &
    vx_xorg_pid=$!
    export DISPLAY=":$number"
    for _ in $(seq 100); do
      if xdpyinfo > /dev/null 2>&1; then
        return 0
      fi
      kill -0 "$vx_xorg_pid" 2> /dev/null || break
      sleep 0.1
    done
    # Another server may have taken the number between the check and the start.
    vx_xorg_stop
    grep -q "already active" "$dir/xorg.out" 2> /dev/null && continue
    break
  done
  echo "Xorg did not start; its output and log:" >&2
  cat "$dir/xorg.out" "$dir/xorg.log" >&2 2> /dev/null
  return 1
}

vx_xorg_mode() {
  xrandr 2> /dev/null | sed -n 's/^Screen 0:.* current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'
}

vx_xorg_stop() {
  if [ -n "$vx_xorg_pid" ]; then
    kill "$vx_xorg_pid" 2> /dev/null
    wait "$vx_xorg_pid" 2> /dev/null
    vx_xorg_pid=
  fi
  return 0
}
