#!/usr/bin/env bash
# Runs the soundtrack test on a private audio server with a null sink.
#   music_server_test.sh pulse|pipewire TEST_BINARY
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/pulse.sh
. "$here/../lib/pulse.sh"
# shellcheck source=../lib/pipewire.sh
. "$here/../lib/pipewire.sh"
dir=$(mktemp -d /tmp/vx_music_server_test.XXXXXX)
trap 'vx_pulse_stop; vx_pipewire_stop; rm -rf "$dir"' EXIT
case $1 in
  pulse) vx_pulse_start "$dir/server" || exit 1 ;;
  pipewire) vx_pipewire_start "$dir/server" || exit 1 ;;
  *) echo "unknown server: $1" >&2; exit 1 ;;
esac
env -u DISPLAY -u SDL_AUDIODRIVER "$2"
