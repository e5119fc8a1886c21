#!/usr/bin/env bash
# vorlanix-capture on the default data: two captures of the same range are byte-identical,
# the frames show a picture, and a contact sheet has the size its layout gives.
set -euo pipefail
capture=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$content" "$work/data" --no-music >/dev/null

for run in a b; do
  "$capture" --data "$work/data" --size 160x120 --fps 5 --out "$work/$run" --from 11 --to 12
done
count=$(ls "$work/a" | wc -l)
[ "$count" -eq 6 ] || { echo "expected 6 frames (11 s to 12 s at 5 fps), got $count"; exit 1; }
diff -r "$work/a" "$work/b" >/dev/null || { echo "two captures of one range differ"; exit 1; }

# The second half of the intro shows the logo: not a black frame.
lit=$(convert "$work/a/frame000060.png" -format '%[fx:mean]' info:)
awk -v m="$lit" 'BEGIN { exit !(m > 0.02) }' || { echo "frame at 12 s is black (mean $lit)"; exit 1; }

"$capture" --data "$work/data" --size 64x48 --fps 5 --sheet "$work/sheet.png" --at 1,2,3 --columns 2
size=$(identify -format '%wx%h' "$work/sheet.png")
# two columns and two rows of 64x48 with 4-pixel gaps
[ "$size" = "140x108" ] || { echo "sheet is $size, expected 140x108"; exit 1; }
echo "capture: deterministic frames, lit picture, sheet layout ok"
