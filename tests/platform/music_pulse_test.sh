#!/usr/bin/env bash
# Runs the soundtrack test on a private PulseAudio server with a null sink.
#   music_pulse_test.sh TEST_BINARY
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../servers/pulse.sh
. "$here/../servers/pulse.sh"
dir=$(mktemp -d /tmp/vx_pulse_test.XXXXXX)
trap 'vx_pulse_stop; rm -rf "$dir"' EXIT
vx_pulse_start "$dir/server" || exit 1
env -u DISPLAY -u SDL_AUDIODRIVER "$1"
