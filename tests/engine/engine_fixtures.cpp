#include "engine/engine_fixtures.h"

#include "archive/zfs.h"
#include "engine/console.h"
#include "tests/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

Track RampTrack(int32_t count, Vec3 base) {
  Track track = MakeSharedArray<Vec3>(size_t(count));
  for (int32_t i = 0; i < count; ++i)
    (*track)[size_t(i)] = {base.x + float(i), base.y + 10.0f * float(i),
                           base.z + 100.0f * float(i)};
  return track;
}

SceneCamera FixedCamera(int32_t trackLength) {
  SceneCamera camera;
  camera.fov = 60;
  camera.eyeTrack = MakeSharedArray<Vec3>(size_t(trackLength));
  camera.targetTrack = MakeSharedArray<Vec3>(size_t(trackLength));
  camera.scalarTrack = MakeSharedArray<uint32_t>(size_t(trackLength));
  for (Vec3& p : *camera.eyeTrack)
    p = {0, -100, 0};
  return camera;
}

SceneObject TriangleObject(int32_t triangles, int32_t material) {
  SceneObject o;
  const int32_t n = 3 * triangles;
  o.vertexCount = n;
  o.vertices = MakeSharedArray<Vec3>(size_t(n));
  o.texCoords = MakeSharedArray<TexCoord>(size_t(n));
  o.colors = MakeSharedArray<Vec3>(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    float f = float(i);
    (*o.vertices)[size_t(i)] = {f, 2 * f, 3 * f};
    (*o.texCoords)[size_t(i)] = {f / 8, f / 16};
    (*o.colors)[size_t(i)] = {0.1f * (f + 1), 0.2f * (f + 1), 0.3f * (f + 1)};
  }
  o.faceCount = triangles;
  o.faces = MakeSharedArray<Face>(size_t(triangles));
  for (int32_t t = 0; t < triangles; ++t)
    (*o.faces)[size_t(t)] = {3 * t, 3 * t + 1, 3 * t + 2};
  o.material = material;
  return o;
}

SceneMaterial NamedMaterial(const std::string& name, float additive, TextureId id) {
  SceneMaterial m;
  SetMaterialName(m, name);
  m.additive = additive;
  m.textureId = id;
  return m;
}

Scene SmallScene(int32_t objects) {
  Scene s;
  s.trackLength = 4;
  s.materials = {NamedMaterial("stone", 0, 7), NamedMaterial("glow", 0.5f, 8)};
  s.cameras = {FixedCamera(4)};
  for (int32_t i = 0; i < objects; ++i)
    s.objects.push_back(TriangleObject(2));
  s.trailer = 0x12345678;
  SyncSceneCounts(s);
  return s;
}

ScratchDir::ScratchDir() {
  path_ = vxtest::MakeTempFolder("vx-engine-").string();
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::FILE* f = std::fopen((path_ + "/" + name).c_str(), "wb");
  if (!f)
    throw std::runtime_error("cannot write " + name);
  if (!bytes.empty())
    std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void ResetEngineForTest(std::string* console) {
  InitEngineState();
  ColorOffset = {};
  TextureRotation = {};
  CameraEye = CameraTarget = ObjectOffset = {};
  LoadingActive = false;
  LoadProgress = 0;
  LoadingScene = Scene{};
  FramePresenter = nullptr;
  SetConsoleCapture(console);
  zfsIOResult();
}
