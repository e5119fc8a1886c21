#!/usr/bin/env bash
# The frame benchmark: the whole show rendered offscreen through the capture path, each frame's
# CPU time (every thread of the process) taken at the glFinish that ends it, for this build and
# another one, run by turns in the same run so that a busy machine slows both alike; the report
# gives ratios. Mesa's shader cache on disk is off, as on a viewer's first run.
#
#   bench/frames/run.sh [BUILD_DIR [OTHER]]
#     BUILD_DIR  the tree measured (default: build); needs vorlanix-capture, vx_frame_clock and
#                vx_bench_frames built there, and data/ (made when missing)
#     OTHER      another build tree, or a commit whose vorlanix-capture is built once into
#                BUILD_DIR/bench-<commit> (default: main)
#   VX_BENCH_SIZES="640x480 1024x768"  VX_BENCH_FPS=5  VX_BENCH_TO=128  VX_BENCH_ROUNDS=1
#   VX_BENCH_CALLGRIND=SECONDS  also counts each build's instructions from the start to SECONDS
#                               under callgrind (deterministic; about 50 times slower)
#   VX_BENCH_SHADER_CACHE=1     leaves Mesa's shader cache on disk on
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
other=${2:-main}
sizes=${VX_BENCH_SIZES:-640x480 1024x768}
fps=${VX_BENCH_FPS:-5}
to=${VX_BENCH_TO:-128}
rounds=${VX_BENCH_ROUNDS:-1}
for f in bin/vorlanix-capture bin/vx_frame_clock.so bin/vx_bench_frames; do
  [ -e "$build/$f" ] || {
    echo "build it first: cmake --build $build --target vorlanix-capture vx_frame_clock vx_bench_frames" >&2
    exit 1
  }
done
[ -f "$build/data/vorlanix.yip" ] && [ -f "$build/data/vorlanix.mp3" ] ||
  "$build/bin/vorlanix-content" "$build/data" > /dev/null

if [ -x "$other/bin/vorlanix-capture" ]; then
  otherBin=$(cd "$other/bin" && pwd)
  otherName=$(cd "$other" && pwd)
else
  commit=$(git -C "$root" rev-parse --short "$other^{commit}")
  tree=$build/bench-$commit
  if [ ! -x "$tree/build/bin/vorlanix-capture" ]; then
    echo "building vorlanix-capture of $other ($commit) in $tree" >&2
    rm -rf "$tree" && mkdir -p "$tree"
    git -C "$root" archive "$commit" | tar -x -C "$tree"
    cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release > "$tree/configure.log"
    cmake --build "$tree/build" -j2 --target vorlanix-capture > "$tree/build.log"
  fi
  otherBin=$tree/build/bin
  otherName=$other
fi
thisName=$(git -C "$root" describe --always --dirty 2> /dev/null || echo this)
[ "${VX_BENCH_SHADER_CACHE:-0}" = 1 ] || export MESA_SHADER_CACHE_DISABLE=true

work=$(mktemp -d /tmp/vx_frames.XXXXXX)
trap 'rm -rf "$work"' EXIT
clock=$build/bin/vx_frame_clock.so

for size in $sizes; do
  args=()
  for round in $(seq "$rounds"); do
    for which in other this; do
      if [ $which = other ]; then bin=$otherBin name=$otherName; else bin=$build/bin name=$thisName; fi
      out=$work/$size-$which-$round
      /usr/bin/time -f %M -o "$out.rss" env LD_PRELOAD="$clock" VX_FRAME_CLOCK="$out.clock" \
        "$bin/vorlanix-capture" --data "$build/data" --size "$size" --fps "$fps" \
        --sheet "$work/sheet.png" --at "$to" 2> "$out.err" || { cat "$out.err" >&2; exit 1; }
      args+=("$name" "$out.clock" "$out.rss")
    done
  done
  echo "## $size"
  echo
  "$build/bin/vx_bench_frames" "$fps" "$to" "${args[@]}"
  echo
done

if [ -n "${VX_BENCH_CALLGRIND:-}" ]; then
  echo "## instructions, 640x480, $fps fps, 0 to $VX_BENCH_CALLGRIND s (callgrind)"
  echo
  for which in other this; do
    if [ $which = other ]; then bin=$otherBin name=$otherName; else bin=$build/bin name=$thisName; fi
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.$which" \
      "$bin/vorlanix-capture" --data "$build/data" --size 640x480 --fps "$fps" \
      --sheet "$work/sheet.png" --at "$VX_BENCH_CALLGRIND" > /dev/null 2>&1
    echo "$name: $(awk '/^totals:/ { printf "%.2f G", $2 / 1e9 }' "$work/cg.$which") instructions"
  done
fi
