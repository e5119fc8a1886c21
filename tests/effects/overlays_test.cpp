#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/fixtures.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

class OverlaysTest : public ::testing::Test {
protected:
  void SetUp() override {
    DemoAssets = DemoAssetSet{};
    for (int k = 0; k < 13; ++k)
      DemoAssets.CaptionTextures[k] = 100 + k;
    for (int k = 0; k < 11; ++k)
      DemoAssets.PictureTextures[k] = 200 + k;
    DemoAssets.LogoTexture = 77;
    GlRecorderClear();
  }
};

std::vector<GlCall> Vertices() {
  return GlCallsNamed("glVertex2f");
}

// The logo as it lands on the screen, whatever matrices and switches the part before left: one
// quad from the left edge to the right, from the middle to half a screen above the top, the
// image upright (its first row at the top), added at the given brightness over everything.
TEST_F(OverlaysTest, LogoIsAddedUprightOverTheUpperHalfAndMore) {
  glMatrixMode(GL_PROJECTION);
  glTranslatef(0.3f, 0.2f, 0);
  glMatrixMode(GL_TEXTURE);
  glRotatef(30, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glScalef(2, 2, 2);
  glEnable(GL_DEPTH_TEST);
  const size_t before = GlCalls().size();
  LogoOverlay(0.25f);

  const GlMatrix &texture = GlTopMatrix(GL_TEXTURE);
  std::vector<std::array<double, 4>> corners; // screen x, y and texture s, t
  std::array<double, 2> st{};
  for (size_t i = before; i < GlCalls().size(); ++i) {
    const GlCall &call = GlCalls()[i];
    if (call.name == "glTexCoord2f") {
      const std::array<double, 4> mapped = GlApply(texture, call.args[0], call.args[1], 0);
      st = {mapped[0], mapped[1]};
    } else if (call.name == "glVertex2f") {
      corners.push_back({call.clip[0] / call.clip[3], call.clip[1] / call.clip[3], st[0], st[1]});
    }
  }
  for (auto &corner : corners)
    for (double &value : corner)
      value = std::round(value * 1e6) / 1e6;
  std::sort(corners.begin(), corners.end());
  const std::vector<std::array<double, 4>> expected = {
      {-1, 0, 0, 1}, {-1, 1.5, 0, 0}, {1, 0, 1, 1}, {1, 1.5, 1, 0}};
  EXPECT_EQ(corners, expected);
  EXPECT_EQ(GlCountOf("glBegin"), 1u);
  EXPECT_EQ(GlState().beginMode, GLenum(GL_QUADS));

  EXPECT_TRUE(GlIsOn(GL_BLEND));
  EXPECT_EQ(GlState().blendSrc, GLenum(GL_ONE));
  EXPECT_EQ(GlState().blendDst, GLenum(GL_ONE));
  EXPECT_FALSE(GlIsOn(GL_DEPTH_TEST));
  EXPECT_TRUE(GlIsOn(GL_TEXTURE_2D));
  EXPECT_EQ(GlState().boundTexture2D, 77u);
  EXPECT_EQ(GlState().color, (std::array<GLfloat, 4>{0.25f, 0.25f, 0.25f, 1}));
}

TEST_F(OverlaysTest, CaptionsDrawTheirStripUpToTheLastAndNothingBeyond) {
  CaptionOverlay(12);
  EXPECT_EQ(GlState().boundTexture2D, 112u);
  const std::vector<GlCall> v = Vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], Gl("glVertex2f", {0.9f, -0.65f}));
  EXPECT_EQ(v[2], Gl("glVertex2f", {0.0f, -0.8f}));
  EXPECT_FALSE(GlIsOn(GL_BLEND));
  EXPECT_TRUE(GlIsOn(GL_DEPTH_TEST));
  EXPECT_EQ(GlState().matrixMode, static_cast<GLenum>(GL_TEXTURE));

  GlRecorderClear();
  CaptionOverlay(13);
  CaptionOverlay(-1);
  EXPECT_EQ(GlCallCount(), 0u);
}

