// The last part: the end scene at full brightness with random texture glitches, and the
// closing text scrolling up over it.
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/effect_util.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <GL/gl.h>

void EndPart() {
  Scene &scene = DemoAssets.EndScene;
  const float time = effects::Since(GetMusicPosition(), 19500000) / 85000.0f;
  ClearBeforeDraw = true;
  SetColorOffset(1, 1, 1); // vertex colours pushed to white: the textures show unmodulated
  // Three chances in a hundred per frame: one of materials 3 to 10 takes one of the eight
  // textures those materials were loaded with (DemoAssets.EndSceneTextures).
  if (Random(100) < 3) {
    const int32_t material = 3 + Random(8);
    const int32_t source = Random(8);
    if (SceneMaterial *target = effects::MaterialAt(scene, material))
      target->textureId = DemoAssets.EndSceneTextures[source];
  }
  DrawScene(scene, time * 1.7f);

  effects::ResetMatrices();
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, DemoAssets.ScrollerTexture);
  glColor3f(1, 1, 1);
  const float top = time / 5 - 1;
  const float bottom = time / 5 - 6;
  glBegin(GL_QUADS);
  glTexCoord2f(1, 0);
  glVertex2f(0.8f, top);
  glTexCoord2f(1, 1);
  glVertex2f(0.8f, bottom);
  glTexCoord2f(0, 1);
  glVertex2f(-0.8f, bottom);
  glTexCoord2f(0, 0);
  glVertex2f(-0.8f, top);
  glEnd();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
}
