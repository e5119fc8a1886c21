#include "content/images/images.h"

#include <gtest/gtest.h>

TEST(Images, Sizes) {
  EXPECT_EQ(MakeMaterialTexture("glow").size(), 256u * 256 * 3);
  EXPECT_EQ(MakeLensFlare().size(), 256u * 256 * 3);
  EXPECT_EQ(MakeCaption(0).size(), 256u * 32 * 3);
  EXPECT_EQ(MakePicture(0).size(), 256u * 256 * 3);
  EXPECT_EQ(MakeScroller().size(), 512u * 1024 * 3);
  EXPECT_EQ(MakeLogo().size(), 512u * 512 * 3);
}
