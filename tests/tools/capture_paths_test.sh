#!/usr/bin/env bash
# vorlanix-capture hands the paths it is given to no shell: an output folder or a video file
# whose name holds quotes and shell syntax is made and written as named, and nothing in the
# name runs. The video encoder (a stand-in ffmpeg on PATH that records its arguments) gets each
# argument whole, and an encoder that quits early is an error, not a crash.
set -euo pipefail
capture=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$content" "$work/data" --no-music >/dev/null
: > "$work/data/vorlanix.mp3"

fail() { echo "FAIL: $*" >&2; exit 1; }

# A folder name that a shell would have split into a second command.
out="$work/o'; touch '$work/ran-out"
"$capture" --data "$work/data" --size 32x24 --fps 1 --out "$out" --from 0 --to 1
[ ! -e "$work/ran-out" ] || fail "the --out path ran a command"
[ -f "$out/frame000000.png" ] && [ -f "$out/frame000001.png" ] || fail "no frames in '$out'"

# The encoder: records its arguments one per line, counts the frame bytes it reads and writes
# a video to the file named last.
mkdir "$work/bin"
cat > "$work/bin/ffmpeg" <<'FAKE'
#!/bin/sh
printf '%s\n' "$@" > "$VX_FAKE_DIR/args"
if [ -n "${VX_FAKE_QUIT:-}" ]; then exit 3; fi
wc -c > "$VX_FAKE_DIR/bytes"
for last; do :; done
printf 'the video' > "${last#file:}"
FAKE
chmod +x "$work/bin/ffmpeg"
export VX_FAKE_DIR=$work

# (Run from $work: a shell given the name would make ran-video there.)
video="$work/v\"\$(touch ran-video)'; touch 'ran-video.mp4"
(cd "$work" && PATH="$work/bin:$PATH" "$capture" --data "$work/data" --size 32x24 --fps 2 \
  --video "$video" --from 0 --to 1)
[ ! -e "$work/ran-video" ] || fail "the --video path ran a command"
# ffmpeg writes a new file beside the video, with the video's ending; it takes the video's name
# once ffmpeg has finished.
output=$(tail -n 1 "$work/args")
case "$output" in
  "file:$work/.vorlanix-"*.mp4) ;;
  *) fail "ffmpeg got '$output' as output" ;;
esac
[ "$(cat "$video")" = "the video" ] || fail "the video is not at its name"
[ ! -e "${output#file:}" ] || fail "ffmpeg's file is left beside the video"
grep -Fxq -- "file:$work/data/vorlanix.mp3" "$work/args" || fail "ffmpeg did not get the soundtrack"
# frames 0, 1 and 2 of 32x24 RGB
[ "$(cat "$work/bytes")" -eq $((3 * 32 * 24 * 3)) ] || fail "ffmpeg read $(cat "$work/bytes") bytes"

# An encoder that ends before reading anything: an error message and exit code 1.
set +e
VX_FAKE_QUIT=1 PATH="$work/bin:$PATH" "$capture" --data "$work/data" --size 32x24 --fps 2 \
  --video "$work/quit.mp4" --from 0 --to 10 2>/dev/null
code=$?
# Without the encoder on PATH at all: the message says what to install.
PATH=/nonexistent "$capture" --data "$work/data" --size 32x24 --fps 2 --video "$work/none.mp4" \
  --from 0 --to 1 2>"$work/err"
missing=$?
set -e
[ "$code" -eq 1 ] || fail "an encoder that quits early gave exit code $code, expected 1"
[ "$missing" -eq 1 ] || fail "no encoder gave exit code $missing, expected 1"
grep -q "needs ffmpeg" "$work/err" || fail "no message for a missing ffmpeg: $(cat "$work/err")"
echo "capture: paths reach no shell, the encoder gets its arguments whole"
