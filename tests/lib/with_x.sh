#!/usr/bin/env bash
# Runs one command with DISPLAY set to a private X server made for it (tests/lib/x.sh), and
# stops the server afterwards; exits with the command's status.
# Usage: with_x.sh xvfb|xorg <command> [<argument> ...]
set -uo pipefail
source "$(dirname "$0")/x.sh"
kind=$1
shift
dir=$(mktemp -d) || exit 1
trap 'vx_x_stop; rm -rf "$dir"' EXIT
vx_x_start "$kind" "$dir" || exit 1
"$@"
