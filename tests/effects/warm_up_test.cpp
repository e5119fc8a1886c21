// The warm-up while loading: it must draw every combination of batch kind and GL switches that
// the show draws with, and leave the GL state and the engine's settings as it found them.
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "driver/frame_loop.h"
#include "effects/fixtures.h"
#include "engine/engine.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// What decides the renderer's code for a batch: blend function only with blending on, depth
// writes only with the depth test on.
std::string Combination(const Draw &d) {
  const Switches &s = d.state;
  std::string text = d.kind;
  text += s.blend
              ? " blend " + std::to_string(int(s.blendSrc)) + "," + std::to_string(int(s.blendDst))
              : " no blend";
  text += s.depthTest ? (s.depthWrites ? ", depth test and writes" : ", depth test") : ", no depth";
  text += s.cullFace ? ", culled" : "";
  return text;
}

std::set<std::string> Combinations() {
  std::set<std::string> out;
  for (const Draw &d : RecordedDraws())
    out.insert(Combination(d));
  return out;
}

// The parts and overlays of one frame at `position`, in the timeline's order.
void Frame(uint32_t position) {
  FakeMusicPosition(position);
  if (position < kCycleStart)
    IntroPart();
  if (position > kCycleStart && position < kMorphStart)
    CyclePart();
  if (position > kMorphStart && position < kTunnelStart)
    MorphPart();
  if (position > kTunnelStart && position < kMirrorStart)
    TunnelPart();
  if (position > kMirrorStart && position < kGhostStart)
    MirrorPart();
  if (position > kGhostStart && position < kEndPartStart)
    GhostPart();
  if (position > kEndPartStart && position < kDemoEnd)
    EndPart();
  if (position > kCaptionsStart && position < kCaptionsEnd)
    CaptionOverlay(0); // which caption changes only the texture
  PictureOverlay();
}

TEST(WarmUp, DrawsEveryCombinationTheShowDrawsWith) {
  InitEngineState();
  MakeValidDemoAssets();
  ResetIntroPart();
  GlRecorderClear();
  glEnable(GL_DEPTH_TEST); // as loading leaves it
  WarmUpParts();
  const std::set<std::string> warmed = Combinations();

  // The whole show, two frames a second, from the state the warm-up left.
  std::set<std::string> shown;
  for (uint32_t position = 0; position < kDemoEnd; position += 88200) {
    GlRecorderClear();
    Frame(position);
    for (const std::string &c : Combinations())
      shown.insert(c);
  }
  ASSERT_GT(shown.size(), 5u);
  for (const std::string &c : shown)
    EXPECT_EQ(warmed.count(c), 1u) << "not warmed up: " << c;
}

TEST(WarmUp, LeavesTheStateAsItFoundIt) {
  InitEngineState();
  MakeValidDemoAssets();
  GlRecorderClear();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
  glDepthMask(GL_FALSE);
  glLineWidth(3);
  glColor4f(0.5f, 0.25f, 0.125f, 1);
  glBindTexture(GL_TEXTURE_2D, 77);
  glMatrixMode(GL_TEXTURE);
  glRotatef(30, 0, 0, 1);
  glMatrixMode(GL_PROJECTION);
  glTranslatef(1, 2, 3);
  ClearBeforeDraw = true;
  OpaqueDisablesBlend = true;
  SetColorOffset(0.1f, 0.2f, 0.3f);
  GlobalScale = {1, 1, -1};
  TextureRotation = {4, 5, 6};
  CameraEye = {7, 8, 9};
  const GlRecorderState before = GlState();
  const GlMatrix projection = GlTopMatrix(GL_PROJECTION), texture = GlTopMatrix(GL_TEXTURE),
                 modelview = GlTopMatrix(GL_MODELVIEW);

  WarmUpParts();
  EXPECT_GT(GlCountOf("glBegin"), 10u);
  EXPECT_EQ(GlCountOf("glClear"), 0u); // the picture is the next frame's to clear
  EXPECT_EQ(GlCountOf("glFinish"), 1u);

  const GlRecorderState &after = GlState();
  EXPECT_EQ(after.matrixMode, before.matrixMode);
  EXPECT_EQ(after.blendSrc, before.blendSrc);
  EXPECT_EQ(after.blendDst, before.blendDst);
  EXPECT_EQ(after.depthMask, before.depthMask);
  EXPECT_EQ(after.boundTexture2D, before.boundTexture2D);
  EXPECT_EQ(after.lineWidth, before.lineWidth);
  EXPECT_EQ(after.color, before.color);
  for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_TEXTURE_2D})
    EXPECT_EQ(GlIsOn(cap), cap == GL_BLEND) << cap;
  EXPECT_EQ(GlTopMatrix(GL_PROJECTION), projection);
  EXPECT_EQ(GlTopMatrix(GL_TEXTURE), texture);
  EXPECT_EQ(GlTopMatrix(GL_MODELVIEW), modelview);
  for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW})
    EXPECT_EQ(GlStackDepth(mode), 1u) << mode;
  EXPECT_TRUE(ClearBeforeDraw);
  EXPECT_TRUE(OpaqueDisablesBlend);
  EXPECT_EQ(ColorOffset.z, 0.3f);
  EXPECT_EQ(GlobalScale.z, -1.0f);
  EXPECT_EQ(TextureRotation.y, 5.0f);
  EXPECT_EQ(CameraEye.x, 7.0f);
}

} // namespace
