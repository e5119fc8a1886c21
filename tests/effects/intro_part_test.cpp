/*
 * Checks IntroPart on both sides of position 1720000, where it changes from the blended scene
 * alone to lines, logo and scene. Each test sets a music position, runs one or more frames and
 * reads the recorded draws, the GL calls or the engine's globals. The part carries state from
 * frame to frame, such as the texture rotation and the hidden objects, so the order of frames
 * within a test matters and the fixture resets everything first.
 */
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/fixtures.h"
#include "engine/engine.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

namespace {

class IntroPartTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitEngineState();
    DemoAssets = DemoAssetSet{};
    DemoAssets.IntroScene = MakeScene(100, 6, 1);
    DemoAssets.LineScene = MakeScene(200, 2, 1);
    DemoAssets.LogoTexture = 9;
    ResetIntroPart();
    // Comes last so that the recording starts with the part's own calls; the first test compares
    // calls 0 to 2 by index.
    GlRecorderClear();
  }
};

TEST_F(IntroPartTest, FirstHalfAddsTheSceneWithoutObjectFive) {
  FakeMusicPosition(400000);
  IntroPart();
  const std::vector<Draw> draws = RecordedDraws();
  EXPECT_EQ(DrawNames(draws), (std::vector<std::string>{"scene 100", "scene 101", "scene 102",
                                                        "scene 103", "scene 104"}));
  EXPECT_NEAR(draws[0].time, 10.0, 1e-4); // p / 40000
  EXPECT_EQ(GlCalls()[0], Gl("glDisable", {GL_DEPTH_TEST}));
  EXPECT_EQ(GlCalls()[1], Gl("glEnable", {GL_BLEND}));
  EXPECT_EQ(GlCalls()[2], Gl("glBlendFunc", {GL_ONE, GL_ONE}));
  // Opaque objects stay blended while the scene is drawn; the switch comes back afterwards.
  for (const GlCall &call : GlCallsNamed("glDisable"))
    EXPECT_NE(call, Gl("glDisable", {GL_BLEND}));
  EXPECT_TRUE(GlIsOn(GL_BLEND));
  EXPECT_TRUE(OpaqueDisablesBlend);
  EXPECT_TRUE(DemoAssets.IntroScene.objects[0].textureRotation);
  EXPECT_TRUE(DemoAssets.IntroScene.objects[1].textureRotation);
  EXPECT_FALSE(DemoAssets.IntroScene.objects[2].textureRotation);
}

// The first frame leaves the rotation at zero although its time is already 10. The second frame
// then shows that time as (10, 20, 10), with y turning at twice the rate.
TEST_F(IntroPartTest, TextureRotationRunsOneFrameBehind) {
  FakeMusicPosition(400000);
  IntroPart();
  EXPECT_EQ(TextureRotation.x, 0);
  EXPECT_EQ(TextureRotation.y, 0);
  FakeMusicPosition(800000 - 40000 * 10); // any position: the rotation is last frame's time
  IntroPart();
  EXPECT_FLOAT_EQ(TextureRotation.x, 10);
  EXPECT_FLOAT_EQ(TextureRotation.y, 20);
  EXPECT_FLOAT_EQ(TextureRotation.z, 10);
}

// Positions -> colour offset of the scene draw: the blue flicker draws Random(30) / 100.
TEST_F(IntroPartTest, BlueFlickerOnlyInsideItsTwoWindows) {
  struct Case {
    uint32_t p;
    bool flicker;
  };
  // Both windows exclude their outer edges as tested: 760000 is quiet and 760004 flickers, 840000
  // is quiet again, and of the later positions only 900000 flickers.
  const Case kCases[] = {{760000, false}, {760004, true},  {800000, true}, {840000, false},
                         {850000, false}, {870000, false}, {900000, true}, {930000, false}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.p);
    // The generator runs on from case to case, so its state is taken afresh before each frame.
    const uint32_t state = RandomState();
    GlRecorderClear();
    FakeMusicPosition(c.p);
    IntroPart();
    const std::vector<Draw> draws = RecordedDraws();
    ASSERT_FALSE(draws.empty());
    if (c.flicker) {
      const int32_t r = ReplayRandom(state, {30})[0];
      EXPECT_FLOAT_EQ(static_cast<float>(draws[0].colour[2]), static_cast<float>(r) / 100.0f);
      // A flicker may draw 0 and look like a quiet frame, so the moved generator state is what
      // proves that a value was drawn.
      EXPECT_NE(RandomState(), state);
    } else {
      EXPECT_EQ(draws[0].colour[2], 0);
      EXPECT_EQ(RandomState(), state);
    }
    EXPECT_EQ(draws[0].colour[0], 0);
  }
}

