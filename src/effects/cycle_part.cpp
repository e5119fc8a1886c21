// The second part: the cycle scene cross-fading through seven colourings, one object added
// again as a faint bluish glow, and a lens flare climbing in step with the colours.
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/effect_util.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

size_t Size(const SharedArray<Vec3> &array) {
  return array ? array->size() : 0;
}

} // namespace

void CycleColours(float x) {
  const int32_t whole = effects::Truncate(x);
  const int32_t k = effects::Wrap(whole, 6);
  const float f = x - static_cast<float>(whole);
  Scene &scene = DemoAssets.CycleScene;
  const Scene &from = DemoAssets.CycleKeys[k];
  const Scene &to = DemoAssets.CycleKeys[k + 1];
  const size_t objects = std::min({scene.objects.size(), from.objects.size(), to.objects.size()});
  for (size_t i = 0; i < objects; ++i) {
    SceneObject &object = scene.objects[i];
    const SharedArray<Vec3> &a = from.objects[i].colors;
    const SharedArray<Vec3> &b = to.objects[i].colors;
    size_t vertices = object.vertexCount < 0 ? 0 : static_cast<size_t>(object.vertexCount);
    vertices = std::min({vertices, Size(object.colors), Size(a), Size(b)});
    for (size_t j = 0; j < vertices; ++j) {
      const Vec3 &ca = (*a)[j];
      const Vec3 &cb = (*b)[j];
      Vec3 &c = (*object.colors)[j];
      c.x = ca.x + (cb.x - ca.x) * f;
      c.y = ca.y + (cb.y - ca.y) * f;
      c.z = ca.z + (cb.z - ca.z) * f;
    }
  }
}

float FlareHeading() {
  const double degrees = std::atan2(static_cast<double>(CameraEye.y - CameraTarget.y),
                                    static_cast<double>(CameraEye.x - CameraTarget.x)) *
                         180.0 / kPi;
  return static_cast<float>(degrees) + 90.0f;
}

void CyclePart() {
  Scene &scene = DemoAssets.CycleScene;
  glEnable(GL_CULL_FACE);
  const float time = effects::Since(GetMusicPosition(), 3090000) / 202000.0f;
  const float cycle = time * 35;
  CycleColours(cycle);
  SceneObject *glow = effects::ObjectAt(scene, 10);
  if (glow) {
    glow->visible = false;
    glow->useEngineColor = false;
  }
  glEnable(GL_DEPTH_TEST);
  SetColorOffset(0, 0, 0);
  // Not cleared by this part: the first frame after the intro's second half finds
  // ClearBeforeDraw false and draws over the intro's last picture.
  DrawScene(scene, time);
  ClearBeforeDraw = false;
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthMask(GL_FALSE);
  if (glow)
    DrawSingleObjectFlipped(scene, time, 10, 0.5f, 0.1f, 0.1f, 0.2f);

  // The flare rises 40 units per pair of colour keys, from -140 to 100, then jumps back.
  const int32_t whole = effects::Truncate(cycle);
  const int32_t k = effects::Wrap(whole, 6);
  const float y = static_cast<float>(k * 40 - 140) + (cycle - static_cast<float>(whole)) * 40;
  const float heading = FlareHeading();
  glTranslatef(0, y, 0);
  glRotatef(heading, 0, 0, 1);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, DemoAssets.FlareTexture);
  glColor3f(1, 1, 1);
  effects::FlareQuad(-10, 8, 42, 24);

  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  ClearBeforeDraw = true;
  glDisable(GL_CULL_FACE);
}
