// The picture in a window whose drawable size is not the mode's (resized, maximised, or a
// full screen that kept the desktop's size): the viewport on the largest centred area with the
// mode's aspect ratio (picture_area.h), the scissor keeping every clear and draw inside it, and
// the strips beside it black. A drawable of the mode's size gets the one glViewport call of
// old and nothing else. Shared by the window layers; the GL context must be current.
#pragma once

#include "platform/picture_area.h"

#include <cstdint>

struct PictureViewport {
  int32_t modeWidth = 0;
  int32_t modeHeight = 0;
  // The drawable size the viewport was last set for, and where the picture sits in it.
  int32_t drawableWidth = 0;
  int32_t drawableHeight = 0;
  PictureArea picture;
  bool letterboxed = false; // the picture does not fill the drawable: the scissor is on
};

// Starts over for a new context whose picture has the mode's size.
void ResetPictureViewport(PictureViewport &view, int32_t modeWidth, int32_t modeHeight);

// Sets the viewport (and the scissor) for a drawable of width x height; nothing when the size
// is unchanged or empty (a minimised window).
void FollowDrawableSize(PictureViewport &view, int32_t width, int32_t height);

// Clears the strips beside the picture to black, before every swap while letterboxed, so that
// whichever buffer comes round shows them black; the parts' clear colour is kept.
void ClearOutsidePicture(const PictureViewport &view);
