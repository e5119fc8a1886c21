#!/usr/bin/env bash
# The whole show, from loading to its last frame, through the capture path in the sanitizer
# build: AddressSanitizer and UBSan watch every part at every position of a small, slow
# capture (64x48, 2 frames a second), and any report fails the run.
set -euo pipefail
capture=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$content" "$work/data" --no-music >/dev/null
"$capture" --data "$work/data" --size 64x48 --fps 2 --out "$work/frames" --from 0 --to 128.117
count=$(find "$work/frames" -name 'frame*.png' | wc -l)
# 0 s to the last frame before the end at 128.1 s, at 2 frames a second
[ "$count" -eq 257 ] || { echo "expected 257 frames, got $count"; exit 1; }
echo "the whole show ran under the sanitizers: $count frames"
