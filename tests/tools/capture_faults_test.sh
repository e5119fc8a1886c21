#!/usr/bin/env bash
# vorlanix-capture tells the truth: times past the show and sizes that do not fit (a number
# past what an int holds, a contact sheet over 16384 pixels either way) are usage errors
# (exit 2) that write nothing; every other failure exits 1 with a line saying why, and
# leaves no cut file (a full file system, a missing folder, an encoder that quits or is killed);
# a current folder whose path is longer than the system's 4096 bytes is no failure at all.
set -uo pipefail
capture=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

"$content" "$work/data" --no-music >/dev/null || fail "no data"
: > "$work/data/vorlanix.mp3"
data=$work/data

# Runs the capture in $work/run (made empty first) with the arguments; $code, $err set.
run() {
  rm -rf "$work/run" && mkdir "$work/run" || fail "no run folder"
  (cd "$work/run" && "$capture" --data "$data" --size 32x24 --fps 2 "$@" 2> "$work/err")
  code=$?
  err=$(cat "$work/err")
}

# ---- usage errors: exit 2, the reason and the usage, nothing written ----
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086 # the table's arguments are split on purpose
  run $args
  [ "$code" -eq 2 ] || fail "$args: exit $code, expected 2"
  grep -qF -- "$message" <<< "$err" || fail "$args: no '$message' in: $err"
  grep -q "^usage:" <<< "$err" || fail "$args: no usage"
  [ -z "$(ls -A "$work/run")" ] || fail "$args: wrote $(ls -A "$work/run")"
done << 'TABLE'
--sheet s.png --at 1e300|--at 1e300: expected seconds from 0 to the show's end at 128.117
--sheet s.png --at 1,129|--at 1,129: expected seconds from 0 to the show's end at 128.117
--out o --from 4e17 --to 4e17|--from 4e17: expected seconds from 0 to the show's end at 128.117
--out o --from 0 --to 128.118|--to 128.118: expected seconds from 0 to the show's end at 128.117
--sheet s.png --at 1 --size 4294967312x16|--size 4294967312x16: expected WIDTHxHEIGHT
--sheet s.png --at 1 --size 16x4294967312|--size 16x4294967312: expected WIDTHxHEIGHT
--sheet s.png --at 1 --size -16x16|--size -16x16: expected WIDTHxHEIGHT
--sheet s.png --at 1 --size 16x16x16|--size 16x16x16: expected WIDTHxHEIGHT
--sheet s.png --at 1,2,3,4,5 --size 4096x4096 --columns 5|the sheet would be 20504x4104 pixels, more than 16384 either way
TABLE

# The show's last instant is still in it.
run --sheet s.png --at 0,128.117
[ "$code" -eq 0 ] && [ -s "$work/run/s.png" ] || fail "--at 128.117: exit $code: $err"

# ---- failures: exit 1, a line naming the file and the fault, no file left ----
# An encoder that quits at once, or is killed while it works.
mkdir "$work/bin"
cat > "$work/bin/ffmpeg" <<'FAKE'
#!/bin/sh
case "$VX_FAKE" in
quit) exit 3 ;;
killed) head -c 100 > /dev/null; kill -9 $$ ;;
esac
FAKE
chmod +x "$work/bin/ffmpeg"
for fake in "quit|ffmpeg exited with status 3; v.mp4 is not written" \
            "killed|ffmpeg was ended by signal 9; v.mp4 is not written"; do
  VX_FAKE=${fake%%|*} PATH="$work/bin:$PATH" run --video v.mp4 --from 0 --to 10
  [ "$code" -eq 1 ] || fail "${fake%%|*}: exit $code, expected 1"
  grep -qF -- "vorlanix-capture: ${fake#*|}" <<< "$err" || fail "${fake%%|*}: message: $err"
  [ -z "$(ls -A "$work/run")" ] || fail "${fake%%|*}: left $(ls -A "$work/run")"
done

# Places the sheet cannot go.
while IFS='|' read -r sheet message; do
  run --sheet "$sheet" --at 1
  [ "$code" -eq 1 ] || fail "$sheet: exit $code, expected 1"
  grep -qF -- "vorlanix-capture: $sheet: cannot write: $message" <<< "$err" ||
    fail "$sheet: message: $err"
done << TABLE
missing/s.png|No such file or directory
$work/data|Is a directory
TABLE

# A full file system (a tiny one of the test's own, in a mount namespace nobody else sees):
# the sheet and the frames fail naming the file, and no cut file is left.
if unshare -m true 2> /dev/null; then
  for what in "--sheet full/s.png --at 1,2,3|full/s.png" "--out full --from 0 --to 3|full/frame0000"; do
    rm -rf "$work/run" && mkdir -p "$work/run/full"
    (cd "$work/run" && unshare -m sh -c '
      mount -t tmpfs -o size=12k tmpfs full || exit 9
      head -c 4096 /dev/zero > full/filler 2> /dev/null
      "$@" 2> ../err; echo $? > ../code; ls -A full > ../left' sh \
      "$capture" --data "$data" --size 64x48 --fps 2 ${what%%|*})
    code=$(cat "$work/code")
    [ "$code" -eq 1 ] || fail "${what%%|*} on a full file system: exit $code, expected 1"
    grep -qF "vorlanix-capture: ${what#*|}" "$work/err" &&
      grep -qF ": cannot write: No space left on device" "$work/err" ||
      fail "${what%%|*} on a full file system: message: $(cat "$work/err")"
    for file in $(cat "$work/left"); do
      case "$file" in
        filler) ;;
        # A whole PNG ends with its IEND chunk.
        frame*.png) [ "$(tail -c 8 "$work/run/full/$file" | od -An -tx1 | tr -d ' \n')" = \
                      49454e44ae426082 ] || fail "a cut frame $file is left" ;;
        *) fail "${what%%|*}: $file is left" ;;
      esac
    done
  done
else
  echo "capture faults: no mount namespace here, the full file system cases are left out"
fi

# ---- a current folder deeper than 4096 bytes is no failure ----
# (Entered one step at a time: no system call takes its whole path.)
rm -rf "$work/run" && mkdir "$work/run"
deep=$(
  cd "$work/run" || exit 1
  for _ in $(seq 20); do
    mkdir "$(printf '%0250d' 0)" && cd "$(printf '%0250d' 0)" || exit 1
  done
  "$capture" --data "$data" --size 32x24 --fps 2 --sheet s.png --at 1 2> "$work/err" ||
    { echo "exit $?"; exit 0; }
  [ -s s.png ] || echo "no sheet"
  echo "$(wc -c <<< "$PWD") bytes"
)
case "$deep" in
  *" bytes") ;;
  *) fail "in a folder deeper than 4096 bytes: $deep: $(cat "$work/err")" ;;
esac
echo "capture: refusals are usage errors, failures say why and leave no cut file"
