#include "engine/recording.h"
#include "engine/render_common.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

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

// What the camera shows: the target in the middle, up (+z) upwards, +x to the right when looking
// along +y, the scene's vertical field of view, and depths seen from 2 to 20000 scene units
// (0.1 to 1000 after the scene's scale of 0.05), whatever the last frame left. Textures are on
// for the scene's draws.
TEST_F(EngineStateTest, TheCameraFramesItsTarget) {
  Scene scene = SmallScene(0);
  scene.cameras[0].fov = 50;
  scene.cameras[0].targetTrack = RampTrack(4, {1, 2, 3});
  // A frame before this one: its camera and the model-view matrix its objects left.
  SetupCamera(scene, 0.0f);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(5, 6, 7);
  SetupCamera(scene, 0.0f);
  EXPECT_TRUE(GlIsOn(GL_TEXTURE_2D));
  EXPECT_EQ(GlState().matrixMode, GLenum(GL_PROJECTION));
  const GlMatrix &view = GlTopMatrix(GL_MODELVIEW);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(view[size_t(i)], i % 5 == 0 ? 1 : 0) << "model-view entry " << i;

  const GlMatrix &m = GlTopMatrix(GL_PROJECTION);
  struct Seen {
    double x, y, z, w;
  };
  const auto project = [&](double x, double y, double z) {
    const std::array<double, 4> c = GlApply(m, x, y, z);
    return Seen{c[0] / c[3], c[1] / c[3], c[2] / c[3], c[3]};
  };
  // The eye at (0, -100, 0) looks at (1, 2, 3).
  const double dx = 1, dy = 102, dz = 3;
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  const Seen target = project(1, 2, 3);
  EXPECT_GT(target.w, 0);
  EXPECT_NEAR(target.x, 0, 1e-9);
  EXPECT_NEAR(target.y, 0, 1e-9);
  EXPECT_GT(project(1, 2, 4).y, 0) << "+z is up";
  EXPECT_GT(project(2, 2, 3).x, 0) << "+x is to the right";
  // Straight above the target, perpendicular to the line of sight, at half the field of view:
  // the top edge of the picture.
  const double upX = -dz * dx / (distance * distance), upY = -dz * dy / (distance * distance),
               upZ = 1 - dz * dz / (distance * distance);
  const double upLength = std::sqrt(upX * upX + upY * upY + upZ * upZ);
  const double rise = distance * std::tan(25 * M_PI / 180) / upLength;
  EXPECT_NEAR(project(1 + upX * rise, 2 + upY * rise, 3 + upZ * rise).y, 1, 1e-6);
  // Along the line of sight: 1 and 25000 units from the eye are outside the depth range, 3 and
  // 19000 inside.
  const auto along = [&](double units) {
    const double k = units / distance;
    return project(dx * k, -100 + dy * k, dz * k).z;
  };
  EXPECT_LT(along(1), -1);
  EXPECT_GT(along(3), -1);
  EXPECT_LT(along(19000), 1);
  EXPECT_GT(along(25000), 1);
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
