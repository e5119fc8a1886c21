// The third part: object 1 of the morph scene flowing through nine shapes, drawn solid, the
// rest of the scene as glowing wire lines.
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/effect_util.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

template <typename T> size_t Size(const SharedArray<T> &array) {
  return array ? array->size() : 0;
}

} // namespace

void MorphObject(float x) {
  const int32_t whole = effects::Truncate(x);
  const int32_t k = effects::Wrap(whole, 9);
  const float f = x - static_cast<float>(whole);
  SceneObject *target = effects::ObjectAt(DemoAssets.MorphScene, 1);
  const SceneObject *a = effects::ObjectAt(DemoAssets.MorphKeys[k], 1);
  const SceneObject *b = effects::ObjectAt(DemoAssets.MorphKeys[k + 1], 1);
  if (!target || !a || !b)
    return;
  size_t vertices = target->vertexCount < 0 ? 0 : static_cast<size_t>(target->vertexCount);
  vertices = std::min({vertices, Size(target->vertices), Size(target->texCoords), Size(a->vertices),
                       Size(a->colors), Size(b->vertices), Size(b->colors)});
  for (size_t j = 0; j < vertices; ++j) {
    const Vec3 &va = (*a->vertices)[j];
    const Vec3 &vb = (*b->vertices)[j];
    Vec3 &v = (*target->vertices)[j];
    v.x = va.x + (vb.x - va.x) * f;
    v.y = va.y + (vb.y - va.y) * f;
    v.z = va.z + (vb.z - va.z) * f;
    // The keys' colours are the morphing object's texture mapping: blue is u, green is v.
    const Vec3 &ca = (*a->colors)[j];
    const Vec3 &cb = (*b->colors)[j];
    TexCoord &uv = (*target->texCoords)[j];
    uv.u = ca.z + (cb.z - ca.z) * f;
    uv.v = ca.y + (cb.y - ca.y) * f;
  }
}

void MorphPart() {
  Scene &scene = DemoAssets.MorphScene;
  const float time = effects::Since(GetMusicPosition(), 4260000) / 40400.0f + 3;
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  MorphObject((time - 3) * 0.5f);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  SceneObject *morphing = effects::ObjectAt(scene, 1);
  if (morphing)
    DrawSingleObject(scene, time, 1, 1, 1, 1, 1);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Only now: the first frame still draws object 1 in the engine colour, black.
  if (morphing) {
    morphing->visible = false;
    morphing->useEngineColor = false;
  }
  ClearBeforeDraw = false;
  DrawSceneWire(scene, time);
  ClearBeforeDraw = true;
}
