#!/usr/bin/env bash
# Making one's own show, as a user does it: vorlanix-zfs unpack and pack give back an archive
# the capture shows with the same bytes; a PNG put in with vorlanix-picture shows at the
# picture's place; pictures go to PNG and back exactly; and every refusal (a PNG of the wrong
# size, a name the show does not use, a folder the archive cannot hold, a broken archive)
# says why, exits 1 and leaves nothing half written.
set -euo pipefail
zfs=$1
picture=$2
capture=$3
content=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$content" data --no-music >/dev/null
: > data/vorlanix.mp3

# ---- round trip: unpack, pack, unpack again; the same files, the same frames -------------
"$zfs" unpack data/vorlanix.yip files >/dev/null
mkdir re
"$zfs" pack files re/vorlanix.yip >/dev/null
: > re/vorlanix.mp3
"$zfs" unpack re/vorlanix.yip files2 >/dev/null
diff -r files files2 >/dev/null || fail "unpack of the packed folder differs from the folder"
mkdir stored
"$zfs" pack --store files stored/vorlanix.yip >/dev/null
"$zfs" list stored/vorlanix.yip | awk 'NR > 1 && $1 != "stored" { bad = 1 } END { exit bad }' ||
  fail "--store left a member compressed"
# The intro, a side picture, the tunnel with a caption, the mirror, the ghosts and the end.
at=12,22,35,38,45,60,90,115
"$capture" --data data --size 160x120 --fps 5 --sheet before.png --at $at
"$capture" --data re --size 160x120 --fps 5 --sheet after.png --at $at
cmp -s before.png after.png || fail "the repacked archive shows other frames"

# ---- pictures to PNG and back: exact colours; alpha dropped ------------------------------
(cd files && "$picture" to-png 1.cry ../one.png && "$picture" to-png 1.gr ../caption.png)
[ "$(identify -format '%wx%h' one.png)" = 256x256 ] || fail "1.cry is not a 256x256 PNG"
[ "$(identify -format '%wx%h' caption.png)" = 256x32 ] || fail "1.gr is not a 256x32 PNG"
mkdir back
"$picture" from-png one.png back/1.cry --archive data/vorlanix.yip
cmp -s back/1.cry files/1.cry || fail "1.cry to PNG and back changed its bytes"
convert -size 256x256 'xc:rgba(10,20,30,0.5)' half.png
"$picture" from-png half.png back/2.cry --archive data/vorlanix.yip
cmp -s back/2.cry <(perl -e 'print "\x0a\x14\x1e" x 65536') ||
  fail "the alpha of a PNG was not just dropped"
# A material texture: its size comes from the scene that names it.
(cd files && "$picture" to-png tunnel1.raw ../tunnel.png)
"$picture" from-png tunnel.png files2/tunnel1.raw
cmp -s files2/tunnel1.raw files/tunnel1.raw || fail "tunnel1.raw to PNG and back changed"

# ---- a changed picture shows at its place -----------------------------------------------
convert -size 256x256 'xc:#ff00ff' magenta.png
"$picture" from-png magenta.png files/1.cry
mkdir mod
"$zfs" pack files mod/vorlanix.yip >/dev/null
: > mod/vorlanix.mp3
"$capture" --data data --size 160x120 --fps 5 --sheet plain.png --at 22
"$capture" --data mod --size 160x120 --fps 5 --sheet magenta-shown.png --at 22
# The first side picture slides in at the lower left: every changed pixel lies there.
changed=$(convert plain.png magenta-shown.png -compose difference -composite -trim \
  -format '%w %h %X %Y' info:)
read -r w h x y <<<"$changed"
[ "$w" -gt 8 ] && [ "$h" -gt 8 ] || fail "the new picture does not show ($changed)"
[ $((x + w)) -le 80 ] && [ "$y" -ge 60 ] || fail "the change is not at the picture's place ($changed)"

# ---- refusals: message, exit 1, nothing written ------------------------------------------
convert -size 100x50 xc:red small.png
mkdir -p same/sub fifo empty long/d
: > same/A.raw
: > same/a.raw
: > same/sub/x
mkfifo fifo/pipe
mkdir linked && : > linked/x && ln -s ../files linked/sub
: > "long/d/$(printf 'x%.0s' $(seq 1 254))"
# A stored member named ../evil: unpacking must not write outside the folder.
{
  printf 'PK\003\004\024\000'          # signature, version needed
  printf '\000\000\000\000'              # flags, method 0 (stored)
  printf '\000\000\000\000'              # time, date
  printf '\000\000\000\000'              # CRC (never checked)
  printf '\002\000\000\000\002\000\000\000' # compressed and uncompressed size 2
  printf '\007\000\000\000'              # name length 7, no extra field
  printf '../evilhi'                     # name and data
  printf 'PK\001\002'                    # the central directory ends the scan
} > evil.yip
head -c 100 data/vorlanix.yip > cut.yip
cp data/vorlanix.yip kept.yip
mkdir full && : > full/x

# command | expected message part
cases=(
  "$picture from-png small.png back/3.cry|small.png: 100x50 pixels; 3.cry must be 256x256"
  "$picture from-png small.png back/nosuch.cry|nosuch.cry: not a picture the show loads"
  "$picture to-png nosuch.raw x.png --archive data/vorlanix.yip|nosuch.raw: not a picture the show loads"
  "$picture from-png files/1.gr back/1.gr|files/1.gr: not a PNG file"
  "$zfs pack same kept.yip|the same name to the demo as"
  "$zfs pack fifo kept.yip|pipe: not a regular file"
  "$zfs pack empty kept.yip|empty: no files to pack"
  "$zfs pack linked kept.yip|sub: a link to a folder"
  "$zfs pack long kept.yip|longer than the 255 bytes"
  "$zfs unpack evil.yip evil|not a name inside a folder"
  "$zfs unpack cut.yip cut|cut.yip:"
  "$zfs unpack data/vorlanix.yip full|full: not empty"
)
for case in "${cases[@]}"; do
  command=${case%%|*}
  expect=${case#*|}
  set +e
  $command >/dev/null 2>err
  code=$?
  set -e
  [ "$code" -eq 1 ] || fail "'$command' exited $code, expected 1"
  grep -qF -- "$expect" err || fail "'$command' said: $(cat err)"
done
cmp -s kept.yip data/vorlanix.yip || fail "a refused pack changed the archive"
[ ! -e back/3.cry ] && [ ! -e evil ] && [ ! -e cut ] && [ ! -e "$work/../evil" ] ||
  fail "a refusal left a file behind"
[ "$(ls -A full)" = x ] || fail "a refused unpack wrote into the folder"
ls -a | grep -q '\.unpack-' && fail "a refused unpack left its new folder behind"
ls -a | grep -q '^\.vorlanix-' && fail "a refusal left a new file behind"

# Resized only when asked: nearest pixel, a 100x50 red PNG becomes 256x256 red.
"$picture" from-png --resize small.png back/3.cry
cmp -s back/3.cry <(perl -e 'print "\xff\x00\x00" x 65536') || fail "--resize gave other bytes"
echo "make your own: round trip, pictures and refusals ok"