// Position 1720004 lies just inside the second half. Objects 1 and 2 are now missing from the
// scene along with object 5, and the lines and the logo come before it.
TEST_F(IntroPartTest, SecondHalfDrawsLinesThenLogoThenScene) {
  FakeMusicPosition(1720004);
  IntroPart();
  const std::vector<Draw> draws = RecordedDraws();
  EXPECT_EQ(DrawNames(draws), (std::vector<std::string>{"wire 200", "wire 201", "quad 1",
                                                        "scene 100", "scene 103", "scene 104"}));
  EXPECT_NEAR(draws[3].time, 43.000004, 1e-4);
  // The wire time is (T - 43) * 19 with T in single precision: 43.000004 is the float just
  // above 43, so the time is 19 of its steps (about 7.2e-5), tiny but not 0.
  const float t = 1720004 / 1000000.0f + 41.28f;
  ASSERT_GT(t, 43.0f);
  EXPECT_NEAR(draws[0].time, (t - 43) * 19, 1e-6);
  // The wire pass clears; the scene is added without another clear.
  EXPECT_EQ(GlCountOf("glClear"), 1u);
  // The one clear has to precede the first batch, or it would wipe the lines that the logo and
  // scene are drawn over.
  EXPECT_LT(GlFind("glClear"), GlFind("glBegin"));
  EXPECT_FALSE(ClearBeforeDraw);
  EXPECT_FALSE(DemoAssets.IntroScene.objects[1].visible);
  EXPECT_FALSE(DemoAssets.IntroScene.objects[2].visible);
  EXPECT_TRUE(OpaqueDisablesBlend);
}

// The second frame goes back to a position in the first half: the lines and the logo are gone
// again, but objects 1 and 2 do not return, because their visible flags stay off.
TEST_F(IntroPartTest, ObjectsOneAndTwoStayHiddenAfterTheSecondHalfBegan) {
  FakeMusicPosition(2000000);
  IntroPart();
  GlRecorderClear();
  FakeMusicPosition(1000000);
  IntroPart();
  EXPECT_EQ(DrawNames(RecordedDraws()),
            (std::vector<std::string>{"scene 100", "scene 103", "scene 104"}));
}

// Positions -> intro time, logo brightness and the scene's colour offset (0.5, 0.5, 0.8) x fade.
TEST_F(IntroPartTest, FadeAndLogoFollowTheSecondHalf) {
  struct Case {
    uint32_t p;
    double time;
    double logo; // negative: no logo drawn
    double red;
  };
  // In the second half the time is p / 1000000 + 41.28, the logo brightness is (p - 1720000) /
  // 250000 and the fade is 1 minus that brightness. At 3089996 the logo is about 5.48, so the fade
  // is -4.48 and red is 0.5 * -4.48 = -2.24; neither value is limited to 0 to 1.
  const Case kCases[] = {
      {1720000, 43, -1, 0}, // still the first half
      {1720004, 43.000004, 0.000016, 0.5},
      {1970000, 43.25, 1, 0}, // fade 0: full logo, no offset
      {3089996, 44.369996, 5.48, -2.24},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.p);
    // Rebuilds the scene and the part's state for each case, so objects hidden by one case do not
    // carry over to the next.
    SetUp();
    FakeMusicPosition(c.p);
    IntroPart();
    const std::vector<Draw> draws = RecordedDraws();
    ASSERT_FALSE(draws.empty());
    // The scene is drawn last in both halves, so the last draw belongs to it whether or not a logo
    // came before.
    const Draw &scene = draws.back();
    EXPECT_NEAR(scene.time, c.time, 1e-4);
    EXPECT_NEAR(scene.colour[0], c.red, 1e-3);
    // Dividing red by 0.5 gives back the fade, and 0.8 is the blue share: -2.24 becomes -4.48 and
    // then -3.584.
    EXPECT_NEAR(scene.colour[2], c.red / 0.5 * 0.8, 1e-3);
    const std::vector<GlCall> logo = GlCallsNamed("glVertex2f");
    if (c.logo < 0) {
      EXPECT_TRUE(logo.empty());
    } else {
      ASSERT_EQ(logo.size(), 4u);
      // The logo's brightness is the first glColor3f after its texture is bound. Searching from
      // the start of the recording could find a colour set for the lines instead.
      ptrdiff_t bind = -1;
      for (size_t i = 0; i < GlCalls().size() && bind < 0; ++i)
        if (GlCalls()[i] == Gl("glBindTexture", {GL_TEXTURE_2D, 9}))
          bind = static_cast<ptrdiff_t>(i);
      ASSERT_GE(bind, 0);
      const ptrdiff_t colour = GlFind("glColor3f", static_cast<size_t>(bind));
      ASSERT_GE(colour, 0);
      EXPECT_NEAR(GlCalls()[colour].args[0], c.logo, 1e-3);
    }
  }
}

} // namespace
