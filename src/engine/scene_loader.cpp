/*
 * Turns one .kvo file into a scene in a single front-to-back pass over a memory copy of the file.
 * LoadScene opens and reads the file, then Parse decodes track length, materials, cameras, objects
 * and trailer in that order, since the track length sizes the later tracks and the material count
 * bounds each object's material index. A shared Reader carries the position and the fault text,
 * and a false return travels straight up to LoadScene. Parsing fills a local scene that replaces
 * the caller's only once complete, so the loading display that runs between objects never meets a
 * half-filled one.
 */
#include "archive/zfs.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/load_memory.h"
#include "engine/render_common.h"

#include <cstring>
#include <string>

// SceneMaterial is absent here because ParseMaterials decodes it field by field: alignment usually
// pads its 26 file bytes to 28 in memory, so it could not be copied whole.
static_assert(sizeof(Vec3) == 12 && sizeof(TexCoord) == 8 && sizeof(Face) == 12,
              "scene arrays are filled straight from the file's little-endian records");

namespace {

// Reads the file from memory. Every read checks the bytes that remain first, so a short or
// lying file ends in an error message instead of a read past the buffer.
struct Reader {
  const uint8_t *data;
  size_t size;
  size_t pos = 0;
  std::string fault; // empty while everything fits

  // Relies on pos never passing size; the unsigned difference would otherwise wrap to a huge value
  // and every later check would pass.
  size_t Left() const { return size - pos; }

  // Keeps the first fault, and returns false so that callers can fail and return in one statement.
  bool Fail(std::string text) {
    if (fault.empty())
      fault = std::move(text);
    return false;
  }

  // Puts the place (object n, ...) in front of the fault found inside it.
  bool In(const std::string &where) {
    fault = where + ": " + fault;
    return false;
  }

  bool Need(uint64_t bytes, const char *what) {
    if (bytes > Left())
      return Fail(std::string("file ends early (") + what + ")");
    return true;
  }

  // Makes no check of its own: the caller must already know that 4 bytes remain. The shifts give
  // the same value on any host, so bytes 01 02 00 00 read as 513.
  uint32_t U32() {
    uint32_t v = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 |
                 uint32_t(data[pos + 2]) << 16 | uint32_t(data[pos + 3]) << 24;
    pos += 4;
    return v;
  }

  bool I32(int32_t &out, const char *what) {
    if (!Need(4, what))
      return false;
    out = static_cast<int32_t>(U32());
    return true;
  }

  bool F32(float &out, const char *what) {
    if (!Need(4, what))
      return false;
    uint32_t v = U32();
    std::memcpy(&out, &v, 4);
    return true;
  }

  bool Flag(bool &out, const char *what) {
    if (!Need(1, what))
      return false;
    out = data[pos++] != 0;
    return true;
  }

  // A count read from the file: not negative, and not more elements than the rest of the file
  // can hold at `minBytes` each (so absurd counts never reach an allocation).
  bool Count(int32_t &out, uint64_t minBytes, const char *what) {
    if (!I32(out, what))
      return false;
    if (out < 0)
      return Fail(std::string("negative ") + what + " " + std::to_string(out));
    // With 100 bytes left and 32 bytes per element, 3 passes and 4 fails. Dividing avoids the
    // overflow that out * minBytes could reach with a long track length. A minBytes of 0 skips
    // this limit.
    if (minBytes && uint64_t(out) > Left() / minBytes)
      return Fail(std::string(what) + " " + std::to_string(out) + " needs more than the " +
                  std::to_string(Left()) + " bytes left");
    return true;
  }

  // `count` elements for data read from the file; running out of memory fails the load.
  template <typename Array>
  bool Allocate(Array &out, uint64_t count, uint64_t elementSize, const char *what) {
    if (AllocateForData(out, count))
      return true;
    return Fail(std::string("not enough memory for the ") + what + " (" +
                std::to_string(count * elementSize) + " bytes)");
  }

  // `count` records of 32-bit little-endian words into an array of T.
  template <typename T> bool Array(SharedArray<T> &out, int32_t count, const char *what) {
    static_assert(sizeof(T) % 4 == 0, "records of 32-bit words");
    uint64_t bytes = uint64_t(count) * sizeof(T);
    // The length check comes first, so an allocation never exceeds what the file really holds.
    if (!Need(bytes, what) || !Allocate(out, uint64_t(count), sizeof(T), what))
      return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // An empty vector may return a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (bytes)
      std::memcpy(out->data(), data + pos, size_t(bytes));
    pos += size_t(bytes);
#else
    // U32 moves pos itself here, so both branches end just past the records.
    auto *words = reinterpret_cast<uint8_t *>(out->data());
    for (uint64_t i = 0; i < bytes; i += 4) {
      uint32_t v = U32();
      std::memcpy(words + i, &v, 4);
    }
#endif
    return true;
  }

