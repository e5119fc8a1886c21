# A private PulseAudio server for one test: a null sink at 44100 Hz, reached through its own
# socket, without D-Bus. Source this file, then:
#
#   vx_pulse_start DIR   starts it with DIR (made if missing) as its runtime folder; exports
#                        PULSE_SERVER, VX_PULSE_SINK (the sink's name) and VX_PULSE_MONITOR
#                        (the source to record with parec); fails if it does not answer in 10 s
#   vx_pulse_stop        stops it and waits for it (also safe when it never started)
#
# Every test starts its own server, so tests can run side by side. The server runs as root
# (the test machines run as root); its warning about that is expected and lands in DIR/log.

vx_pulse_pid=

vx_pulse_start() {
  local dir=$1
  mkdir -p "$dir" && chmod 700 "$dir" || return 1
  export PULSE_SERVER="unix:$dir/pulse.sock"
  export VX_PULSE_SINK=vx_null
  export VX_PULSE_MONITOR=vx_null.monitor
  # HOME and XDG_RUNTIME_DIR point into DIR so that nothing of the user's is read or written.
  HOME=$dir XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir pulseaudio -n --daemonize=no \
    --exit-idle-time=-1 --use-pid-file=no --disallow-exit=yes \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse.sock" \
    -L "module-null-sink sink_name=$VX_PULSE_SINK rate=44100" > "$dir/log" 2>&1 &
  vx_pulse_pid=$!
  local _
  for _ in $(seq 100); do
    if pactl info > /dev/null 2>&1; then
      pactl set-default-sink "$VX_PULSE_SINK" > /dev/null 2>&1
      return 0
    fi
    kill -0 "$vx_pulse_pid" 2> /dev/null || break
    sleep 0.1
  done
  echo "PulseAudio did not start; its log:" >&2
  cat "$dir/log" >&2
  vx_pulse_stop
  return 1
}

vx_pulse_stop() {
  if [ -n "$vx_pulse_pid" ]; then
    kill "$vx_pulse_pid" 2> /dev/null
    # A server a test stopped acts on the signal once continued.
    kill -CONT "$vx_pulse_pid" 2> /dev/null
    wait "$vx_pulse_pid" 2> /dev/null
    vx_pulse_pid=
  fi
  return 0
}
