// Flat pictures laid over the parts in normalised device coordinates: the logo, the caption
// strips and the side pictures that slide in and out at the lower left and right.
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/effect_util.h"
#include "platform/platform.h"

#include <GL/gl.h>

const float PictureOffsets[11] = {-0.3f, -1.3f, -0.1f, -0.9f, -0.4f, -0.7f,
                                  -1.0f, -0.4f, -0.7f, -0.9f, -0.2f};

namespace effects {

void ResetMatrices() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
}

void FlareQuad(float left, float right, float top, float bottom) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(left, 0, top);
  glTexCoord2f(0, 1);
  glVertex3f(left, 0, bottom);
  glTexCoord2f(1, 1);
  glVertex3f(right, 0, bottom);
  glTexCoord2f(1, 0);
  glVertex3f(right, 0, top);
  glEnd();
}

} // namespace effects

namespace {

struct Corner {
  float s, t, x, y;
};

// The common body of every overlay: identity matrices, texturing on, no depth test, one quad.
void DrawFlatQuad(TextureId texture, float red, float green, float blue,
                  const Corner (&corners)[4]) {
  effects::ResetMatrices();
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, texture);
  glColor3f(red, green, blue);
  glBegin(GL_QUADS);
  for (const Corner &c : corners) {
    glTexCoord2f(c.s, c.t);
    glVertex2f(c.x, c.y);
  }
  glEnd();
}

bool ValidPicture(int32_t index) {
  return index >= 0 && index < 11;
}

} // namespace

void LogoOverlay(float brightness) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  DrawFlatQuad(DemoAssets.LogoTexture, brightness, brightness, brightness,
               {{1, 0, 1, 1.5f}, {1, 1, 1, 0}, {0, 1, -1, 0}, {0, 0, -1, 1.5f}});
}

void CaptionOverlay(int32_t index) {
  // Past the last caption the timeline still calls, with 13: nothing to show.
  if (index < 0 || index >= 13)
    return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  DrawFlatQuad(DemoAssets.CaptionTextures[index], 1, 1, 1,
               {{1, 0, 0.9f, -0.65f}, {1, 1, 0.9f, -0.8f}, {0, 1, 0, -0.8f}, {0, 0, 0, -0.65f}});
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void DrawPictureLeft(int32_t index, float dx, float dy) {
  if (!ValidPicture(index))
    return;
  glDisable(GL_BLEND);
  DrawFlatQuad(DemoAssets.PictureTextures[index], 1, 1, 1,
               {{1, 0, -0.5f - dx, -0.5f - dy},
                {1, 1, -0.5f - dx, -1 - dy},
                {0, 1, -0.95f - dx, -1 - dy},
                {0, 0, -0.95f - dx, -0.5f - dy}});
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void DrawPictureRight(int32_t index, float dx, float dy) {
  if (!ValidPicture(index))
    return;
  glDisable(GL_BLEND);
  DrawFlatQuad(DemoAssets.PictureTextures[index], 1, 1, 1,
               {{1, 0, 0.9f + dx, -0.5f - dy},
                {1, 1, 0.9f + dx, -1 - dy},
                {0, 1, 0.45f + dx, -1 - dy},
                {0, 0, 0.45f + dx, -0.5f - dy}});
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void PictureOverlay() {
  constexpr uint32_t kStart = 3100000;
  constexpr uint32_t kSlot = 1490000;
  if (GetMusicPosition() <= kStart)
    return;
  // Positions are unsigned: a reading below the start wraps to a slot far past the last.
  const float phase = static_cast<float>((GetMusicPosition() - kStart) % kSlot * 10) / 149.0f;
  const uint32_t slot = (GetMusicPosition() - kStart) / kSlot;
  if (slot >= 11)
    return;
  const float offset = PictureOffsets[slot];
  const int32_t index = static_cast<int32_t>(slot);
  auto draw = [&](float dx) {
    if (slot % 2 == 0)
      DrawPictureLeft(index, dx, offset);
    else
      DrawPictureRight(index, dx, offset);
  };
  if (phase > 10000 && phase < 90000)
    draw(0);
  if (phase < 10000)
    draw((10000 - phase) / 10000);
  if (phase > 90000)
    draw((phase - 90000) / 10000);
}
