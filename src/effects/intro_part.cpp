// The first part: the intro scene added onto the picture, with a blue flicker early on and,
// in its second half, the wire lines and the logo fading in behind it.
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/effect_util.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <GL/gl.h>

namespace {
// The intro time of the previous frame: the texture rotation runs one frame behind.
float previousTime = 0;

// A blue offset of 0.00 to 0.29, new every frame.
void Flicker() {
  SetColorOffset(0, 0, static_cast<float>(Random(30)) / 100.0f);
}
} // namespace

void ResetIntroPart() {
  previousTime = 0;
}

void IntroPart() {
  Scene &intro = DemoAssets.IntroScene;
  OpaqueDisablesBlend = false;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  if (SceneObject *object = effects::ObjectAt(intro, 5))
    object->visible = false;
  for (int32_t k : {0, 1})
    if (SceneObject *object = effects::ObjectAt(intro, k))
      object->textureRotation = true;
  TextureRotation = {previousTime, 2 * previousTime, previousTime};
  SetColorOffset(0, 0, 0);
  if (uint32_t p = GetMusicPosition(); p > 760000 && p < 840000)
    Flicker();
  if (uint32_t p = GetMusicPosition(); p > 870000 && p < 930000)
    Flicker();

  float time;
  if (uint32_t p = GetMusicPosition(); p > 1720000) {
    time = static_cast<float>(p) / 1000000.0f + 41.28f;
    const float fade = 1 - (time - 43) * 4;
    SetColorOffset(0.5f * fade, 0.5f * fade, 0.8f * fade);
    for (int32_t k : {1, 2})
      if (SceneObject *object = effects::ObjectAt(intro, k))
        object->visible = false;
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    ClearBeforeDraw = true;
    DrawSceneWire(DemoAssets.LineScene, (time - 43) * 19);
    ClearBeforeDraw = false;
    LogoOverlay(1 - fade);
  } else {
    time = static_cast<float>(p) / 40000.0f;
  }
  glEnable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  DrawScene(intro, time);
  previousTime = time;
  OpaqueDisablesBlend = true;
}
