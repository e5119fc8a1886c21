#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/fixtures.h"
#include "engine/engine.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

namespace {

// Red of each colour key: not monotonic, so a wrong key shows.
const float kKeyRed[7] = {0.0f, 0.5f, 0.2f, 0.9f, 0.4f, 0.7f, 1.0f};

class CyclePartTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitEngineState();
    DemoAssets = DemoAssetSet{};
    DemoAssets.CycleScene = MakeScene(300, 12, 2);
    for (int k = 0; k < 7; ++k) {
      DemoAssets.CycleKeys[k] = MakeScene(300, 12, 2);
      PaintScene(DemoAssets.CycleKeys[k], kKeyRed[k], 0.1f * k, 0.5f);
    }
    DemoAssets.FlareTexture = 55;
    GlRecorderClear();
  }
};

// Cycle positions -> red of every vertex of the cycle scene.
TEST_F(CyclePartTest, ColoursCrossFadeThroughTheKeyPairsAndWrapEverySix) {
  struct Case {
    float x;
    float red;
  };
  const Case kCases[] = {
      {0.0f, 0.0f},  {0.5f, 0.25f}, {1.25f, 0.425f}, {3.0f, 0.9f},
      {5.5f, 0.85f}, {6.0f, 0.0f},  {13.5f, 0.35f},  {5.999f, 0.999f * 1.0f + 0.001f * 0.7f},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.x);
    CycleColours(c.x);
    for (const SceneObject &object : DemoAssets.CycleScene.objects)
      for (const Vec3 &colour : *object.colors) {
        EXPECT_NEAR(colour.x, c.red, 1e-4);
        EXPECT_FLOAT_EQ(colour.z, 0.5f);
      }
  }
  // The keys themselves never change.
  EXPECT_FLOAT_EQ((*DemoAssets.CycleKeys[3].objects[0].colors)[0].x, 0.9f);
}

TEST_F(CyclePartTest, ColoursStayInsideKeysThatAreShorterThanTheScene) {
  DemoAssets.CycleKeys[1].objects.resize(4);
  (*DemoAssets.CycleKeys[0].objects[2].colors).resize(1);
  CycleColours(0.5f); // must not read past the short arrays (the sanitizer build checks)
  EXPECT_NEAR((*DemoAssets.CycleScene.objects[2].colors)[0].x, 0.25f, 1e-6);
  EXPECT_EQ((*DemoAssets.CycleScene.objects[2].colors)[1].x, 0);
  EXPECT_EQ((*DemoAssets.CycleScene.objects[5].colors)[0].x, 0);
}

TEST_F(CyclePartTest, HeadingTurnsTheFlareTowardsTheEye) {
  // atan2 of (eye - target) y over x, in degrees, plus 90.
  const struct {
    Vec3 eye;
    float heading;
  } kHeadings[] = {{{0, -100, 5}, 0},
                   {{100, 0, 0}, 90},
                   {{0, 100, 0}, 180},
                   {{-100, 0, 0}, 270},
                   {{100, -100, 0}, 45}};
  for (const auto &c : kHeadings) {
    CameraEye = c.eye;
    CameraTarget = {0, 0, 0};
    EXPECT_NEAR(FlareHeading(), c.heading, 1e-4) << c.eye.x << " " << c.eye.y;
  }
}

TEST_F(CyclePartTest, DrawsTheSceneThenObjectTenAsAGlowThenTheFlare) {
  FakeMusicPosition(3090000 + 20200); // T = 0.1, cycle position 3.5
  CyclePart();
  const std::vector<Draw> draws = RecordedDraws();
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i)
    if (i != 10)
      expected.push_back("scene " + std::to_string(300 + i));
  expected.push_back("single 310");
  expected.push_back("quad -10");
  EXPECT_EQ(DrawNames(draws), expected);
  EXPECT_NEAR(draws[0].time, 0.1, 1e-4);
  EXPECT_NEAR(draws[0].colour[0], 0.9f + (0.4f - 0.9f) * 0.5f, 1e-4); // keys 3 and 4
  const Draw &glow = draws[11];
  EXPECT_FLOAT_EQ(static_cast<float>(glow.colour[0]), 0.1f);
  EXPECT_FLOAT_EQ(static_cast<float>(glow.colour[2]), 0.2f);
  EXPECT_FLOAT_EQ(static_cast<float>(glow.colour[3]), 0.5f);
  EXPECT_FALSE(DemoAssets.CycleScene.objects[10].visible);
  EXPECT_FALSE(DemoAssets.CycleScene.objects[10].useEngineColor);

  // The flare: k = 3, y = 3 * 40 - 140 + 0.5 * 40 = 0, turned by the heading (eye at -y: 0).
  const std::vector<GlCall> moves = GlCallsNamed("glTranslatef");
  ASSERT_FALSE(moves.empty());
  EXPECT_NEAR(moves.back().args[1], 0.0, 1e-3);
  EXPECT_NEAR(GlCallsNamed("glRotatef").back().args[0], 0.0, 1e-4);
  EXPECT_EQ(GlState().boundTexture2D, 55u);

  EXPECT_FALSE(GlIsOn(GL_BLEND));
  EXPECT_FALSE(GlIsOn(GL_CULL_FACE));
  EXPECT_TRUE(GlIsOn(GL_DEPTH_TEST));
  EXPECT_EQ(GlState().depthMask, GL_TRUE);
  EXPECT_TRUE(ClearBeforeDraw);
}

// Positions -> the flare's height and the key pair.
TEST_F(CyclePartTest, FlareClimbsFortyUnitsPerKeyPair) {
  struct Case {
    uint32_t p;
    double y;
  };
  const Case kCases[] = {
      {3090004, -140},         // cycle position about 0.0007
      {3090000 + 20200, 0},    // 3.5
      {3090000 + 40400, -100}, // 7: one full cycle and one pair on
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.p);
    GlRecorderClear();
    FakeMusicPosition(c.p);
    CyclePart();
    EXPECT_NEAR(GlCallsNamed("glTranslatef").back().args[1], c.y, 0.05);
  }
}

// The part never sets the clear flag before its scene: it draws over the intro's last picture
// when the intro left the flag off, and clears once (the scene, not the glow) otherwise.
TEST_F(CyclePartTest, ClearsOnlyWhenThePreviousFrameLeftTheFlagOn) {
  const bool kFlags[] = {false, true};
  for (bool flag : kFlags) {
    GlRecorderClear();
    ClearBeforeDraw = flag;
    FakeMusicPosition(3100000);
    CyclePart();
    EXPECT_EQ(GlCountOf("glClear"), flag ? 1u : 0u);
    EXPECT_TRUE(ClearBeforeDraw);
  }
}

} // namespace