  bool Bytes(SharedArray<uint8_t> &out, uint64_t bytes, const char *what) {
    if (!Need(bytes, what) || !Allocate(out, bytes, 1, what))
      return false;
    if (bytes)
      std::memcpy(out->data(), data + pos, size_t(bytes));
    pos += size_t(bytes);
    return true;
  }
};

constexpr uint64_t kMaterialBytes = 26;
// Smallest object entry: vertexCount, faceCount, three flags, material.
constexpr uint64_t kMinObjectBytes = 4 + 4 + 3 + 4;

std::string Where(const char *kind, int32_t index) {
  return std::string(kind) + " " + std::to_string(index);
}

bool ParseMaterials(Reader &in, Scene &scene) {
  if (!in.Count(scene.materialCount, kMaterialBytes, "material count"))
    return false;
  if (!in.Allocate(scene.materials, uint64_t(scene.materialCount), sizeof(SceneMaterial),
                   "materials"))
    return false;
  for (int32_t i = 0; i < scene.materialCount; ++i) {
    SceneMaterial &m = scene.materials[size_t(i)];
    // The reads in this loop need no checks, and the F32 results can be ignored, because Count has
    // already reserved 26 bytes per record: 1 + 9 + 4 + 4 + 4 + 4.
    m.nameLength = in.data[in.pos++];
    std::memcpy(m.name, in.data + in.pos, 9);
    in.pos += 9;
    if (m.nameLength > 9)
      return in.Fail(Where("material", i) + ": name length " + std::to_string(m.nameLength) +
                     " above 9");
    in.F32(m.additive, "material");
    m.textureId = in.U32();
    in.F32(m.uScale, "material");
    in.F32(m.vScale, "material");
  }
  return true;
}

bool ParseCameras(Reader &in, Scene &scene) {
  // One camera is its field of view plus two 12-byte points and one 4-byte scalar per track point;
  // a track length of 4 gives 4 + 4 * 28 = 116 bytes. The 64-bit arithmetic keeps large track
  // lengths from overflowing.
  const uint64_t perCamera = 4 + uint64_t(scene.trackLength) * (12 + 12 + 4);
  if (!in.Count(scene.cameraCount, perCamera, "camera count"))
    return false;
  if (!in.Allocate(scene.cameras, uint64_t(scene.cameraCount), sizeof(SceneCamera), "cameras"))
    return false;
  for (SceneCamera &c : scene.cameras) {
    if (!in.F32(c.fov, "camera") || !in.Array(c.eyeTrack, scene.trackLength, "camera track") ||
        !in.Array(c.targetTrack, scene.trackLength, "camera track") ||
        !in.Array(c.scalarTrack, scene.trackLength, "camera track"))
      return false;
  }
  return true;
}

bool ParseObject(Reader &in, const Scene &scene, int32_t index, SceneObject &o) {
  const std::string where = Where("object", index);
  // The || chain reads in file order and stops at the first failure. Colours come after the faces,
  // although the vertex count check already includes their 12 bytes per vertex; each array is
  // therefore checked again when its turn comes.
  if (!in.Count(o.vertexCount, 12 + 8 + 12, "vertex count") ||
      !in.Array(o.vertices, o.vertexCount, "vertices") ||
      !in.Array(o.texCoords, o.vertexCount, "texture coordinates") ||
      !in.Count(o.faceCount, 12, "face count") || !in.Array(o.faces, o.faceCount, "faces") ||
      !in.Array(o.colors, o.vertexCount, "colours"))
    return in.In(where);
  // One limit serves vertices, texture coordinates and colours, as all three hold vertexCount
  // elements. An object with no vertices can have no faces. The message already contains the
  // place, so Fail is used instead of In.
  for (int32_t f = 0; f < o.faceCount; ++f) {
    const Face &face = (*o.faces)[size_t(f)];
    for (int32_t v : {face.a, face.b, face.c})
      if (v < 0 || v >= o.vertexCount)
        return in.Fail(where + " face " + std::to_string(f) + ": vertex index " +
                       std::to_string(v) + " outside 0.." + std::to_string(o.vertexCount - 1));
  }
  const int32_t T = scene.trackLength;
  // A cleared flag means that no track bytes follow, so the next flag comes at once and the array
  // stays null.
  if (!in.Flag(o.hasPosition, "position flag") ||
      (o.hasPosition && !in.Array(o.positionTrack, T, "position track")) ||
      !in.Flag(o.hasTrackB, "track B flag") ||
      (o.hasTrackB && !in.Bytes(o.trackB, uint64_t(T) * 16, "track B")) ||
      !in.Flag(o.hasTrackC, "track C flag") || (o.hasTrackC && !in.Array(o.trackC, T, "track C")) ||
      !in.I32(o.material, "material"))
    return in.In(where);
  // Handled separately because the range message below would otherwise read "outside 0..-1".
  if (scene.materialCount == 0)
    return in.Fail(where + ": material " + std::to_string(o.material) +
                   ", but the scene has no materials");
  if (o.material < 0 || o.material >= scene.materialCount)
    return in.Fail(where + ": material " + std::to_string(o.material) + " outside 0.." +
                   std::to_string(scene.materialCount - 1));
  o.useEngineColor = true;
  o.textureRotation = false;
  o.visible = true;
  return true;
}

bool Parse(Reader &in, Scene &scene) {
  // The track length has no size limit of its own, since it occupies no further bytes until a
  // camera or object has a track; those reads check it.
  if (!in.Count(scene.trackLength, 0, "track length") || !ParseMaterials(in, scene) ||
      !ParseCameras(in, scene) || !in.Count(scene.objectCount, kMinObjectBytes, "object count"))
    return false;
  if (!in.Allocate(scene.objects, uint64_t(scene.objectCount), sizeof(SceneObject), "objects"))
    return false;
  for (int32_t i = 0; i < scene.objectCount; ++i) {
    // The loading display advances once per object, as the object is read.
    LoadingTick();
    if (!ParseObject(in, scene, i, scene.objects[size_t(i)]))
      return false;
  }
  // Bytes after the trailer are ignored.
  if (!in.Need(4, "trailer"))
    return false;
  scene.trailer = in.U32();
  return true;
}

} // namespace

