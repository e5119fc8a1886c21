#include "engine/recording.h"
#include "engine/render_common.h"
#include "gl_recorder/gl_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using ::testing::ElementsAre;

namespace {

class EngineStateTest : public ::testing::Test {
protected:
  void SetUp() override { ResetForRecording(); }
};

TEST_F(EngineStateTest, StartUpValues) {
  ClearBeforeDraw = false;
  GlobalScale = {3, 3, 3};
  OpaqueDisablesBlend = false;
  DebugMode = true;
  TextureBytesLoaded = 5;
  InitEngineState();
  EXPECT_TRUE(ClearBeforeDraw);
  EXPECT_EQ(GlobalScale.x, 1);
  EXPECT_EQ(GlobalScale.y, 1);
  EXPECT_EQ(GlobalScale.z, 1);
  EXPECT_TRUE(OpaqueDisablesBlend);
  EXPECT_FALSE(DebugMode);
  EXPECT_EQ(TextureBytesLoaded, 0);
  EXPECT_FALSE(LoadingActive);
  // The step is the 32-bit value 100/371: bytes 61 01 8A 3E.
  uint32_t bits;
  std::memcpy(&bits, &LoadStep, 4);
  EXPECT_EQ(bits, 0x3E8A0161u);
}

TEST(EvalBezier, EndsAndMiddle) {
  EXPECT_EQ(EvalBezier(0, 3, 5, 7, 11), 3);
  EXPECT_EQ(EvalBezier(1, 3, 5, 7, 11), 11);
  EXPECT_EQ(EvalBezier(0.5f, 3, 5, 7, 11), (3 + 15 + 21 + 11) / 8.0f);
}

TEST(EvalBezier, ComputedInDoublePrecision) {
  // Large control points that cancel: single-precision arithmetic loses the small result.
  const float t = 0.3f, p0 = 16777216, p1 = -16777216, p2 = 16777216, p3 = 1;
  const double s = t, r = 1 - s;
  const float expected =
      static_cast<float>(r * r * r * p0 + 3 * s * r * r * p1 + 3 * s * s * r * p2 + s * s * s * p3);
  EXPECT_EQ(EvalBezier(t, p0, p1, p2, p3), expected);
}

// The camera eye follows RampTrack: collinear, evenly spaced points, so the curve is linear in
// the point index and the expected x is the (fractional) index evaluated.
struct TimeCase {
  const char *what;
  int32_t trackPoints;
  float time;
  float expectedIndex;
};

const TimeCase kTimeCases[] = {
    {"time 0 is point 0", 7, 0.0f, 0},
    {"time 1 is point 3, not point 1", 7, 1.0f, 3},
    {"time 2.75 is points 6..9 at 0.75", 10, 2.75f, 8.25f},
    {"time inside the last segment", 7, 1.5f, 4.5f},
    {"time past the end holds the last point", 7, 5.0f, 6},
    {"time 1 on a one-segment track is its end", 4, 1.0f, 3},
    {"huge time holds the last point", 7, 1e12f, 6},
    {"negative time starts the track", 7, -2.5f, 0},
    {"NaN starts the track", 7, std::numeric_limits<float>::quiet_NaN(), 0},
    {"spare points after the last segment are not read", 9, 4.0f, 6},
    {"track without a whole segment holds its last point", 2, 0.5f, 1},
};

class CameraTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(CameraTimeTest, EyeFollowsTrack) {
  ResetForRecording();
  const TimeCase &c = GetParam();
  Scene scene = SmallScene(0);
  scene.cameras[0].eyeTrack = RampTrack(c.trackPoints);
  SetupCamera(scene, c.time);
  EXPECT_FLOAT_EQ(CameraEye.x, c.expectedIndex) << c.what;
  EXPECT_FLOAT_EQ(CameraEye.y, 10 * c.expectedIndex) << c.what;
  EXPECT_FLOAT_EQ(CameraEye.z, 100 * c.expectedIndex) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, CameraTimeTest, ::testing::ValuesIn(kTimeCases));

TEST_F(EngineStateTest, EvalTrackWithoutPoints) {
  Vec3 p = EvalTrack(nullptr, 0, 0.5f);
  EXPECT_EQ(p.x, 0);
  p = EvalTrack(MakeSharedArray<Vec3>(0), 3, 0.5f);
  EXPECT_EQ(p.z, 0);
}

TEST_F(EngineStateTest, SetupCameraCalls) {
  Scene scene = SmallScene(0);
  scene.cameras[0].targetTrack = RampTrack(4, {1, 2, 3});
  SetupCamera(scene, 0.0f);
  EXPECT_THAT(GlCalls(),
              ElementsAre(Gl("glEnable", {GL_TEXTURE_2D}), Gl("glMatrixMode", {GL_MODELVIEW}),
                          Gl("glLoadIdentity"), Gl("glMatrixMode", {GL_PROJECTION}),
                          Gl("glLoadIdentity"), Gl("gluPerspective", {60, 4.0 / 3.0, 0.1, 1000}),
                          Gl("glScalef", {0.05f, 0.05f, 0.05f}),
                          Gl("gluLookAt", {0, -100, 0, 1, 2, 3, 0, 0, 1})));
}

TEST_F(EngineStateTest, AspectIsFourThirdsWhateverTheWindow) {
  glViewport(0, 0, 1280, 720);
  SetupCamera(SmallScene(0), 0.0f);
  // Projection = perspective × scale × look-at; the look-at is a rotation, so the ratio of
  // the x and y scales of the perspective part survives in the matrix's column norms.
  const GlMatrix &m = GlTopMatrix(GL_PROJECTION);
  auto rowNorm = [&](int row) {
    return std::sqrt(m[row] * m[row] + m[4 + row] * m[4 + row] + m[8 + row] * m[8 + row]);
  };
  EXPECT_NEAR(rowNorm(1) / rowNorm(0), 4.0 / 3.0, 1e-9);
}

TEST_F(EngineStateTest, NoCameraNoCalls) {
  Scene scene = SmallScene(1);
  scene.cameras.clear();
  scene.cameraCount = 0;
  CameraEye = {5, 5, 5};
  SetupCamera(scene, 0.5f);
  LoadCameraProjection(scene);
  EXPECT_TRUE(GlCalls().empty());
  EXPECT_EQ(CameraEye.x, 5);
}

TEST_F(EngineStateTest, SetColorOffsetOrder) {
  SetColorOffset(0.25f, 0.5f, 0.75f);
  EXPECT_EQ(ColorOffset.x, 0.25f);
  EXPECT_EQ(ColorOffset.y, 0.5f);
  EXPECT_EQ(ColorOffset.z, 0.75f);
}

} // namespace
