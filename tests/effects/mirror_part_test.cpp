#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/fixtures.h"
#include "engine/engine.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

namespace {

class MirrorPartTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitEngineState();
    DemoAssets = DemoAssetSet{};
    DemoAssets.MirrorScene = MakeScene(600, 3, 2);
    DemoAssets.MirrorScene.objects[2].material = 1;
    GlRecorderClear();
  }
};

TEST_F(MirrorPartTest, ReflectionWithoutObjectOneThenTheSceneOverIt) {
  FakeMusicPosition(8950004);
  MirrorPart();
  const std::vector<Draw> draws = RecordedDraws();
  EXPECT_EQ(DrawNames(draws), (std::vector<std::string>{"scene 600", "scene 602", "scene 600",
                                                        "scene 601", "scene 602"}));
  EXPECT_NEAR(draws[0].time, 0.8334, 1e-4);
  // Reflection as stored, the scene above it lifted by (0.2, 0.2, 0.25).
  EXPECT_EQ(draws[0].colour[2], 0);
  EXPECT_FLOAT_EQ(static_cast<float>(draws[3].colour[0]), 0.2f);
  EXPECT_FLOAT_EQ(static_cast<float>(draws[3].colour[2]), 0.25f);

  // Mirrored in z for the first pass only; between the passes only depth is cleared.
  const std::vector<GlCall> scales = GlCallsNamed("glScalef");
  std::vector<std::string> objectScales;
  for (const GlCall &s : scales)
    if (s.args[0] != 0.05f) // the camera's own scale
      objectScales.push_back(GlCallText(s));
  EXPECT_EQ(objectScales, (std::vector<std::string>{"glScalef(1, 1, -1)", "glScalef(1, 1, -1)",
                                                    "glScalef(1, 1, 1)", "glScalef(1, 1, 1)",
                                                    "glScalef(1, 1, 1)"}));
  EXPECT_EQ(GlCallTexts({"glClear"}),
            (std::vector<std::string>{
                "glClear(" + std::to_string(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) + ")",
                "glClear(" + std::to_string(GL_DEPTH_BUFFER_BIT) + ")"}));
  // The reflection ends with an additive object, which turns depth writes off: they go on again
  // for the depth clear, which GL would skip otherwise.
  const ptrdiff_t depthClear = GlFind("glClear", static_cast<size_t>(GlFind("glClear") + 1));
  ASSERT_GE(depthClear, 1);
  EXPECT_EQ(GlCalls()[static_cast<size_t>(depthClear) - 1], Gl("glDepthMask", {GL_TRUE}));
  EXPECT_EQ(DemoAssets.MirrorScene.materials[1].additive, 0.5f);
  EXPECT_TRUE(DemoAssets.MirrorScene.objects[1].visible);
  EXPECT_TRUE(ClearBeforeDraw);
  EXPECT_EQ(GlobalScale.z, 1);
}

} // namespace
