#!/usr/bin/env bash
# vorlanix-capture ends on SIGINT (Ctrl+C to its process group), SIGTERM and SIGHUP while it
# writes: no frame after the one being written, the frames written whole and named on stderr,
# no temporary file, the video dropped, and the status of a run ended by that signal.
set -uo pipefail
capture=$1
content=$2
source "$(dirname "$0")/../lib/vx.sh"
vx_init
"$content" "$vx_work/data" --no-music > /dev/null || vx_fail "no data"
: > "$vx_work/data/vorlanix.mp3"

# A stand-in encoder that writes every frame it is given into its output file, as ffmpeg
# fills the new file beside the video.
mkdir "$vx_work/bin"
cat > "$vx_work/bin/ffmpeg" << 'FAKE'
#!/bin/sh
for output; do :; done
exec cat > "${output#file:}"
FAKE
chmod +x "$vx_work/bin/ffmpeg"

# Whether a file ends with PNG's closing chunk.
png_whole() { [ "$(tail -c 8 "$1" | head -c 4)" = IEND ]; }
frame_written() { [ -e "$1/frame000100.png" ]; }
video_growing() { compgen -G "$1/.vorlanix-*.mp4" > /dev/null && [ -s "$(compgen -G "$1/.vorlanix-*.mp4")" ]; }

# 20 s of the show at 25 frames a second: 501 frames.
while read -r signal whom output; do
  vx_case="$signal to the $whom, $output"
  echo "-- $vx_case"
  run=$vx_work/run-$signal-$whom-$output
  mkdir "$run" && cd "$run" || exit 1
  case "$output" in
    frames) vx_start "$capture" --data "$vx_work/data" --out "$run/frames" --from 4 --to 24 ;;
    video) vx_start env PATH="$vx_work/bin:$PATH" "$capture" --data "$vx_work/data" \
             --video "$run/v.mp4" --from 4 --to 24 ;;
  esac
  case "$output" in
    frames) vx_wait 120 "a first frame" frame_written "$run/frames" ;;
    video) vx_wait 120 "frames going into the video" video_growing "$run" ;;
  esac
  case "$whom" in
    group) vx_signal "$signal" ;;
    tool) kill -s "$signal" "$vx_pid" ;;
  esac
  vx_expect_exit $((128 + $(kill -l "$signal"))) 30
  line=$(grep "^vorlanix-capture: ended by SIG$signal; " err.txt) || vx_fail "no line on stderr"
  left=$(find "$run" -name '.vorlanix-*')
  [ -z "$left" ] || vx_fail "left a temporary file: $left"
  case "$output" in
    frames)
      count=$(find "$run/frames" -name 'frame*.png' | wc -l)
      [ "$count" -lt 501 ] || vx_fail "all $count frames written"
      written="$count frames are written, frame000100.png to $(printf 'frame%06d.png' $((99 + count)))"
      [ "$count" -eq 1 ] && written="1 frame is written, frame000100.png"
      [ "$line" = "vorlanix-capture: ended by SIG$signal; $written" ] ||
        vx_fail "the line does not name the $count frames: $line"
      for file in "$run"/frames/*; do png_whole "$file" || vx_fail "$file is cut"; done
      ;;
    video)
      [ ! -e v.mp4 ] || vx_fail "the video was written"
      [ "$line" = "vorlanix-capture: ended by SIG$signal; $run/v.mp4 is not written" ] ||
        vx_fail "line: $line"
      ;;
  esac
  echo "$line"
done << 'TABLE'
INT group frames
TERM tool frames
HUP tool video
INT group video
TABLE
echo PASS
