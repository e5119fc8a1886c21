/*
 * Flattens a scene record into one byte string: track length, materials, cameras, objects, then
 * the trailer. Out appends each value to the vector that WriteSceneFile returns, so the order of
 * the calls is the file layout. The two helpers at the end only change the record, so they have to
 * run before the writing.
 */
#include "content/scene_writer.h"

#include <cstring>

namespace {

struct Out {
  std::vector<uint8_t> &bytes;
  void U8(uint8_t v) { bytes.push_back(v); }
  // Lowest byte first on any host: 0x01020304 goes out as 04 03 02 01.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float f) {
    uint32_t v;
    // Copies the bit pattern; a cast would convert the number and lose its fraction.
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void V3(const Vec3 &p) {
    F32(p.x);
    F32(p.y);
    F32(p.z);
  }
  // A null array adds no bytes, and no length is written with the elements.
  template <typename T>
  void Vecs(const std::shared_ptr<std::vector<T>> &a, void (Out::*put)(const T &)) {
    if (a)
      for (const T &t : *a)
        (this->*put)(t);
  }
};

} // namespace

std::vector<uint8_t> WriteSceneFile(const Scene &scene) {
  std::vector<uint8_t> bytes;
  Out out{bytes};
  out.I32(scene.trackLength);
  out.I32(scene.materialCount);
  for (const SceneMaterial &m : scene.materials) {
    out.U8(m.nameLength);
    // The whole fixed-size array goes out, not just nameLength characters, so every material takes
    // equally many bytes.
    for (char c : m.name)
      out.U8(static_cast<uint8_t>(c));
    out.F32(m.additive);
    out.U32(m.textureId);
    out.F32(m.uScale);
    out.F32(m.vScale);
  }
  out.I32(scene.cameraCount);
  for (const SceneCamera &c : scene.cameras) {
    out.F32(c.fov);
    out.Vecs(c.eyeTrack, &Out::V3);
    out.Vecs(c.targetTrack, &Out::V3);
    if (c.scalarTrack)
      for (uint32_t v : *c.scalarTrack)
        out.U32(v);
  }
  out.I32(scene.objectCount);
  for (const SceneObject &o : scene.objects) {
    out.I32(o.vertexCount);
    out.Vecs(o.vertices, &Out::V3);
    if (o.texCoords)
      for (const TexCoord &t : *o.texCoords) {
        out.F32(t.u);
        out.F32(t.v);
      }
    out.I32(o.faceCount);
    if (o.faces)
      for (const Face &f : *o.faces) {
        out.I32(f.a);
        out.I32(f.b);
        out.I32(f.c);
      }
    out.Vecs(o.colors, &Out::V3);
    // The flag byte is written even when clear; the track follows only when it is set.
    out.U8(o.hasPosition ? 1 : 0);
    if (o.hasPosition)
      out.Vecs(o.positionTrack, &Out::V3);
    out.U8(o.hasTrackB ? 1 : 0);
    if (o.hasTrackB && o.trackB)
      bytes.insert(bytes.end(), o.trackB->begin(), o.trackB->end());
    out.U8(o.hasTrackC ? 1 : 0);
    if (o.hasTrackC)
      out.Vecs(o.trackC, &Out::V3);
    out.I32(o.material);
  }
  out.U32(scene.trailer);
  return bytes;
}

void SetMaterialName(SceneMaterial &material, const std::string &name) {
  // Clears what a longer earlier name would leave behind, since the writer emits the full array.
  std::memset(material.name, 0, sizeof material.name);
  size_t n = name.size() > 9 ? 9 : name.size();
  std::memcpy(material.name, name.data(), n);
  material.nameLength = static_cast<uint8_t>(n);
}

void SyncSceneCounts(Scene &scene) {
  scene.materialCount = static_cast<int32_t>(scene.materials.size());
  scene.cameraCount = static_cast<int32_t>(scene.cameras.size());
  scene.objectCount = static_cast<int32_t>(scene.objects.size());
  for (SceneObject &o : scene.objects) {
    // A null array counts as 0; trackLength and the track flags stay as they were.
    o.vertexCount = o.vertices ? static_cast<int32_t>(o.vertices->size()) : 0;
    o.faceCount = o.faces ? static_cast<int32_t>(o.faces->size()) : 0;
  }
}
