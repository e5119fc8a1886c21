// Writes a few valid scenes as seeds for fuzz_scene into the folder given as argument.
#include "content/scene_writer.h"

#include <cstdio>
#include <string>

namespace {

// Each point depends on its index alone: with step 3, index 2 gives {6, 1, -6}.
Track Points(int count, float step) {
  Track track = MakeSharedArray<Vec3>(size_t(count));
  for (int i = 0; i < count; ++i)
    (*track)[size_t(i)] = {step * float(i), 1, -step * float(i)};
  return track;
}

SceneObject Mesh(int vertices, int material) {
  SceneObject o;
  o.vertices = MakeSharedArray<Vec3>(size_t(vertices));
  o.texCoords = MakeSharedArray<TexCoord>(size_t(vertices));
  o.colors = MakeSharedArray<Vec3>(size_t(vertices));
  for (int i = 0; i < vertices; ++i) {
    (*o.vertices)[size_t(i)] = {float(i), float(i % 3), 2};
    (*o.texCoords)[size_t(i)] = {0.5f * float(i), 0.25f};
    (*o.colors)[size_t(i)] = {0.5f, 0.25f, 1};
  }
  o.faces = MakeSharedArray<Face>(0);
  // Each face takes three consecutive vertices, so 5 vertices give 3 faces, the last being {2, 3,
  // 4}, and fewer than 3 give none. No index reaches the vertex count.
  for (int i = 0; i + 2 < vertices; ++i)
    o.faces->push_back({i, i + 1, i + 2});
  o.material = material;
  return o;
}

Scene Base(int trackLength) {
  Scene s;
  s.trackLength = trackLength;
  SceneCamera camera;
  camera.eyeTrack = Points(trackLength, 1);
  camera.targetTrack = Points(trackLength, -1);
  camera.scalarTrack = MakeSharedArray<uint32_t>(size_t(trackLength));
  s.cameras = {camera};
  return s;
}

// The scene is taken by value, so SyncSceneCounts works on this copy. It has to run first, because
// WriteSceneFile is given its result.
void Save(const std::string &path, Scene scene) {
  SyncSceneCounts(scene);
  std::vector<uint8_t> bytes = WriteSceneFile(scene);
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2)
    return 2;
  const std::string dir = argv[1];
  Save(dir + "/camera_only.kvo", Base(4));

  Scene one = Base(7);
  SceneMaterial stone;
  SetMaterialName(stone, "stone");
  one.materials = {stone};
  one.objects = {Mesh(5, 0)};
  // The flag and its track are set together, and the 7 points match the track length passed to
  // Base.
  one.objects[0].hasPosition = true;
  one.objects[0].positionTrack = Points(7, 3);
  Save(dir + "/one_object.kvo", one);

  Scene two = Base(4);
  SceneMaterial glow;
  SetMaterialName(glow, "glow");
  glow.additive = 1;
  two.materials = {stone, glow};
  // The material numbers are positions in the list above, so the first object uses glow and the
  // second stone.
  two.objects = {Mesh(4, 1), Mesh(3, 0)};
  two.objects[0].hasTrackB = true;
  // This makes 64 bytes, 16 for each of the 4 steps of the track length.
  two.objects[0].trackB = MakeSharedArray<uint8_t>(4 * 16);
  two.objects[1].hasTrackC = true;
  two.objects[1].trackC = Points(4, 2);
  Save(dir + "/two_objects.kvo", two);
  return 0;
}
