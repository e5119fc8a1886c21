// The fifth part: the mirror scene drawn twice, first reflected in the plane z = 0 without
// object 1, then itself on top with a cool grey tint.
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/effect_util.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <GL/gl.h>

void MirrorPart() {
  Scene &scene = DemoAssets.MirrorScene;
  // Measured from 8900000, not from the part's start: the scene starts at about 0.83.
  const float time = effects::Since(GetMusicPosition(), 8900000) / 60000.0f;
  SetColorOffset(0, 0, 0);
  GlobalScale = {1, 1, -1};
  if (SceneMaterial *material = effects::MaterialAt(scene, 1))
    material->additive = 0.5f;
  SceneObject *hidden = effects::ObjectAt(scene, 1);
  if (hidden)
    hidden->visible = false;
  DrawScene(scene, time);
  if (hidden)
    hidden->visible = true;
  GlobalScale = {1, 1, 1};
  ClearBeforeDraw = false;
  // Only depth: the reflection's colours stay, its depths must not hide the scene above it.
  // Depth writes on first: after an additive last object GL would skip the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  SetColorOffset(0.2f, 0.2f, 0.25f);
  DrawScene(scene, time);
  ClearBeforeDraw = true;
}
