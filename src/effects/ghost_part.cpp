// The sixth part: the title scene with a grey lift, eight flickering ghost objects added over
// it, and a fade to black at the end.
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/effect_util.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <GL/gl.h>

void GhostPart() {
  Scene &scene = DemoAssets.TitleScene;
  float fade = 0;
  if (GetMusicPosition() > 19300000)
    fade = effects::Since(GetMusicPosition(), 19300000) / 80800.0f;
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  const float time = effects::Since(GetMusicPosition(), 12450000) / 44000.0f + 11;
  SetColorOffset(0.3f - fade, 0.3f - fade, 0.3f - fade);
  ClearBeforeDraw = true;
  DrawScene(scene, time);
  ClearBeforeDraw = false;
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthMask(GL_FALSE);

  // The ghosts exist only from object 29 on; the random draws happen regardless so that the
  // sequence stays the same.
  const bool ghosts = scene.objects.size() >= 30;
  for (int32_t k = 22; k <= 25; ++k) {
    const int32_t r = Random(360);
    TextureRotation.y = static_cast<float>(r);
    float level = static_cast<float>(r) / 360.0f;
    float m = 1;
    if (time > 35 && time < 62)
      m = 1 - (time - 35) / 3;
    if (m > 1)
      m = 1;
    if (m < 0.1f)
      m = 0.1f;
    if (time > 87)
      level = level * (1 - (time - 87) / 2);
    SetColorOffset(level * m - fade, level * m - fade, level * m - fade);
    if (ghosts)
      DrawSingleObjectFlipped(scene, time, k, 1, 1, 1, 1);
  }
  for (int32_t k = 26; k <= 29; ++k) {
    float m = 0;
    const int32_t r = Random(360);
    TextureRotation.y = static_cast<float>(r);
    float level = static_cast<float>(r) / 360.0f;
    if (time > 105)
      m = (time - 105) / 2;
    if (m > 1)
      m = 1;
    level = level * m;
    SetColorOffset(level - fade, level - fade, level - fade);
    if (ghosts)
      DrawSingleObjectFlipped(scene, time, k, 1, 1, 1, 1);
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}
