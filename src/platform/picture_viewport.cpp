/*
 * Fits a picture of fixed aspect ratio into a drawable whose size may change. The reset stores the
 * mode, a new drawable size recomputes the area and sets the GL viewport and scissor from it, and
 * the clearing step reads that stored area to find the borders.
 */
#include "platform/picture_viewport.h"

#include <GL/gl.h>

void ResetPictureViewport(PictureViewport &view, int32_t modeWidth, int32_t modeHeight) {
  // Zeroes the drawable size too, so the next non-empty size counts as a change and sets the
  // viewport.
  view = PictureViewport{};
  view.modeWidth = modeWidth;
  view.modeHeight = modeHeight;
}

void FollowDrawableSize(PictureViewport &view, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || (width == view.drawableWidth && height == view.drawableHeight))
    return;
  view.drawableWidth = width;
  view.drawableHeight = height;
  const PictureArea &picture = view.picture =
      FitPicture(width, height, view.modeWidth, view.modeHeight);
  glViewport(picture.x, picture.y, picture.width, picture.height);
  const bool fills = picture.width == width && picture.height == height;
  if (!fills) {
    glScissor(picture.x, picture.y, picture.width, picture.height);
    glEnable(GL_SCISSOR_TEST);
  } else if (view.letterboxed) {
    glDisable(GL_SCISSOR_TEST);
  }
  view.letterboxed = !fills;
}

void ClearOutsidePicture(const PictureViewport &view) {
  const PictureArea &picture = view.picture;
  GLfloat colour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  const int32_t right = picture.x + picture.width;
  const int32_t top = picture.y + picture.height;
  // Left, right, bottom, top. A 640x480 mode in a 1920x1080 drawable gives a 1440 wide picture at
  // x 240: two strips 240 wide, while the other two have height 0 and are skipped.
  const int32_t strips[4][4] = {{0, 0, picture.x, view.drawableHeight},
                                {right, 0, view.drawableWidth - right, view.drawableHeight},
                                {0, 0, view.drawableWidth, picture.y},
                                {0, top, view.drawableWidth, view.drawableHeight - top}};
  for (const auto &strip : strips) {
    if (strip[2] > 0 && strip[3] > 0) {
      glScissor(strip[0], strip[1], strip[2], strip[3]);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  }
  // glClear obeys the scissor, so the picture's rectangle must return or later clears would stay
  // confined to the last strip.
  glScissor(picture.x, picture.y, picture.width, picture.height);
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
}