bool LoadScene(Scene &scene, std::string_view name, std::string *error) {
  if (DebugMode)
    ConsoleLine(std::string(kDebugMark) + "KVO: load scene:" + std::string(name));
  // Emptied before anything can fail, so every error path leaves an empty scene.
  scene = Scene{};

  // One read of the whole file: a deflated member is inflated once, not once per field.
  PackedFile file{};
  zfsAssign(file, name);
  zfsReset(file, 1);
  int32_t code = zfsIOResult();
  std::string fault;
  std::vector<uint8_t> bytes;
  if (code != 0) {
    fault = std::string("cannot open (") + zfsErrorText(code) + ")";
  } else if (!zfsSizeIsPossible(file)) {
    // A member whose stated size its data cannot hold: refuse before allocating that much.
    fault = std::string("cannot read (") + zfsErrorText(263) + ")";
    zfsClose(file);
    zfsIOResult();
  } else {
    int32_t size = zfsFileSize(file);
    code = zfsIOResult();
    // A size of 0 or less gives an empty buffer, which Parse then rejects as ending early at the
    // track length.
    if (code == 0 && !AllocateForData(bytes, size > 0 ? uint64_t(size) : 0)) {
      fault = "not enough memory for the file (" + std::to_string(size) + " bytes)";
    } else if (code == 0) {
      zfsBlockRead(file, bytes.data(), int32_t(bytes.size()));
      code = zfsIOResult();
    }
    // Covers a failure of either the size query or the read. When memory ran out code is still 0,
    // so that message is kept.
    if (code != 0)
      fault = std::string("cannot read (") + zfsErrorText(code) + ")";
    zfsClose(file);
    // The result of closing is dropped, so it cannot replace an earlier fault or fail a completed
    // read.
    zfsIOResult();
  }

  if (fault.empty()) {
    Reader in{bytes.data(), bytes.size(), 0, {}};
    Scene loaded;
    if (Parse(in, loaded))
      scene = std::move(loaded);
    else
      fault = in.fault;
  }
  if (fault.empty()) {
    // Reserving never shrinks the shared arrays, so they keep room for the largest object of any
    // scene loaded so far.
    ReserveTriangleArrays(scene);
    return true;
  }
  if (error)
    *error = std::string(name) + ": " + fault;
  return false;
}
