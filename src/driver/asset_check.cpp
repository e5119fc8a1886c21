// The data's index assumptions, checked once after loading so that no part has to guard
// against a missing object or material while the demo runs.
#include "driver/demo_assets.h"

#include "engine/engine.h"

#include <algorithm>
#include <string>

namespace {

struct Checker {
  std::string *message;
  bool ok = true;

  // Records the first break only: that is the one the viewer is told about.
  bool Fail(const std::string &text) {
    if (ok && message)
      *message = text;
    ok = false;
    return false;
  }

  bool AtLeast(const char *file, const char *what, size_t has, size_t needs) {
    if (!ok)
      return false;
    if (has >= needs)
      return true;
    std::string unit = what;
    if (needs == 1 && !unit.empty() && unit.back() == 's')
      unit.pop_back(); // "1 camera", "1 material"
    return Fail(std::string(file) + ": needs at least " + std::to_string(needs) + " " + unit +
                ", has " + std::to_string(has));
  }

  bool Objects(const char *file, const Scene &scene, size_t needs) {
    return AtLeast(file, "objects", Usable(scene.objectCount, scene.objects), needs);
  }
  bool Materials(const char *file, const Scene &scene, size_t needs) {
    return AtLeast(file, "materials", Usable(scene.materialCount, scene.materials), needs);
  }
  // Every drawn scene is seen through its camera 0.
  bool Camera(const char *file, const Scene &scene) {
    return AtLeast(file, "cameras", Usable(scene.cameraCount, scene.cameras), 1);
  }

  // A count and its array should agree; where they don't, only the smaller is real.
  template <typename T> static size_t Usable(int32_t count, const std::vector<T> &array) {
    return count < 0 ? 0 : std::min(static_cast<size_t>(count), array.size());
  }
};

// The vertex count an object's arrays can really serve (they may be shared with, or taken
// from, another object).
size_t UsableVertices(const SceneObject &object) {
  size_t n = object.vertexCount < 0 ? 0 : static_cast<size_t>(object.vertexCount);
  auto limit = [&n](const auto &array) {
    size_t size = array ? array->size() : 0;
    if (size < n)
      n = size;
  };
  limit(object.vertices);
  limit(object.texCoords);
  limit(object.colors);
  return n;
}

std::string VertexCount(const SceneObject &object) {
  return std::to_string(object.vertexCount);
}

// What an object really offers: its count, or fewer when its arrays are short.
std::string UsableCount(const SceneObject &object) {
  size_t usable = UsableVertices(object);
  if (object.vertexCount >= 0 && static_cast<size_t>(object.vertexCount) < usable)
    usable = static_cast<size_t>(object.vertexCount);
  return std::to_string(usable);
}

} // namespace

bool CheckDemoAssets(std::string *message) {
  const DemoAssetSet &a = DemoAssets;
  static const char *const kCycleNames[7] = {"s1.kvo", "s2.kvo", "s3.kvo", "s4.kvo",
                                             "s5.kvo", "s6.kvo", "s7.kvo"};
  static const char *const kMorphNames[10] = {"1.kvo", "2.kvo", "3.kvo", "4.kvo", "5.kvo",
                                              "6.kvo", "7.kvo", "8.kvo", "9.kvo", "1.kvo"};
  Checker c{message};

  c.AtLeast("flares.dat", "records", a.FlarePositions.size(), kFlareRecords);
  c.Materials("loading.kvo", LoadingScene, 1);
  c.Camera("loading.kvo", LoadingScene);
  c.Camera("tunnel.kvo", a.TunnelScene);
  c.Materials("mirror.kvo", a.MirrorScene, 2);
  c.Objects("mirror.kvo", a.MirrorScene, 2);
  c.Camera("mirror.kvo", a.MirrorScene);
  c.Materials("d1.kvo", a.IntroScene, 1);
  c.Objects("d1.kvo", a.IntroScene, 6);
  c.Camera("d1.kvo", a.IntroScene);
  c.Camera("line.kvo", a.LineScene);
  c.AtLeast("vorlanix.raw", "bytes", a.LogoImage.size(), kLogoBytes);

  // The colour keys are the cycle scene's mesh coloured differently.
  c.Materials("s1.kvo", a.CycleScene, 2);
  c.Objects("s1.kvo", a.CycleScene, 11);
  c.Camera("s1.kvo", a.CycleScene);
  for (int k = 0; k < 7 && c.ok; ++k) {
    const Scene &key = a.CycleKeys[k];
    if (key.objects.size() != a.CycleScene.objects.size()) {
      c.Fail(std::string(kCycleNames[k]) + ": needs " +
             std::to_string(a.CycleScene.objects.size()) + " objects like s1.kvo, has " +
             std::to_string(key.objects.size()));
      break;
    }
    for (size_t i = 0; i < key.objects.size(); ++i) {
      const SceneObject &drawn = a.CycleScene.objects[i];
      const SceneObject &colours = key.objects[i];
      if (colours.vertexCount != drawn.vertexCount ||
          UsableVertices(colours) < UsableVertices(drawn)) {
        c.Fail(std::string(kCycleNames[k]) + ": object " + std::to_string(i) + " needs " +
               VertexCount(drawn) + " vertices like s1.kvo, has " + UsableCount(colours));
        break;
      }
    }
  }

  // The morph keys give object 1 its shapes.
  c.Materials("1.kvo", a.MorphScene, 1);
  c.Objects("1.kvo", a.MorphScene, 2);
  c.Camera("1.kvo", a.MorphScene);
  for (int k = 0; k < 10 && c.ok; ++k) {
    const Scene &key = a.MorphKeys[k];
    if (!c.Objects(kMorphNames[k], key, 2))
      break;
    const SceneObject &drawn = a.MorphScene.objects[1];
    const SceneObject &shape = key.objects[1];
    if (UsableVertices(shape) < UsableVertices(drawn) || shape.vertexCount < drawn.vertexCount)
      c.Fail(std::string(kMorphNames[k]) + ": object 1 needs at least " + VertexCount(drawn) +
             " vertices like 1.kvo, has " + UsableCount(shape));
  }

  c.Materials("hal.kvo", a.EndScene, 11);
  c.Camera("hal.kvo", a.EndScene);

  // The ghosts follow objects 21 and 4, and object 21 wears object 4's colours.
  const Scene &title = a.TitleScene;
  c.Materials("vorlanix.kvo", title, 14);
  c.Objects("vorlanix.kvo", title, 30);
  c.Camera("vorlanix.kvo", title);
  for (int index : {4, 21}) {
    if (!c.ok)
      break;
    const SceneObject &object = title.objects[index];
    if (!object.hasPosition || !object.positionTrack || object.positionTrack->empty())
      c.Fail("vorlanix.kvo: object " + std::to_string(index) + " needs a position track");
  }
  if (c.ok) {
    const SceneObject &object4 = title.objects[4];
    const SceneObject &object21 = title.objects[21];
    if (object21.vertexCount > object4.vertexCount ||
        UsableVertices(object21) < static_cast<size_t>(object21.vertexCount))
      c.Fail("vorlanix.kvo: object 21 takes the colours of object 4 and needs at most its " +
             VertexCount(object4) + " vertices, has " + VertexCount(object21));
  }
  return c.ok;
}
