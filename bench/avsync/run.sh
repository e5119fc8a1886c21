#!/usr/bin/env bash
# Measures the A/V offset of the music position on a private audio server with a null sink:
#
#   bench/avsync/run.sh [BUILD_DIR] [WHAT] [SECONDS]
#
# WHAT is one of
#   pulse           PulseAudio; the program plays through libpulse (its own choice there)
#   pipewire        PipeWire with WirePlumber and its PulseAudio server; the program plays
#                   through PipeWire's own library, and the monitor is recorded through it too
#   pulse-sdl       PulseAudio, the program forced onto SDL's pulseaudio driver: to compare
#   pipewire-sdl    PipeWire, the program forced onto SDL's pipewire driver: to compare
#   pipewire-parec  as pipewire, recorded with parec through PipeWire's PulseAudio server,
#                   whose stream time is less exact: to compare
#   all             pulse, pipewire, pulse-sdl and pipewire-sdl (the default)
# Defaults: BUILD_DIR build, SECONDS 70. Each server is started for its run and stopped after.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
which=${2:-all}
seconds=${3:-70}
bench=$build/bin/vx_bench_avsync
[ -x "$bench" ] || { echo "build it first: cmake --build $build --target vx_bench_avsync" >&2; exit 1; }
# shellcheck source=../../tests/lib/pulse.sh
. "$root/tests/lib/pulse.sh"
# shellcheck source=../../tests/lib/pipewire.sh
. "$root/tests/lib/pipewire.sh"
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

run_pipewire() {  # $1: recorder, $2: label, rest: environment for the bench
  local recorder=$1 label=$2
  shift 2
  vx_pipewire_start "$work/$label-$recorder"
  echo "== $label, recorded with $recorder"
  env -u DISPLAY "$@" "$bench" --seconds "$seconds" --recorder "$recorder" \
    ${VX_AVSYNC_KEEP:+--keep}
  vx_pipewire_stop
}

case $which in
  pulse) run_pulse pulse -u SDL_AUDIODRIVER ;;
  pulse-sdl) run_pulse pulse-sdl SDL_AUDIODRIVER=pulseaudio ;;
  pipewire) run_pipewire pipewire pipewire -u SDL_AUDIODRIVER ;;
  pipewire-parec) run_pipewire parec pipewire -u SDL_AUDIODRIVER ;;
  pipewire-sdl) run_pipewire pipewire pipewire-sdl SDL_AUDIODRIVER=pipewire ;;
  all)
    run_pulse pulse -u SDL_AUDIODRIVER
    run_pipewire pipewire pipewire -u SDL_AUDIODRIVER
    run_pulse pulse-sdl SDL_AUDIODRIVER=pulseaudio
    run_pipewire pipewire pipewire-sdl SDL_AUDIODRIVER=pipewire
    ;;
  *) echo "unknown server: $which" >&2; exit 1 ;;
esac
