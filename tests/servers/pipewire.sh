# A private PipeWire server for one run: PipeWire, WirePlumber (its session manager, which
# links streams to sinks) and PipeWire's PulseAudio server, with a null sink at 44100 Hz, and
# a private D-Bus session bus, which WirePlumber cannot do without. Source this file, then:
#
#   vx_pipewire_start DIR   starts them with DIR (made if missing) as their runtime folder;
#                           exports PIPEWIRE_RUNTIME_DIR (where PipeWire clients find the
#                           server), PULSE_SERVER, VX_PULSE_SINK and VX_PULSE_MONITOR (as
#                           tests/servers/pulse.sh does); fails if they do not answer in 10 s
#   vx_pipewire_stop        stops them and waits for them (also safe when they never started)

vx_pipewire_pids=()

vx_pipewire_start() {
  local dir=$1
  mkdir -p "$dir" && chmod 700 "$dir" || return 1
  # Everything of the servers' lives in DIR; nothing of the user's is read or written.
  local env=(env -u PIPEWIRE_RUNTIME_DIR -u PULSE_SERVER -u DISPLAY HOME="$dir"
             XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
             DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus")
  "${env[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus" \
    > "$dir/dbus.log" 2>&1 &
  vx_pipewire_pids+=($!)
  "${env[@]}" pipewire > "$dir/pipewire.log" 2>&1 &
  vx_pipewire_pids+=($!)
  local _
  for _ in $(seq 100); do
    [ -S "$dir/pipewire-0" ] && [ -S "$dir/bus" ] && break
    sleep 0.1
  done
  "${env[@]}" wireplumber > "$dir/wireplumber.log" 2>&1 &
  vx_pipewire_pids+=($!)
  "${env[@]}" pipewire-pulse > "$dir/pipewire-pulse.log" 2>&1 &
  vx_pipewire_pids+=($!)
  export PIPEWIRE_RUNTIME_DIR=$dir
  export PULSE_SERVER="unix:$dir/pulse/native"
  export VX_PULSE_SINK=vx_null
  export VX_PULSE_MONITOR=vx_null.monitor
  for _ in $(seq 100); do
    if pactl info > /dev/null 2>&1; then
      if pactl load-module module-null-sink "sink_name=$VX_PULSE_SINK" rate=44100 > /dev/null &&
        pactl set-default-sink "$VX_PULSE_SINK"; then
        # WirePlumber takes the new sink as the default a moment later.
        for _ in $(seq 50); do
          pactl info 2> /dev/null | grep -q "Default Sink: $VX_PULSE_SINK" && return 0
          sleep 0.1
        done
      fi
      break
    fi
    sleep 0.1
  done
  echo "PipeWire did not start; its logs:" >&2
  cat "$dir"/*.log >&2
  vx_pipewire_stop
  return 1
}

vx_pipewire_stop() {
  local i
  # The PulseAudio server and WirePlumber first, PipeWire, then the bus.
  for ((i = ${#vx_pipewire_pids[@]} - 1; i >= 0; i--)); do
    kill "${vx_pipewire_pids[i]}" 2> /dev/null
    wait "${vx_pipewire_pids[i]}" 2> /dev/null
  done
  vx_pipewire_pids=()
  return 0
}
