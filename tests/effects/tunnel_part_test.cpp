/*
 * Runs TunnelPart at chosen music positions and checks the recorded GL calls for the scene's two
 * objects and the flare quads drawn after them. The flares come from a table and a separate count
 * in DemoAssets, and the tests cover either one being the smaller. Point i lies at (i, 2i, -i), so
 * a flare in the wrong place or order shows in the numbers.
 */
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/fixtures.h"
#include "engine/engine.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

class TunnelPartTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitEngineState();
    DemoAssets = DemoAssetSet{};
    DemoAssets.TunnelScene = MakeScene(500, 2, 1);
    DemoAssets.FlareTexture = 66;
    DemoAssets.FlareCount = 51;
    // Nine points more than FlareCount, so drawing the whole table would give 60 quads, not 51.
    for (int i = 0; i < 60; ++i)
      DemoAssets.FlarePositions.push_back({float(i), float(2 * i), float(-i)});
    GlRecorderClear();
  }
};

TEST_F(TunnelPartTest, DrawsTheSceneAndExactlyFiftyOneFlares) {
  FakeMusicPosition(5430000 + 40400 * 10);
  TunnelPart();
  const std::vector<Draw> draws = RecordedDraws();
  ASSERT_EQ(draws.size(), 2u + 51u);
  EXPECT_EQ(draws[0].kind + " " + std::to_string(draws[0].marker), "scene 500");
  EXPECT_NEAR(draws[0].time, 10, 1e-4);
  for (size_t i = 2; i < draws.size(); ++i)
    EXPECT_EQ(draws[i].kind, "quad");

  // Each flare is placed from the saved matrix at its own point.
  const std::vector<GlCall> moves = GlCallsNamed("glTranslatef");
  ASSERT_GE(moves.size(), 51u);
  // The flares' moves are the last 51 recorded. The assertion above keeps this unsigned
  // subtraction from wrapping.
  const size_t first = moves.size() - 51;
  for (int i = 0; i < 51; ++i)
    EXPECT_EQ(moves[first + i], Gl("glTranslatef", {float(i), float(2 * i), float(-i)}));
  // ... so each quad is centred on its own point in the scene's frame, wherever the others are.
  EXPECT_EQ(GlStackDepth(GL_MODELVIEW), 1u);
  // With the stack back at depth 1, the top matrix is the one the flares were placed from.
  const GlMatrix &sceneFrame = GlTopMatrix(GL_MODELVIEW);
  const std::vector<GlCall> vertices = GlCallsNamed("glVertex3f");
  ASSERT_GE(vertices.size(), 51u * 4);
  const size_t firstCorner = vertices.size() - 51 * 4;
  for (int i = 0; i < 51; ++i) {
    std::array<double, 3> centre{};
    for (size_t corner = 0; corner < 4; ++corner)
      for (size_t axis = 0; axis < 3; ++axis)
        centre[axis] += vertices[firstCorner + i * 4 + corner].world[axis] / 4;
    const std::array<double, 4> expected = GlApply(sceneFrame, i, 2 * i, -i);
    for (size_t axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(centre[axis], expected[axis], 1e-3) << "flare " << i << " axis " << axis;
  }
  EXPECT_EQ(GlState().boundTexture2D, 66u);
  EXPECT_FALSE(GlIsOn(GL_BLEND));
  EXPECT_EQ(GlState().depthMask, GL_TRUE);
}

TEST_F(TunnelPartTest, AShortFlareTableDrawsOnlyWhatItHolds) {
  // FlareCount stays 51, so the table's length has to be the limit. Each object and each flare
  // makes one glBegin: 2 + 7.
  DemoAssets.FlarePositions.resize(7);
  FakeMusicPosition(6000000);
  TunnelPart();
  EXPECT_EQ(GlCountOf("glBegin"), 2u + 7u);
  EXPECT_EQ(GlStackDepth(GL_MODELVIEW), 1u);
}

TEST_F(TunnelPartTest, FlaresFaceTheEyeAndStayPutBetweenFrames) {
  FakeMusicPosition(6000000);
  TunnelPart();
  // This has to be a copy, since the recorder is cleared before the second frame.
  const std::vector<GlCall> first = GlCalls();
  for (const GlCall &turn : GlCallsNamed("glRotatef"))
    EXPECT_NEAR(turn.args[0], 0.0, 1e-4); // the fixture's eye looks along +y
  GlRecorderClear();
  TunnelPart();
  EXPECT_EQ(GlCalls(), first);
}

} // namespace
