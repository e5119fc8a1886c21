// The picture's place in a resized window, checked the same way for every window layer (the
// SDL one and the Win32 one): a 320x240 mode, the client sizes it is resized to, and a part's
// frame drawn and read back from the presented buffer.
#pragma once

#include "platform/platform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace vxtest {

struct PicturePixel {
  int x, y;
  bool red; // else black
};

struct PictureCase {
  int width, height; // the drawable's size
  GLint viewport[4]; // where the picture goes
  std::vector<PicturePixel> pixels;
};

// A 320x240 picture in drawables wider, taller, twice as large, and back to the mode.
inline std::vector<PictureCase> ResizedPictureCases() {
  return {
      {500, 240, {90, 0, 320, 240}, {{45, 120, false}, {250, 120, true}, {455, 120, false}}},
      {320, 400, {0, 80, 320, 240}, {{160, 40, false}, {160, 200, true}, {160, 360, false}}},
      {640, 480, {0, 0, 640, 480}, {{1, 1, true}, {638, 478, true}}},
      {320, 240, {0, 0, 320, 240}, {{1, 1, true}, {318, 238, true}}}, // back as it began
  };
}

inline void ExpectViewport(GLint x, GLint y, GLint width, GLint height) {
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], x);
  EXPECT_EQ(viewport[1], y);
  EXPECT_EQ(viewport[2], width);
  EXPECT_EQ(viewport[3], height);
}

// A part's frame: whatever an earlier frame left in the buffer is green, the part clears to
// red (inside the scissor when the picture is letterboxed). The presented frame must be red
// in the picture and black beside it, and the part's clear colour kept. Mesa's software swap
// copies the back buffer out and leaves it as it was, so it still holds what was shown.
inline void DrawAndExpectPresented(bool letterboxed, const std::vector<PicturePixel> &pixels) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (letterboxed)
    glEnable(GL_SCISSOR_TEST);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  PresentFrame();
  for (const PicturePixel &p : pixels) {
    unsigned char rgba[4] = {};
    glReadPixels(p.x, p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[0], p.red ? 255 : 0) << p.x << "," << p.y;
    EXPECT_EQ(rgba[1], 0) << p.x << "," << p.y;
  }
  GLfloat colour[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  EXPECT_EQ(colour[0], 1.0f) << "the part's clear colour is kept";
}

// Checks the viewport, the scissor and the presented frame for a drawable of the case's size.
inline void ExpectPictureFor(const PictureCase &c) {
  ExpectViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
  const bool letterboxed = c.viewport[2] != c.width || c.viewport[3] != c.height;
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), letterboxed ? GL_TRUE : GL_FALSE);
  DrawAndExpectPresented(letterboxed, c.pixels);
}

} // namespace vxtest
