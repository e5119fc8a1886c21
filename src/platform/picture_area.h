// Where the picture goes in a window whose drawable size is not the mode's: a maximised or
// resized window, or a full screen that could not take the mode's size.
#pragma once

#include <cstdint>

struct PictureArea {
  int32_t x = 0; // from the left
  int32_t y = 0; // from the bottom, as glViewport counts
  int32_t width = 0;
  int32_t height = 0;
};

// The largest area of a drawable of drawableWidth x drawableHeight that keeps the aspect ratio
// of modeWidth x modeHeight, centred; the whole drawable when the ratios agree (a window never
// resized, or a HiDPI drawable at a whole multiple of the mode).
PictureArea FitPicture(int32_t drawableWidth, int32_t drawableHeight, int32_t modeWidth,
                       int32_t modeHeight);
