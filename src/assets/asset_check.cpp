// The data's index assumptions, checked once after loading so that no part has to guard
// against a missing object or material while the demo runs.
#include "assets/demo_assets.h"

#include "assets/asset_names.h"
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
  namespace names = asset_names;
  Checker c{message};

  c.AtLeast(names::kFlareTable, "records", a.FlarePositions.size(), kFlareRecords);
  c.Materials(names::kLoadingScene, LoadingScene, 1);
  c.Camera(names::kLoadingScene, LoadingScene);
  c.Camera(names::kTunnelScene, a.TunnelScene);
  c.Materials(names::kMirrorScene, a.MirrorScene, 2);
  c.Objects(names::kMirrorScene, a.MirrorScene, 2);
  c.Camera(names::kMirrorScene, a.MirrorScene);
  c.Materials(names::kIntroScene, a.IntroScene, 1);
  c.Objects(names::kIntroScene, a.IntroScene, 6);
  c.Camera(names::kIntroScene, a.IntroScene);
  c.Camera(names::kLineScene, a.LineScene);
  c.AtLeast(names::kLogoImage, "bytes", a.LogoImage.size(), kLogoBytes);

  // The colour keys are the cycle scene's mesh coloured differently.
  c.Materials(names::kCycleScene, a.CycleScene, 2);
  c.Objects(names::kCycleScene, a.CycleScene, 11);
  c.Camera(names::kCycleScene, a.CycleScene);
  for (int k = 0; k < 7 && c.ok; ++k) {
    const Scene &key = a.CycleKeys[k];
    if (key.objects.size() != a.CycleScene.objects.size()) {
      c.Fail(std::string(names::kCycleKeys[k]) + ": needs " +
             std::to_string(a.CycleScene.objects.size()) + " objects like " + names::kCycleScene +
             ", has " + std::to_string(key.objects.size()));
      break;
    }
    for (size_t i = 0; i < key.objects.size(); ++i) {
      const SceneObject &drawn = a.CycleScene.objects[i];
      const SceneObject &colours = key.objects[i];
      if (colours.vertexCount != drawn.vertexCount ||
          UsableVertices(colours) < UsableVertices(drawn)) {
        c.Fail(std::string(names::kCycleKeys[k]) + ": object " + std::to_string(i) + " needs " +
               VertexCount(drawn) + " vertices like " + names::kCycleScene + ", has " +
               UsableCount(colours));
        break;
      }
    }
  }

  // The morph keys give object 1 its shapes.
  c.Materials(names::kMorphScene, a.MorphScene, 1);
  c.Objects(names::kMorphScene, a.MorphScene, 2);
  c.Camera(names::kMorphScene, a.MorphScene);
  for (int k = 0; k < 10 && c.ok; ++k) {
    const Scene &key = a.MorphKeys[k];
    if (!c.Objects(names::kMorphKeys[k], key, 2))
      break;
    const SceneObject &drawn = a.MorphScene.objects[1];
    const SceneObject &shape = key.objects[1];
    if (UsableVertices(shape) < UsableVertices(drawn) || shape.vertexCount < drawn.vertexCount)
      c.Fail(std::string(names::kMorphKeys[k]) + ": object 1 needs at least " + VertexCount(drawn) +
             " vertices like " + names::kMorphScene + ", has " + UsableCount(shape));
  }

  c.Materials(names::kEndScene, a.EndScene, 11);
  c.Camera(names::kEndScene, a.EndScene);

  // The ghosts follow objects 21 and 4, and object 21 wears object 4's colours.
  const Scene &title = a.TitleScene;
  c.Materials(names::kTitleScene, title, 14);
  c.Objects(names::kTitleScene, title, 30);
  c.Camera(names::kTitleScene, title);
  for (int index : {4, 21}) {
    if (!c.ok)
      break;
    const SceneObject &object = title.objects[index];
    if (!object.hasPosition || !object.positionTrack || object.positionTrack->empty())
      c.Fail(std::string(names::kTitleScene) + ": object " + std::to_string(index) +
             " needs a position track");
  }
  if (c.ok) {
    const SceneObject &object4 = title.objects[4];
    const SceneObject &object21 = title.objects[21];
    if (object21.vertexCount > object4.vertexCount ||
        UsableVertices(object21) < static_cast<size_t>(object21.vertexCount))
      c.Fail(std::string(names::kTitleScene) +
             ": object 21 takes the colours of object 4 and needs at most its " +
             VertexCount(object4) + " vertices, has " + VertexCount(object21));
  }
  return c.ok;
}
