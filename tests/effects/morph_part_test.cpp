/*
 * Checks how object 1 of the morph scene takes its shape from ten key scenes. The fixture gives
 * key k a known lift and stores the same number in its colours, so one value predicts both height
 * and texture coordinates. Two tests call MorphObject and read the arrays back; the last runs
 * MorphPart twice and reads the recorded GL calls. DemoAssets and the recorder are globals, so
 * SetUp refills them before each test.
 */
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/fixtures.h"
#include "engine/engine.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

namespace {

// Shape k of the morph cycle: object 1's vertices moved up by kLift[k], its colours carrying
// the texture mapping (blue = u, green = v). Key 9 is "1.kvo" again, like key 0.
const float kLift[10] = {0, 10, 30, 20, 50, 40, 70, 60, 80, 0};

class MorphPartTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitEngineState();
    DemoAssets = DemoAssetSet{};
    DemoAssets.MorphScene = MakeScene(400, 3, 1);
    for (int k = 0; k < 10; ++k) {
      Scene &key = DemoAssets.MorphKeys[k];
      key = MakeScene(400, 3, 1);
      SceneObject &shape = key.objects[1];
      // The lift is added to the stored z, so the shape itself survives: vertex 2 stays 1 above
      // vertex 0 in every key.
      for (Vec3 &v : *shape.vertices)
        v.z += kLift[k];
      for (Vec3 &c : *shape.colors)
        c = {0, kLift[k] / 100, kLift[k] / 200};
    }
    GlRecorderClear();
  }
  const SceneObject &Morphing() { return DemoAssets.MorphScene.objects[1]; }
};

// Morph positions -> lift of object 1 and its texture coordinates.
TEST_F(MorphPartTest, ObjectOneFlowsThroughTheKeysWithoutAJumpAtTheWrap) {
  struct Case {
    float x;
    float lift;
  };
  // 2.25 lies a quarter of the way from key 2 to key 3: 30 - 0.25 * 10 = 27.5. The cycle repeats
  // after 9, so 14.48 reads as 5.48 and gives 40 + 0.48 * 30 = 54.4.
  const Case kCases[] = {{0, 0},     {0.5f, 5}, {2.25f, 27.5f}, {7.5f, 70},
                         {8.5f, 40}, {9.0f, 0}, {9.5f, 5},      {14.48f, 54.4f}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.x);
    MorphObject(c.x);
    const std::vector<Vec3> &v = *Morphing().vertices;
    EXPECT_NEAR(v[0].z, c.lift, 1e-3);
    EXPECT_NEAR(v[2].z, 1 + c.lift, 1e-3);
    EXPECT_FLOAT_EQ(v[0].x, 401);
    for (const TexCoord &uv : *Morphing().texCoords) {
      EXPECT_NEAR(uv.u, c.lift / 200, 1e-5);
      EXPECT_NEAR(uv.v, c.lift / 100, 1e-5);
    }
  }
  // Morphing must not write into the keys: key 4 still has its lift of 50.
  EXPECT_FLOAT_EQ((*DemoAssets.MorphKeys[4].objects[1].vertices)[0].z, 50);
}

TEST_F(MorphPartTest, ShortKeysAreNotReadPastTheirEnd) {
  DemoAssets.MorphKeys[1].objects[1].vertices->resize(1);
  DemoAssets.MorphKeys[2].objects.resize(1);
  MorphObject(0.5f); // the sanitizer build catches a read past the arrays
  EXPECT_NEAR((*Morphing().vertices)[0].z, 5, 1e-4);
  MorphObject(1.5f); // key 2 has no object 1: nothing changes
  EXPECT_NEAR((*Morphing().vertices)[0].z, 5, 1e-4);
}

TEST_F(MorphPartTest, ObjectOneIsSolidAndBlackInTheFirstFrameThenWhite) {
  SetColorOffset(0, 0, 0);
  FakeMusicPosition(4260004);
  MorphPart();
  std::vector<Draw> draws = RecordedDraws();
  EXPECT_EQ(DrawNames(draws), (std::vector<std::string>{"single 401", "wire 400", "wire 402"}));
  EXPECT_NEAR(draws[0].time, 3.0001, 1e-3);
  EXPECT_EQ(draws[0].colour, (std::array<double, 4>{0, 0, 0, 1}));
  EXPECT_EQ(GlCountOf("glClear"), 1u);
  EXPECT_LT(GlFind("glClear"), GlFind("glBegin"));

  // The colour offset is not set again here, so the white comes from what the first call left
  // behind.
  GlRecorderClear();
  MorphPart();
  draws = RecordedDraws();
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0].kind, "single");
  EXPECT_EQ(draws[0].colour, (std::array<double, 4>{1, 1, 1, 1}));
  EXPECT_FALSE(Morphing().visible);
  EXPECT_TRUE(ClearBeforeDraw);
  EXPECT_TRUE(GlIsOn(GL_BLEND));
  EXPECT_EQ(GlState().depthMask, GL_FALSE);
}

} // namespace
