/*
 * Drives LoadingTick against the GL recorder and checks its progress, GL calls and presented
 * frames. While LoadingActive is set, a tick adds LoadStep to LoadProgress, draws LoadingScene and
 * calls FramePresenter if there is one. Progress of 0 to 100 maps to scene time 0 to 65.
 */
#include "engine/recording.h"
#include "engine/render_common.h"
#include "gl_recorder/gl_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

int presented = 0;
void CountPresent() {
  ++presented;
}

class LoadingDisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Leaves the loading display inactive, so a test that wants drawing sets LoadingActive itself.
    ResetForRecording();
    presented = 0;
    FramePresenter = CountPresent;
    LoadingScene = SmallScene(1);
    LoadingScene.trackLength = 199;
    // 199 points make (199 - 1) / 3 = 66 segments, enough for time 65.
    LoadingScene.cameras[0].eyeTrack = RampTrack(199);
  }
};

TEST_F(LoadingDisplayTest, InactiveChangesNothing) {
  LoadProgress = 12;
  LoadingTick();
  EXPECT_TRUE(GlCalls().empty());
  EXPECT_EQ(LoadProgress, 12);
  EXPECT_EQ(presented, 0);
}

TEST_F(LoadingDisplayTest, FirstActiveTick) {
  LoadingActive = true;
  LoadingTick();
  EXPECT_EQ(LoadProgress, LoadStep);
  const std::vector<GlCall> &calls = GlCalls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], Gl("glDisable", {GL_DEPTH_TEST}));
  EXPECT_EQ(calls[1], Gl("glEnable", {GL_BLEND}));
  EXPECT_EQ(calls[2], Gl("glBlendFunc", {GL_ONE, GL_ONE}));
  EXPECT_EQ(calls[3], Gl("glDepthMask", {GL_TRUE}));
  EXPECT_EQ(calls[4].name, "glClear");
  EXPECT_EQ(calls[calls.size() - 2], Gl("glEnable", {GL_DEPTH_TEST}));
  EXPECT_EQ(calls.back(), Gl("glDisable", {GL_BLEND}));
  EXPECT_EQ(presented, 1);
  // Time 65/371 lies inside segment 0.
  EXPECT_EQ(CameraSegment, 0);
  // 100/371 / 100 * 65 is about 0.175; in segment 0 the parameter equals the whole time.
  EXPECT_FLOAT_EQ(CameraParam, LoadStep / 100 * 65);
  // Every vertex colour pushed to at least white.
  EXPECT_EQ(ColorOffset.x, 1);
  for (const GlCall &c : GlCallsNamed("glColor3f"))
    EXPECT_GE(c.args[0], 1.0);
}

TEST_F(LoadingDisplayTest, WholeLoadingReachesTheEndOfAShortScene) {
  LoadingScene = SmallScene(1); // only 4 track points: the animation holds at its end
  LoadingActive = true;
  for (int i = 0; i < 371; ++i)
    LoadingTick();
  // Summing 371 float steps of 100/371 rounds, hence the tolerance.
  EXPECT_NEAR(LoadProgress, 100, 0.01);
  EXPECT_EQ(presented, 371);
  EXPECT_EQ(CameraSegment, 64); // asked for, then clamped by each track
}

TEST_F(LoadingDisplayTest, WithoutPresenterStillDraws) {
  LoadingActive = true;
  FramePresenter = nullptr;
  LoadingTick();
  EXPECT_GT(GlCountOf("glBegin"), 0u);
}

} // namespace
