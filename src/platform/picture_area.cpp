#include "platform/picture_area.h"

PictureArea FitPicture(int32_t drawableWidth, int32_t drawableHeight, int32_t modeWidth,
                       int32_t modeHeight) {
  PictureArea area{0, 0, drawableWidth, drawableHeight};
  if (drawableWidth <= 0 || drawableHeight <= 0 || modeWidth <= 0 || modeHeight <= 0)
    return area;
  // Cross products in 64 bits: which side limits the picture, and the other side rounded to
  // the nearest pixel.
  const int64_t wide = int64_t{drawableWidth} * modeHeight;
  const int64_t tall = int64_t{drawableHeight} * modeWidth;
  if (wide > tall) {
    area.width = static_cast<int32_t>((tall + modeHeight / 2) / modeHeight);
    area.x = (drawableWidth - area.width) / 2;
  } else if (tall > wide) {
    area.height = static_cast<int32_t>((wide + modeWidth / 2) / modeWidth);
    area.y = (drawableHeight - area.height) / 2;
  }
  return area;
}
