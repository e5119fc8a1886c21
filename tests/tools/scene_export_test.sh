#!/usr/bin/env bash
# vorlanix-scene export: every default scene opens in a real importer (assimp) with the face
# count the demo's loader reads, its .mtl names texture members that exist, and a scene the
# loader rejects gives the loader's message, exit 1 and no file.
set -euo pipefail
scene=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$content" data --no-music --loose files >/dev/null
mkdir obj
count=0
for kvo in files/*.kvo; do
  name=$(basename "$kvo" .kvo)
  "$scene" export "$kvo" "obj/$name.obj"
  faces=$("$scene" info "$kvo" | awk '/^total vertices/ { print $5 }')
  imported=$(assimp info "obj/$name.obj" 2>&1 | awk '/^Faces:/ { print $2 }')
  [ -n "$faces" ] && [ "$imported" = "$faces" ] ||
    fail "$name.obj: assimp reads ${imported:-nothing} faces, the scene has $faces"
  count=$((count + 1))
done
[ "$count" -ge 20 ] || fail "only $count scenes exported"

# The scenes that load their textures by name point at the members that hold them.
for name in loading mirror 1 hal vorlanix; do
  grep -q '^map_Kd ' "obj/$name.mtl" || fail "$name.mtl names no texture"
  for texture in $(awk '/^map_Kd / { print $2 }' "obj/$name.mtl"); do
    [ -f "files/$texture" ] || fail "$name.mtl names $texture, which the archive lacks"
  done
done
# The camera at time 0 and the object placement are in the file.
grep -q '^# camera 0: fov ' obj/tunnel.obj || fail "tunnel.obj has no camera line"

# A scene cut short: the loader's message, nothing written.
head -c 1000 files/tunnel.kvo > cut.kvo
set +e
"$scene" export cut.kvo cut.obj 2>err
code=$?
set -e
[ "$code" -eq 1 ] || fail "a cut scene gave exit code $code"
grep -q '^cut.kvo: ' err || fail "a cut scene said: $(cat err)"
[ ! -e cut.obj ] && [ ! -e cut.mtl ] || fail "a cut scene left a file"
echo "scene export: $count scenes open in assimp with their face counts"
