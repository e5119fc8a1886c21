#!/usr/bin/env bash
# Peak resident memory of vorlanix-capture and of the demo itself, on the default data set.
# Usage: bench/peak_memory.sh [BUILD_DIR [capture|demo]]   (default: build, both; needs
# vorlanix, vorlanix-capture and vorlanix-content built there; Xvfb, xdotool and GNU time)
#
# A capture draws every frame from the start of the show up to the end of its range, so the
# range that ends last (the show's last second) has the highest peak of all; it is measured at
# two sizes. The demo runs once, windowed at 640x480, through the whole show on a private
# Xvfb server with SDL's dummy audio driver.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
only=${2:-}
bin=$build/bin
data=$build/data
work=$(mktemp -d)
demo=
cleanup() {
  if [ -n "$demo" ]; then kill "$demo" 2>/dev/null || true; wait "$demo" 2>/dev/null || true; fi
  declare -F vx_x_stop > /dev/null && vx_x_stop
  rm -rf "$work"
}
trap cleanup EXIT

[ -f "$data/vorlanix.yip" ] && [ -f "$data/vorlanix.mp3" ] || "$bin/vorlanix-content" "$data" >/dev/null

peak_mb() { tail -n 1 "$1" | awk '{ printf "%.0f", $1 / 1024 }'; }

for size in 160x120 640x480; do
  [ "$only" != demo ] || break
  /usr/bin/time -f %M -o "$work/capture.kb" \
    "$bin/vorlanix-capture" --data "$data" --size "$size" --fps 25 --out "$work/frames" \
    --from 127 --to 128
  echo "capture, $size at 25 fps, 127 s to 128 s: peak $(peak_mb "$work/capture.kb") MB"
done

[ "$only" != capture ] || exit 0

# The demo: a private X server, the setup dialog's Start clicked with the box "Fullscreen"
# unticked (the mode list opens on 640x480), then the whole show.
source tests/lib/vx.sh
vx_x_start xvfb "$work/x" || exit 1
export SDL_AUDIODRIVER=dummy
mkdir "$work/run"
ln -s "$data/vorlanix.yip" "$data/vorlanix.mp3" "$work/run/"
(cd "$work/run" && /usr/bin/time -f %M -o "$work/demo.kb" "$bin/vorlanix" >/dev/null 2>&1) &
demo=$!
vx_pid=$demo
dialog=$(vx_wait_window "$VX_DIALOG") || exit 1
vx_click_control "$dialog" fullscreen
vx_click_control "$dialog" start
vx_pid=
wait "$demo" || true
demo=
echo "demo, 640x480 windowed, whole show under Xvfb: peak $(peak_mb "$work/demo.kb") MB"
