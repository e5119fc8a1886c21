#!/usr/bin/env bash
# Runs one command with DISPLAY set to a private Xorg (tests/servers/xorg.sh) made for it, and
# stops the server afterwards; exits with the command's status.
# Usage: with_xorg.sh <command> [<argument> ...]
set -uo pipefail
source "$(dirname "$0")/xorg.sh"
dir=$(mktemp -d) || exit 1
trap 'vx_xorg_stop; rm -rf "$dir"' EXIT
vx_xorg_start "$dir" || exit 1
"$@"
