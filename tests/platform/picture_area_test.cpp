#include "platform/picture_area.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureAreaTest, TheLargestCentredAreaOfTheModesAspect) {
  struct Case {
    int32_t drawableWidth, drawableHeight, modeWidth, modeHeight;
    PictureArea expected;
  };
  const Case kCases[] = {
      {640, 480, 640, 480, {0, 0, 640, 480}},    // never resized: the whole window
      {1280, 960, 640, 480, {0, 0, 1280, 960}},  // a HiDPI drawable
      {1024, 768, 640, 480, {0, 0, 1024, 768}},  // maximised on a 4:3 screen
      {1000, 500, 640, 480, {166, 0, 667, 500}}, // wider: strips left and right
      {1024, 600, 640, 480, {112, 0, 800, 600}}, // a wide output in full screen
      {640, 700, 640, 480, {0, 110, 640, 480}},  // taller: strips below and above
      {641, 480, 640, 480, {0, 0, 640, 480}},    // a strip of one pixel goes to the right
      {643, 480, 640, 480, {1, 0, 640, 480}},
      {320, 1000, 1024, 768, {0, 380, 320, 240}},
      {0, 0, 640, 480, {0, 0, 0, 0}},                       // minimised: nothing to fit
      {4000000, 3000, 1024, 768, {1998000, 0, 4000, 3000}}, // no overflow in the products
  };
  for (const Case &c : kCases) {
    const PictureArea area =
        FitPicture(c.drawableWidth, c.drawableHeight, c.modeWidth, c.modeHeight);
    const auto where = ::testing::Message() << c.drawableWidth << "x" << c.drawableHeight << " for "
                                            << c.modeWidth << "x" << c.modeHeight;
    EXPECT_EQ(area.x, c.expected.x) << where;
    EXPECT_EQ(area.y, c.expected.y) << where;
    EXPECT_EQ(area.width, c.expected.width) << where;
    EXPECT_EQ(area.height, c.expected.height) << where;
  }
}

} // namespace
