/*
 * Checks GhostPart one frame at a time: which title scene objects are drawn normally, which follow
 * as added ghosts, and how bright each is. The tests set a music position, run the part and
 * compare the recorded draws with levels worked out from a replay of the random generator. The
 * fixture fills the whole asset set afresh for each test.
 */
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/fixtures.h"
#include "engine/engine.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class GhostPartTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitEngineState();
    MakeValidDemoAssets();
    GlRecorderClear();
  }
};

// Turns a part time into a music position: time 11 is 12450000, and one unit is 44000. Time 20
// gives 12450000 + 9 * 44000 = 12846000. Adding 0.5 makes the cast round to the nearest position.
uint32_t PositionAt(double time) {
  return static_cast<uint32_t>(12450000 + (time - 11) * 44000 + 0.5);
}

TEST_F(GhostPartTest, SceneWithoutGhostsThenEightGhostsInOrder) {
  FakeMusicPosition(PositionAt(20));
  GhostPart();
  const std::vector<Draw> draws = RecordedDraws();
  std::vector<std::string> expected;
  for (int i = 0; i < 22; ++i)
    expected.push_back("scene " + std::to_string(800 + i));
  for (int i = 22; i < 30; ++i)
    expected.push_back("single " + std::to_string(800 + i));
  EXPECT_EQ(DrawNames(draws), expected);
  EXPECT_NEAR(draws[0].time, 20, 1e-4);
  EXPECT_FLOAT_EQ(static_cast<float>(draws[0].colour[0]), 0.3f);
  EXPECT_FALSE(ClearBeforeDraw);
  EXPECT_FALSE(GlIsOn(GL_BLEND));
  EXPECT_EQ(GlState().depthMask, GL_TRUE);
}

// Part times -> factor on the random level of ghosts 22 to 25 (the dimming m, times the
// dying-away factor after T = 87) and of ghosts 26 to 29, and the fade.
TEST_F(GhostPartTest, GhostLevelsFollowTheMusic) {
  struct Case {
    uint32_t p;
    double first;  // ghosts 22 to 25
    double second; // ghosts 26 to 29
    double fade;
  };
  // Past T = 87 the first factor is 1 - (T - 87) / 2, which gives 0.5 at 88 and -8.5 at 106; it is
  // expected to run below zero without a limit. The fade starts after 19300000 and grows by 1 per
  // 80800.
  const Case kCases[] = {
      {PositionAt(20), 1, 0, 0},       {PositionAt(35), 1, 0, 0}, // the dimming test is strict
      {PositionAt(36.5), 0.5, 0, 0},   {PositionAt(40), 0.1, 0, 0},
      {PositionAt(62) - 4, 0.1, 0, 0}, {PositionAt(62), 1, 0, 0},
      {PositionAt(88), 0.5, 0, 0},     {PositionAt(90), -0.5, 0, 0},
      {PositionAt(106), -8.5, 0.5, 0}, {PositionAt(110), -10.5, 1, 0},
      {19300000, -38.840909, 1, 0},    {19400000, -39.977273, 1, 100000.0 / 80800},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.p);
    GlRecorderClear();
    FakeMusicPosition(c.p);
    // Taken before the frame, so that the replay yields the same eight values the part drew.
    const uint32_t state = RandomState();
    GhostPart();
    const std::vector<int32_t> r = ReplayRandom(state, {360, 360, 360, 360, 360, 360, 360, 360});
    const std::vector<Draw> draws = RecordedDraws();
    ASSERT_EQ(draws.size(), 30u);
    EXPECT_NEAR(draws[0].colour[0], 0.3 - c.fade, 1e-4);
    for (int g = 0; g < 8; ++g) {
      // A draw of 180 at T = 20 gives 0.5 for ghosts 22 to 25 and 0 for the other four.
      const double level = r[g] / 360.0 * (g < 4 ? c.first : c.second) - c.fade;
      // The tolerance grows with the level, since levels near -40 carry larger rounding errors
      // than those below 1.
      EXPECT_NEAR(draws[22 + g].colour[0], level, 2e-3 * std::max(1.0, std::abs(level)))
          << "ghost " << 22 + g;
      EXPECT_EQ(draws[22 + g].colour[3], 1);
    }
    EXPECT_FLOAT_EQ(TextureRotation.y, static_cast<float>(r[7]));
    EXPECT_EQ(RandomState(), [&] {
      uint32_t s = state;
      for (int i = 0; i < 8; ++i)
        s = s * 134775813u + 1u;
      return s;
    }()) << "eight draws per frame";
  }
}

TEST_F(GhostPartTest, GhostsAreAddedWithoutDepthWrites) {
  FakeMusicPosition(PositionAt(50));
  GhostPart();
  // Scene objects are coloured with glColor3f, so the first glColor4f marks the first ghost. Of
  // the blend and depth mask calls before it, only the last two matter, as they are the ones in
  // force.
  const ptrdiff_t firstGhost = GlFind("glColor4f");
  ASSERT_GE(firstGhost, 0);
  const std::vector<GlCall> &calls = GlCalls();
  std::vector<std::string> before;
  for (ptrdiff_t i = 0; i < firstGhost; ++i)
    if (calls[i].name == "glBlendFunc" || calls[i].name == "glDepthMask")
      before.push_back(GlCallText(calls[i]));
  ASSERT_GE(before.size(), 2u);
  EXPECT_EQ(before[before.size() - 2], "glBlendFunc(1, 1)");
  EXPECT_EQ(before.back(), "glDepthMask(0)");
}

} // namespace
