# A private PipeWire server for one run: PipeWire, WirePlumber (its session manager, which
# links streams to sinks) and PipeWire's PulseAudio server, with a null sink at 44100 Hz, and
# a private D-Bus session bus, which WirePlumber cannot do without. Source this file, then:
#
#   vx_pipewire_start DIR   starts them with DIR (made if missing) as their runtime folder;
#                           exports PIPEWIRE_RUNTIME_DIR (where PipeWire clients find the
#                           server), PULSE_SERVER, VX_PULSE_SINK and VX_PULSE_MONITOR (as
#                           tests/lib/pulse.sh does); fails naming what did not happen
#                           within 20 s
#   vx_pipewire_stop        stops them and waits for them (also safe when they never started)

vx_pipewire_pids=()

vx_pipewire_start() {
  local dir=$1 _
  mkdir -p "$dir/config/pipewire/pipewire.conf.d" && chmod 700 "$dir" || return 1
  # The null sink is part of the server's own configuration, there from its start: loading it
  # afterwards through the PulseAudio server raced with that server's start-up ("Failure: Not
  # supported" when asked the moment it first answered).
  cat > "$dir/config/pipewire/pipewire.conf.d/vx-null-sink.conf" << 'EOF'
context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = vx_null
             node.description = "vorlanix test sink" media.class = Audio/Sink
             audio.position = [ FL FR ] audio.rate = 44100 object.linger = true
             monitor.channel-volumes = true } }
]
EOF
  # WirePlumber without its Bluetooth monitor: there is no Bluetooth here, and the monitor's
  # watch on logind's seats fails where /run/systemd/seats is missing (a machine or container
  # without systemd), which ends WirePlumber at once: no session manager, no default sink, no
  # stream linked to a sink.
  mkdir -p "$dir/config/wireplumber/bluetooth.lua.d" || return 1
  echo '-- no Bluetooth monitor in the tests' > "$dir/config/wireplumber/bluetooth.lua.d/90-enable-all.lua"
  # Everything of the servers' lives in DIR; nothing of the user's is read or written.
  local env=(env -u PIPEWIRE_RUNTIME_DIR -u PULSE_SERVER -u DISPLAY HOME="$dir"
             XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
             DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus")
  "${env[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus" \
    > "$dir/dbus.log" 2>&1 &
  vx_pipewire_pids+=($!)
  "${env[@]}" pipewire > "$dir/pipewire.log" 2>&1 &
  vx_pipewire_pids+=($!)
  local what="PipeWire's socket and the bus"
  for _ in $(seq 400); do
    [ -S "$dir/pipewire-0" ] && [ -S "$dir/bus" ] && what= && break
    sleep 0.05
  done
  if [ -z "$what" ]; then
    "${env[@]}" wireplumber > "$dir/wireplumber.log" 2>&1 &
    vx_pipewire_pids+=($!)
    "${env[@]}" pipewire-pulse > "$dir/pipewire-pulse.log" 2>&1 &
    vx_pipewire_pids+=($!)
    export PIPEWIRE_RUNTIME_DIR=$dir
    export PULSE_SERVER="unix:$dir/pulse/native"
    export VX_PULSE_SINK=vx_null
    export VX_PULSE_MONITOR=vx_null.monitor
    # Ready when the PulseAudio server answers and WirePlumber has made the sink the default.
    what="the sink $VX_PULSE_SINK as the default"
    for _ in $(seq 400); do
      if pactl info 2> /dev/null | grep -qx "Default Sink: $VX_PULSE_SINK"; then
        return 0
      fi
      sleep 0.05
    done
  fi
  echo "PipeWire did not start: no $what within 20 s; its logs:" >&2
  tail -n 20 "$dir"/*.log >&2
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
