// The fourth part: a flight through the tunnel scene among 51 lens flares turned towards the
// camera.
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/effect_util.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <GL/gl.h>

#include <algorithm>

void TunnelPart() {
  const float time = effects::Since(GetMusicPosition(), 5430000) / 40400.0f;
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  DrawScene(DemoAssets.TunnelScene, time);
  // The flares are placed in the frame of the model-view matrix the scene left behind.
  glPushMatrix();
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glDepthMask(GL_FALSE);
  glBindTexture(GL_TEXTURE_2D, DemoAssets.FlareTexture);
  glColor3f(1, 1, 1);
  const size_t count = std::min(static_cast<size_t>(std::max(DemoAssets.FlareCount, 0)),
                                DemoAssets.FlarePositions.size());
  for (size_t i = 0; i < count; ++i) {
    const Vec3 &flare = DemoAssets.FlarePositions[i];
    glPopMatrix();
    glPushMatrix();
    const float heading = FlareHeading();
    glTranslatef(flare.x, flare.y, flare.z);
    glRotatef(heading, 0, 0, 1);
    effects::FlareQuad(-20, 20, 20, -20);
  }
  glPopMatrix();
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}
