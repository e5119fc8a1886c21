#!/usr/bin/env bash
# Runs the soundtrack's outage tests against a private audio server in a given state.
#   music_outage_test.sh none|pulse|pipewire STATE TEST_BINARY [TEST_ARGUMENTS...]
# STATE is one of
#   running             the server as tests/lib starts it
#   stopped             every process of it stopped (SIGSTOP) before the test
#   no-session-manager  PipeWire without WirePlumber, which links streams to sinks
#   no-sink             PulseAudio with its only sink unloaded
# VX_AUDIO_DRIVER, when set, is the SDL_AUDIODRIVER the test runs with (else none is set).
# The test gets the server's process ids in VX_SERVER_PIDS (the server itself first) and may
# kill or stop them; whatever it leaves stopped is continued before the server is stopped.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/pulse.sh
. "$here/../lib/pulse.sh"
# shellcheck source=../lib/pipewire.sh
. "$here/../lib/pipewire.sh"
server=$1 state=$2 binary=$3
shift 3
dir=$(mktemp -d /tmp/vx_music_outage_test.XXXXXX)
pids=()
finish() {
  # A stopped process acts on no signal but SIGKILL and SIGCONT.
  [ ${#pids[@]} -gt 0 ] && kill -CONT "${pids[@]}" 2> /dev/null
  vx_pulse_stop
  vx_pipewire_stop
  rm -rf "$dir"
}
trap finish EXIT
case $server in
  none)
    # Nothing to find: no socket where PulseAudio's or PipeWire's clients look.
    export PULSE_SERVER="unix:$dir/no-server" PIPEWIRE_RUNTIME_DIR="$dir" XDG_RUNTIME_DIR="$dir"
    ;;
  pulse)
    vx_pulse_start "$dir/server" || exit 1
    pids=("$vx_pulse_pid")
    # No PipeWire server either: what is tested is what PulseAudio does.
    export PIPEWIRE_RUNTIME_DIR="$dir"
    ;;
  pipewire)
    vx_pipewire_start "$dir/server" || exit 1
    # PipeWire, WirePlumber, PipeWire's PulseAudio server: not the bus.
    pids=("${vx_pipewire_pids[@]:1}")
    ;;
  *) echo "unknown server: $server" >&2; exit 1 ;;
esac
case $state in
  running) ;;
  stopped) kill -STOP "${pids[@]}" || exit 1 ;;
  no-session-manager)
    [ "$server" = pipewire ] || { echo "no-session-manager needs pipewire" >&2; exit 1; }
    kill "${pids[1]}" && wait "${pids[1]}" 2> /dev/null
    pids=("${pids[0]}" "${pids[2]}")
    ;;
  no-sink)
    pactl unload-module module-null-sink || exit 1
    if pactl list short sinks | grep -q .; then
      echo "a sink is still there" >&2
      exit 1
    fi
    ;;
  *) echo "unknown state: $state" >&2; exit 1 ;;
esac
export VX_SERVER_PIDS="${pids[*]}"
# The sound driver a viewer names, when the run gives one in VX_AUDIO_DRIVER.
driver=(-u SDL_AUDIODRIVER)
[ -n "${VX_AUDIO_DRIVER:-}" ] && driver=("SDL_AUDIODRIVER=$VX_AUDIO_DRIVER")
env -u DISPLAY -u PIPEWIRE_REMOTE "${driver[@]}" "$binary" "$@"
