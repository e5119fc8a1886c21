#!/usr/bin/env bash
# Gaps in the show's sound on a busy machine: one whole run of the show on a private Xvfb and
# PulseAudio server, windowed at 640x480; drawn with Mesa's software renderer, the show keeps
# every core busy. The null sink's monitor is recorded and vx_bench_gaps counts the silent
# stretches longer than 2 ms that the music does not have. Also prints how long the show ran from "timer: init timer" to
# its end, against the 128.118 s of music it plays (it stops at byte 22600000).
#
#   bench/gaps/run.sh WHAT [BUILD_DIR]
#     WHAT       linux (BUILD_DIR/bin/vorlanix), win64 or win32 (build-windows/WHAT/bin/
#                vorlanix.exe under Wine)
#     BUILD_DIR  the Linux tree with vx_bench_gaps and data/ (default: build)
#   VX_GAPS_LOAD=N      busy loops beside the show (default 0)
#   VX_GAPS_EXE=FILE    another vorlanix.exe for win64 or win32 (an older build, to compare)
#   VX_GAPS_WINEPREFIX  a Wine prefix to use (default: a fresh one for the run, removed after)
#   VX_GAPS_KEEP=DIR    keeps the recording, the console output and a screenshot in DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
what=${1:?usage: bench/gaps/run.sh linux|win64|win32 [BUILD_DIR]}
build=$(cd "${2:-$root/build}" && pwd)
load=${VX_GAPS_LOAD:-0}
counter=$build/bin/vx_bench_gaps
[ -x "$counter" ] || { echo "build it first: cmake --build build --target vx_bench_gaps" >&2; exit 1; }
[ -f "$build/data/vorlanix.yip" ] || { echo "no data set in $build/data" >&2; exit 1; }
case $what in
  linux) program=("$build/bin/vorlanix") ;;
  win64 | win32) program=(wine "${VX_GAPS_EXE:-$root/build-windows/$what/bin/vorlanix.exe}") ;;
  *) echo "unknown build: $what" >&2; exit 1 ;;
esac
# shellcheck source=../../tests/lib/vx.sh
. "$root/tests/lib/vx.sh"

work=$(mktemp -d /tmp/vx_gaps.XXXXXX)
pid= recorder= busy=()
cleanup() {
  for p in "${busy[@]}" $recorder $pid; do kill "$p" 2> /dev/null; done
  [ -n "${WINEPREFIX:-}" ] && wineserver -k > /dev/null 2>&1
  vx_pulse_stop
  vx_x_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "gaps: $*" >&2; exit 1; }
now() { date +%s.%N; }

vx_x_start xvfb "$work/x" || fail "Xvfb did not start"
vx_pulse_start "$work/pulse" || fail "PulseAudio did not start"

if [ "$what" != linux ]; then
  export WINEPREFIX=${VX_GAPS_WINEPREFIX:-$work/prefix} WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "making the Wine prefix $WINEPREFIX"
    env -u DISPLAY wineboot -i > /dev/null 2>&1 && wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || fail "no Wine prefix"
  fi
  wineserver -p > /dev/null 2>&1 < /dev/null
fi

mkdir "$work/run" && cd "$work/run" || exit 1
cp "$build/data/vorlanix.yip" "$build/data/vorlanix.mp3" .
"${program[@]}" > out.bin 2> err.txt < /dev/null &
pid=$!

vx_pid=$pid
dialog=$(vx_wait_window "$VX_DIALOG" 120) || fail "no setup dialog"
vx_click_control "$dialog" fullscreen # windowed

parec -d "$VX_PULSE_MONITOR" --raw --format=s16le --rate=44100 --channels=2 \
  --latency-msec=20 > rec.raw &
recorder=$!
recorded_from=$(now)
for _ in $(seq "$load"); do
  (while :; do :; done) &
  busy+=($!)
done
clicked=$(now)
vx_click_control "$dialog" start

LC_ALL=C
started=
for _ in $(seq 60000); do
  if grep -q -a $'timer: init timer\r' out.bin; then
    started=$(now)
    break
  fi
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.01
done
[ -n "$started" ] || fail "the show did not start: $(tr -d '\r' < err.txt | tail -3)"
if [ -n "${VX_GAPS_KEEP:-}" ]; then
  demo=$(vx_wait_window "$VX_DEMO" 300) && sleep 20 && vx_shot "$demo" show.png
fi
wait "$pid"
code=$?
ended=$(now)
pid=
kill "${busy[@]}" 2> /dev/null
busy=()
# The recording must reach past the end: wait until it holds the time since it started.
for _ in $(seq 200); do
  size=$(stat -c %s rec.raw)
  awk -v s="$size" -v a="$recorded_from" -v b="$ended" 'BEGIN {exit !(s >= (b - a + 0.3) * 176400)}' &&
    break
  sleep 0.05
done
kill "$recorder" 2> /dev/null
wait "$recorder" 2> /dev/null
recorder=

echo "== $what, $load busy loops: exit code $code, $(tr -d '\r' < out.bin | grep -a 'Benchmark')"
awk -v c="$clicked" -v s="$started" -v e="$ended" 'BEGIN {
  printf "loading %.2f s; show from \"timer: init timer\" to its end %.2f s, %+.2f s against the music (128.118 s)\n",
    s - c, e - s, e - s - 22600000 / 176400 }'
"$counter" "$build/data/vorlanix.mp3" rec.raw --end 22600000
result=$?
if [ -n "${VX_GAPS_KEEP:-}" ]; then
  mkdir -p "$VX_GAPS_KEEP" && cp rec.raw out.bin err.txt "$VX_GAPS_KEEP/" &&
    { [ ! -f show.png ] || cp show.png "$VX_GAPS_KEEP/"; }
fi
exit $result
