#!/usr/bin/env bash
# Measures the A/V offset of the music position on a private audio server with a null sink:
#
#   bench/avsync/run.sh [BUILD_DIR] [pulse|pipewire|pipewire-parec|pulse-sdl|all] [SECONDS]
#
# pulse      PulseAudio; the program plays through libpulse (its own choice)
# pipewire   PipeWire with WirePlumber and its PulseAudio server; the program plays through
#            PipeWire's own library, the bench records the monitor through it too
# pipewire-parec  the same, recorded with parec through PipeWire's PulseAudio server, whose
#            stream time is not to be trusted: to compare
# pulse-sdl  PulseAudio, the program forced onto SDL's pulseaudio driver (the old path), to
#            compare
# all: pulse, pipewire, pulse-sdl. Defaults: build, all, 70 seconds. Each server is started for the run and stopped after it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
which=${2:-all}
seconds=${3:-70}
bench=$build/bin/vx_bench_avsync
[ -x "$bench" ] || { echo "build it first: cmake --build $build --target vx_bench_avsync" >&2; exit 1; }
# shellcheck source=../../tests/servers/pulse.sh
. "$root/tests/servers/pulse.sh"
# shellcheck source=../../tests/servers/pipewire.sh
. "$root/tests/servers/pipewire.sh"
work=$(mktemp -d /tmp/vx_avsync_run.XXXXXX)
trap 'vx_pulse_stop; vx_pipewire_stop; rm -rf "$work"' EXIT

run_pulse() {  # $1: label, rest: environment for the bench
  local label=$1
  shift
  vx_pulse_start "$work/$label"
  echo "== $label"
  env -u DISPLAY "$@" "$bench" --seconds "$seconds" ${VX_AVSYNC_KEEP:+--keep}
  vx_pulse_stop
}

run_pipewire() {  # $1: recorder
  vx_pipewire_start "$work/pipewire-$1"
  echo "== pipewire, recorded with $1"
  env -u DISPLAY -u SDL_AUDIODRIVER "$bench" --seconds "$seconds" --recorder "$1" \
    ${VX_AVSYNC_KEEP:+--keep}
  vx_pipewire_stop
}

case $which in
  pulse) run_pulse pulse -u SDL_AUDIODRIVER ;;
  pulse-sdl) run_pulse pulse-sdl SDL_AUDIODRIVER=pulseaudio ;;
  pipewire) run_pipewire pipewire ;;
  pipewire-parec) run_pipewire parec ;;
  all)
    run_pulse pulse -u SDL_AUDIODRIVER
    run_pipewire pipewire
    run_pulse pulse-sdl SDL_AUDIODRIVER=pulseaudio
    ;;
  *) echo "unknown server: $which" >&2; exit 1 ;;
esac