TEST_F(OverlaysTest, PicturesAreOpaqueQuadsMovedByDxAndDy) {
  DrawPictureLeft(3, 0.5f, -0.9f);
  EXPECT_EQ(GlFind("glDisable"), 0) << "blending goes off before the matrices are reset";
  EXPECT_EQ(GlCalls()[0], Gl("glDisable", {GL_BLEND}));
  std::vector<GlCall> v = Vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], Gl("glVertex2f", {-0.5f - 0.5f, -0.5f + 0.9f}));
  EXPECT_EQ(v[2], Gl("glVertex2f", {-0.95f - 0.5f, -1.0f + 0.9f}));
  EXPECT_EQ(GlState().boundTexture2D, 203u);

  GlRecorderClear();
  DrawPictureRight(10, 0.25f, 0);
  v = Vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], Gl("glVertex2f", {0.9f + 0.25f, -0.5f}));
  EXPECT_EQ(v[2], Gl("glVertex2f", {0.45f + 0.25f, -1.0f}));
  EXPECT_FALSE(GlIsOn(GL_BLEND));
  EXPECT_TRUE(GlIsOn(GL_DEPTH_TEST));
}

// Positions -> which picture, where. The left quad's first vertex is (-0.5 - dx, -0.5 - dy),
// the right one's (0.9 + dx, -0.5 - dy).
TEST_F(OverlaysTest, PictureSlotsSlideInRestAndSlideOut) {
  struct Case {
    uint32_t p;
    int slot; // -1: nothing drawn
    float dx;
  };
  const Case kCases[] = {
      {3100000, -1, 0},
      {3100004, 0, (10000 - 40.0f / 149.0f) / 10000}, // just arriving from the left
      {3100000 + 149000, -1, 0},                      // phase exactly 10000
      {3100000 + 745000, 0, 0},                       // resting
      {3100000 + 1341000, -1, 0},                     // phase exactly 90000
      {3100000 + 1415500, 0, 0.5f},                   // half-way out
      {3100000 + 1490000 + 745000, 1, 0},             // slot 1 resting on the right
      {3100000 + 1490000 * 10 + 74500, 10, 0.5f},     // last slot sliding in
      {19489999, 10, (float(1489999 * 10) / 149.0f - 90000) / 10000},
      {19490000, -1, 0},
      {22000000, -1, 0},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.p);
    GlRecorderClear();
    FakeMusicPosition(c.p);
    PictureOverlay();
    const std::vector<GlCall> v = Vertices();
    if (c.slot < 0) {
      EXPECT_EQ(GlCallCount(), 0u);
      continue;
    }
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(GlState().boundTexture2D, static_cast<GLuint>(200 + c.slot));
    const float dy = PictureOffsets[c.slot];
    if (c.slot % 2 == 0) {
      EXPECT_NEAR(v[0].args[0], -0.5f - c.dx, 1e-5);
    } else {
      EXPECT_NEAR(v[0].args[0], 0.9f + c.dx, 1e-5);
    }
    EXPECT_NEAR(v[0].args[1], -0.5f - dy, 1e-6);
  }
}

// Each step reads the position anew: the phase comes from the second reading, the slot from
// the third.
TEST_F(OverlaysTest, PhaseAndSlotComeFromTheirOwnReadings) {
  FakeMusicScript({3200000, 3100000 + 745000, 3100000 + 1490000 + 10});
  PictureOverlay();
  EXPECT_EQ(FakeMusicReads(), 3);
  const std::vector<GlCall> v = Vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(GlState().boundTexture2D, 201u);
  EXPECT_EQ(v[0], Gl("glVertex2f", {0.9f, -0.5f - PictureOffsets[1]})); // right, resting

  GlRecorderClear();
  FakeMusicScript({3100000, 3200000});
  PictureOverlay();
  EXPECT_EQ(FakeMusicReads(), 1);
  EXPECT_EQ(GlCallCount(), 0u);
}

TEST_F(OverlaysTest, SlotsSitAtTheirListedHeights) {
  // Top edges -0.5 - offset of slots 0 to 10.
  const float kTops[11] = {-0.2f, 0.8f, -0.4f, 0.4f, -0.1f, 0.2f, 0.5f, -0.1f, 0.2f, 0.4f, -0.3f};
  for (int slot = 0; slot < 11; ++slot) {
    GlRecorderClear();
    FakeMusicPosition(3100000 + 1490000 * slot + 745000);
    PictureOverlay();
    const std::vector<GlCall> v = Vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].args[1], kTops[slot], 1e-6) << slot;
    EXPECT_NEAR(v[1].args[1], kTops[slot] - 0.5f, 1e-6) << slot;
  }
}

} // namespace
