# A private Wayland compositor for one test: weston drawing into a window of the X server
# named by DISPLAY (start one with vx_x_start in tests/lib/x.sh), with Xwayland for X11 clients.
# Weston's headless backend has no seat, which SDL and Xwayland do not survive; nested in X
# it has a pointer and a keyboard. Source this file, then:
#
#   vx_weston_start DIR   starts it with DIR/runtime (made, mode 0700) as XDG_RUNTIME_DIR;
#                         exports XDG_RUNTIME_DIR, WAYLAND_DISPLAY and VX_XWAYLAND_DISPLAY (the
#                         X display that X11 clients use) once Xwayland runs with weston's
#                         window manager; fails naming what did not happen within 20 s.
#                         The output is $VX_WESTON_OUTPUT, wider than 4:3 on purpose; the
#                         desktop behind the windows is plain $VX_WESTON_BACKGROUND (no panel),
#                         so that a picture can show where a window lets it through.
#   vx_weston_window NAME prints the geometry WxH+X+Y on the output of the top-level window
#                         titled NAME, from the compositor's scene graph (empty if none)
#   vx_weston_stop        stops it and its clients and waits for it (also safe when it never
#                         started)

vx_weston_pid=
VX_WESTON_OUTPUT=1024x600
VX_WESTON_BACKGROUND=00ff00

vx_weston_start() {
  local dir=$1 _
  [ -n "${DISPLAY:-}" ] || { echo "weston.sh: no X server to draw in (DISPLAY)" >&2; return 1; }
  mkdir -p "$dir/runtime" && chmod 700 "$dir/runtime" || return 1
  export XDG_RUNTIME_DIR=$dir/runtime
  export WAYLAND_DISPLAY=vx-wayland
  printf '[shell]\nbackground-color=0xff%s\npanel-position=none\n' "$VX_WESTON_BACKGROUND" \
    > "$dir/weston.ini"
  vx_weston_reserve_shadowed_displays
  weston --backend=x11-backend.so --use-pixman --xwayland --debug --config="$dir/weston.ini" \
    --socket="$WAYLAND_DISPLAY" --width="${VX_WESTON_OUTPUT%x*}" \
    --height="${VX_WESTON_OUTPUT#*x}" > "$dir/weston.log" 2>&1 &
  vx_weston_pid=$!
  # Weston only listens on the X display at first and starts Xwayland when a client connects;
  # its window manager takes over some time after that. A program whose window is mapped in
  # between is not managed, and never shows. So this connects first and waits until the window
  # manager has announced itself on the root window, as on a desktop that is already up.
  local waiting="a Wayland socket and an X display"
  for _ in $(seq 400); do
    VX_XWAYLAND_DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' \
      "$dir/weston.log" | head -1)
    if [ -n "$VX_XWAYLAND_DISPLAY" ] && [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; then
      waiting="Xwayland with weston's window manager on $VX_XWAYLAND_DISPLAY"
      if DISPLAY=$VX_XWAYLAND_DISPLAY xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null |
        grep -q "window id"; then
        export VX_XWAYLAND_DISPLAY
        return 0
      fi
    fi
    kill -0 "$vx_weston_pid" 2> /dev/null || break
    sleep 0.05
  done
  echo "weston did not start: no $waiting within 20 s; its log:" >&2
  cat "$dir/weston.log" >&2
  vx_weston_stop
  return 1
}

# --debug above lets weston-debug read the scene graph, where each view has a line
#   View 0 (role xdg_toplevel, PID 1, surface ID 3, top-level window 'NAME' of APP, 0x...):
# followed by its place on the output:
#   position: (103, 46) -> (743, 526)
vx_weston_window() {
  timeout 10 weston-debug scene-graph 2> /dev/null | awk -v name="top-level window '$1'" '
    index($0, name) { found = 1; next }
    found && /position:/ {
      gsub(/[(),]/, " "); print ($5 - $2) "x" ($6 - $3) "+" $2 "+" $3; exit }'
}

# Weston gives Xwayland the first display number whose lock file in /tmp it can take, and goes
# on when that number's abstract socket is taken ("failed to bind to @/tmp/.X11-unix/X0"). Its
# clients then reach the server that holds the abstract socket, which lives outside this /tmp:
# another system sharing the machine's network, such as a container beside this one. Lock files
# held by this shell keep weston off those numbers.
vx_weston_locks=()
vx_weston_reserve_shadowed_displays() {
  local n
  for n in $(sed -n 's|.* @/tmp/\.X11-unix/X\([0-9][0-9]*\)$|\1|p' /proc/net/unix | sort -un); do
    [ -e "/tmp/.X$n-lock" ] && continue
    (set -C && printf '%10d\n' $$ > "/tmp/.X$n-lock") 2> /dev/null &&
      vx_weston_locks+=("/tmp/.X$n-lock")
  done
}

vx_weston_stop() {
  if [ ${#vx_weston_locks[@]} -gt 0 ]; then
    rm -f "${vx_weston_locks[@]}"
    vx_weston_locks=()
  fi
  if [ -n "$vx_weston_pid" ]; then
    # Weston ends its clients (shell, keyboard, Xwayland) as it goes; wait for them too.
    local children _
    children=$(pgrep -P "$vx_weston_pid")
    kill "$vx_weston_pid" 2> /dev/null
    wait "$vx_weston_pid" 2> /dev/null
    vx_weston_pid=
    for _ in $(seq 50); do
      [ -z "$children" ] || ! ps -o stat= -p $children 2> /dev/null | grep -qv Z && break
      sleep 0.1
    done
  fi
  return 0
}
