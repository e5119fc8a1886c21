/*
 * Runs single frames of EndPart at chosen music positions and checks the recorded GL calls, the
 * scene's material textures and the random generator's state. The fixture rebuilds the engine
 * state and a small end scene, then clears the recorder so that only the part's own calls are
 * read. Frames change the scene's textures and the generator, so the glitch test keeps its own
 * model of both.
 */
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/fixtures.h"
#include "engine/engine.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

namespace {

class EndPartTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitEngineState();
    DemoAssets = DemoAssetSet{};
    DemoAssets.EndScene = MakeScene(700, 2, 11);
    // The slots copy the textures of materials 3 to 10, which is why the scene needs 11 materials.
    // MakeScene numbers textures from 1000, so slot k holds 1003 + k.
    for (int k = 0; k < 8; ++k)
      DemoAssets.EndSceneTextures[k] = DemoAssets.EndScene.materials[3 + k].textureId;
    DemoAssets.ScrollerTexture = 88;
    GlRecorderClear();
  }
};

// One step of the random generator, computed apart from the engine; unsigned overflow wraps modulo
// 2^32 and is part of the formula.
uint32_t Advance(uint32_t state) {
  return state * 134775813u + 1u;
}

// Part times -> the scroller's top and bottom edges.
TEST_F(EndPartTest, ScrollerRisesFromBelowTheScreenToBeyondItsTop) {
  struct Case {
    uint32_t p;
    double top;
  };
  // With T = (p - 19500000) / 85000 the top edge is -1 + T / 5. At 850000 past the start T is 10
  // and the top is 1; at T = 35 the top is 6, so the bottom, 5 lower, has reached the screen's top
  // edge.
  const Case kCases[] = {{19500004, -1 + 4.0 / 85000 / 5},
                         {19500000 + 850000, 1},
                         {19500000 + 85000 * 35, 6},
                         {19500000 + 42500, -0.9}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.p);
    GlRecorderClear();
    FakeMusicPosition(c.p);
    EndPart();
    const std::vector<GlCall> v = GlCallsNamed("glVertex2f");
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].args[0], 0.8, 1e-6);
    EXPECT_NEAR(v[0].args[1], c.top, 1e-5);
    EXPECT_NEAR(v[1].args[1], c.top - 5, 1e-5);
    EXPECT_NEAR(v[2].args[0], -0.8, 1e-6);
    EXPECT_EQ(GlState().boundTexture2D, 88u);
  }
}

TEST_F(EndPartTest, SceneAtFullBrightnessThenTheScrollerAdded) {
  FakeMusicPosition(19500000 + 85000 * 10);
  EndPart();
  const std::vector<Draw> draws = RecordedDraws();
  EXPECT_EQ(DrawNames(draws), (std::vector<std::string>{"scene 700", "scene 701", "quad 0"}));
  EXPECT_NEAR(draws[0].time, 17, 1e-4); // T x 1.7
  EXPECT_EQ(draws[0].colour, (std::array<double, 4>{1, 1, 1, 1}));
  EXPECT_EQ(GlCountOf("glClear"), 1u);
  EXPECT_TRUE(ClearBeforeDraw);
  EXPECT_FALSE(GlIsOn(GL_BLEND));
  EXPECT_TRUE(GlIsOn(GL_DEPTH_TEST));
  EXPECT_EQ(GlState().matrixMode, static_cast<GLenum>(GL_TEXTURE));
}

// Each frame draws Random(100); below 3 a glitch draws the material (3 + Random(8)) and the
// texture (Random(8)) as well. Replaying the generator alongside checks every frame.
TEST_F(EndPartTest, GlitchesDrawThreeValuesAndQuietFramesOne) {
  SetRandomState(12345);
  uint32_t state = 12345;
  TextureId expected[11];
  for (int m = 0; m < 11; ++m)
    expected[m] = DemoAssets.EndScene.materials[m].textureId;
  int glitches = 0;
  FakeMusicPosition(20000000);
  for (int frame = 0; frame < 1000; ++frame) {
    GlRecorderClear();
    EndPart();
    state = Advance(state);
    // The high half of state * 100 is a value from 0 to 99; a state of 2^31 gives 50. The product
    // needs 64 bits, or the part being shifted down would be lost.
    if (static_cast<int32_t>((uint64_t(state) * 100) >> 32) < 3) {
      ++glitches;
      state = Advance(state);
      const int m = 3 + static_cast<int>((uint64_t(state) * 8) >> 32);
      state = Advance(state);
      const int s = static_cast<int>((uint64_t(state) * 8) >> 32);
      // A replaced texture stays in the scene for later frames, so expected carries over too and
      // is compared once after the loop.
      expected[m] = DemoAssets.EndSceneTextures[s];
    }
    ASSERT_EQ(RandomState(), state) << "frame " << frame;
  }
  for (int m = 0; m < 11; ++m)
    EXPECT_EQ(DemoAssets.EndScene.materials[m].textureId, expected[m]) << m;
  // Three in a hundred over 1000 frames is about 30 glitches; the bounds show that both kinds of
  // frame really occurred.
  EXPECT_GT(glitches, 10);
  EXPECT_LT(glitches, 60);
}

} // namespace
