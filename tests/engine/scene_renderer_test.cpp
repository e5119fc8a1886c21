#include "engine/recording.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

const double kClear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;

class DrawSceneTest : public ::testing::Test {
protected:
  void SetUp() override { ResetForRecording(); }
};

// One opaque triangle as the picture gets it, whatever the part before left (depth writes off,
// blending on, a turned texture, a moved model-view): the frame cleared with depth writes on,
// then each corner through the scene's camera with its colour plus the colour offset and its
// texture coordinate (u, 1 - v) on the material's texture, unblended.
TEST_F(DrawSceneTest, OneOpaqueTriangleAsTheCameraSeesIt) {
  Scene scene = SmallScene(1);
  scene.objects[0] = TriangleObject(1);
  ColorOffset = {0.5f, 0, -0.25f};
  SetupCamera(scene, 0.0f);
  const GlMatrix camera = GlTopMatrix(GL_PROJECTION);
  GlRecorderClear();
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glMatrixMode(GL_TEXTURE);
  glRotatef(30, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(5, 6, 7);
  const size_t before = GlCalls().size();
  DrawScene(scene, 0.0f);

  struct Corner {
    std::array<double, 4> clip;
    std::vector<double> colour, texCoord;
  };
  std::vector<Corner> corners;
  std::vector<double> colour, texCoord;
  bool depthWrites = false;
  int clearsWithDepthWrites = 0;
  for (size_t i = before; i < GlCalls().size(); ++i) {
    const GlCall &call = GlCalls()[i];
    if (call.name == "glDepthMask")
      depthWrites = call.args[0] != 0;
    else if (call.name == "glClear")
      clearsWithDepthWrites += call.args[0] == kClear && depthWrites;
    else if (call.name == "glColor3f")
      colour = call.args;
    else if (call.name == "glTexCoord2f")
      texCoord = call.args;
    else if (call.name == "glVertex3f")
      corners.push_back({call.clip, colour, texCoord});
  }
  EXPECT_EQ(clearsWithDepthWrites, 1);
  ASSERT_EQ(corners.size(), 3u);
  // Drawn b, c, a: the triangle Mesa made of the polygon a, b, c the engine drew before.
  for (size_t i = 0; i < 3; ++i) {
    const float f = float((i + 1) % 3);
    const std::array<double, 4> clip = GlApply(camera, f, 2 * f, 3 * f);
    for (size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(corners[i].clip[k], clip[k], 1e-6 * (1 + std::abs(clip[k]))) << "corner " << i;
    EXPECT_EQ(corners[i].colour, (std::vector<double>{0.1f * (f + 1) + 0.5f, 0.2f * (f + 1) + 0.0f,
                                                      0.3f * (f + 1) + -0.25f}))
        << "corner " << i;
    EXPECT_EQ(corners[i].texCoord, (std::vector<double>{f / 8 * 1.0f, 1.0f - f / 16 * 1.0f}))
        << "corner " << i;
  }
  const GlMatrix &texture = GlTopMatrix(GL_TEXTURE);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(texture[size_t(i)], i % 5 == 0 ? 1 : 0) << "texture matrix entry " << i;
  EXPECT_TRUE(GlIsOn(GL_TEXTURE_2D));
  EXPECT_EQ(GlState().boundTexture2D, 7u);
  EXPECT_FALSE(GlIsOn(GL_BLEND));
  EXPECT_EQ(GlState().depthMask, GL_TRUE);
}

// Texture coordinate (u, v) with the material's scales, as each renderer sends it.
struct TexCase {
  float u, v, uScale, vScale;
  float scene[2], flipped[2], asStored[2];
};

const TexCase kTexCases[] = {
    {0.25f, 0.25f, 2, 2, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.25f}},
    {0.25f, 0.25f, 1, 1, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.25f, 0.25f}},
    {0.5f, 0.125f, 4, 0.5f, {2.0f, 0.9375f}, {-1.0f, 0.9375f}, {0.5f, 0.125f}},
};

TEST_F(DrawSceneTest, TextureCoordinateMapping) {
  for (const TexCase &c : kTexCases) {
    Scene scene = SmallScene(1);
    scene.objects[0] = TriangleObject(1);
    for (TexCoord &tc : *scene.objects[0].texCoords)
      tc = {c.u, c.v};
    scene.materials[0].uScale = c.uScale;
    scene.materials[0].vScale = c.vScale;
    struct {
      void (*draw)(const Scene &);
      const float *expected;
    } runs[] = {
        {[](const Scene &s) { DrawScene(s, 0); }, c.scene},
        {[](const Scene &s) { DrawSingleObjectFlipped(s, 0, 0, 1, 0, 0, 0); }, c.flipped},
        {[](const Scene &s) { DrawSingleObject(s, 0, 0, 1, 0, 0, 0); }, c.asStored},
    };
    for (const auto &run : runs) {
      GlRecorderClear();
      run.draw(scene);
      std::vector<GlCall> tex = GlCallsNamed("glTexCoord2f");
      ASSERT_EQ(tex.size(), 3u);
      for (const GlCall &call : tex)
        EXPECT_EQ(call, Gl("glTexCoord2f", {run.expected[0], run.expected[1]}))
            << "u " << c.u << " v " << c.v;
    }
  }
}

TEST_F(DrawSceneTest, WhiteOffsetGivesWhiteOrMore) {
  Scene scene = SmallScene(1);
  SetColorOffset(1, 1, 1);
  DrawScene(scene, 0);
  for (const GlCall &call : GlCallsNamed("glColor3f"))
    for (double channel : call.args)
      EXPECT_GE(channel, 1.0); // OpenGL clamps; the engine does not
}

// Blend and depth-mask calls for a sequence of objects (additive or not), per switch setting.
struct BlendCase {
  const char *what;
  std::vector<bool> additive;
  bool opaqueDisablesBlend;
  std::vector<std::string> expected;
};

const BlendCase kBlendCases[] = {
    {"opaque", {false}, true, {"glDisable(3042)", "glDepthMask(1)"}},
    {"opaque keeps blending", {false}, false, {"glDepthMask(1)"}},
    {"additive", {true}, true, {"glEnable(3042)", "glDepthMask(0)", "glBlendFunc(1, 1)"}},
    {"additive then opaque",
     {true, false},
     true,
     {"glEnable(3042)", "glDepthMask(0)", "glBlendFunc(1, 1)", "glDisable(3042)",
      "glDepthMask(1)"}},
    {"additive then opaque keeps the additive blending",
     {true, false},
     false,
     {"glEnable(3042)", "glDepthMask(0)", "glBlendFunc(1, 1)", "glDepthMask(1)"}},
};

TEST_F(DrawSceneTest, BlendAndDepthMaskPerMaterial) {
  for (const BlendCase &c : kBlendCases) {
    GlRecorderClear();
    Scene scene = SmallScene(int32_t(c.additive.size()));
    for (size_t i = 0; i < c.additive.size(); ++i)
      scene.objects[i].material = c.additive[i] ? 1 : 0;
    OpaqueDisablesBlend = c.opaqueDisablesBlend;
    ClearBeforeDraw = false; // only the objects' own switches
    DrawScene(scene, 0);
    std::vector<std::string> got;
    for (const GlCall &call : GlCalls())
      if ((call.name == "glEnable" || call.name == "glDisable") && call.args[0] == GL_BLEND)
        got.push_back(GlCallText(call));
      else if (call.name == "glDepthMask" || call.name == "glBlendFunc")
        got.push_back(GlCallText(call));
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST_F(DrawSceneTest, InvisibleObjectMakesNoCalls) {
  Scene empty = SmallScene(0);
  DrawScene(empty, 0.5f);
  const std::vector<GlCall> cameraOnly = GlCalls();

  Scene scene = SmallScene(2);
  scene.objects[0].visible = false;
  scene.objects[1].visible = false;
  GlRecorderClear();
  DrawScene(scene, 0.5f);
  EXPECT_EQ(GlCalls(), cameraOnly);
}

TEST_F(DrawSceneTest, ClearOnlyWhenAsked) {
  ClearBeforeDraw = false;
  DrawScene(SmallScene(1), 0);
  EXPECT_EQ(GlCountOf("glClear"), 0u);
}

// Turns p by `degrees` about the x (0), y (1) or z (2) axis, counter-clockwise looking down it.
std::array<double, 3> Turned(std::array<double, 3> p, int axis, double degrees) {
  const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
  const size_t i = size_t(axis + 1) % 3, j = size_t(axis + 2) % 3;
  const double pi = p[i], pj = p[j];
  p[i] = c * pi - s * pj;
  p[j] = s * pi + c * pj;
  return p;
}

// A turning object's texture coordinates are turned about z, then y, then x by the engine's
// angles, and stay so for what is drawn after it.
TEST_F(DrawSceneTest, TextureCoordinatesTurnAboutZThenYThenX) {
  Scene scene = SmallScene(1);
  scene.objects[0].textureRotation = true;
  TextureRotation = {10, 20, 30};
  DrawScene(scene, 0);
  const GlMatrix &texture = GlTopMatrix(GL_TEXTURE);
  for (const std::array<double, 3> &st : {std::array<double, 3>{1, 0, 0}, {0.25, 0.75, 0}}) {
    const std::array<double, 3> expected = Turned(Turned(Turned(st, 2, 30), 1, 20), 0, 10);
    const std::array<double, 4> got = GlApply(texture, st[0], st[1], st[2]);
    for (size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(got[k], expected[k], 1e-6) << st[0] << "," << st[1] << " axis " << k;
  }
}

TEST_F(DrawSceneTest, ScaleAboutObjectOriginThenTranslate) {
  Scene scene = SmallScene(1);
  scene.objects[0].hasPosition = true;
  scene.objects[0].positionTrack = MakeSharedArray<Vec3>(4);
  for (Vec3 &p : *scene.objects[0].positionTrack)
    p = {10, 0, 0};
  GlobalScale = {2, 2, 2};
  DrawScene(scene, 0.5f);
  EXPECT_EQ(ObjectOffset.x, 10);
  std::vector<GlCall> vertices = GlCallsNamed("glVertex3f");
  ASSERT_EQ(vertices.size(), 6u);
  for (const GlCall &v : vertices) {
    EXPECT_DOUBLE_EQ(v.world[0], 10 + 2 * v.args[0]);
    EXPECT_DOUBLE_EQ(v.world[1], 2 * v.args[1]);
    EXPECT_DOUBLE_EQ(v.world[2], 2 * v.args[2]);
  }
}

TEST_F(DrawSceneTest, ObjectWithoutPositionStaysAtOriginWhileCameraMoves) {
  Scene scene = SmallScene(1);
  scene.cameras[0].eyeTrack = RampTrack(4, {0, -100, 0});
  ObjectOffset = {1, 1, 1};
  DrawScene(scene, 0.5f);
  EXPECT_EQ(ObjectOffset.x, 0);
  EXPECT_EQ(GlCountOf("glTranslatef"), 0u);
  EXPECT_FLOAT_EQ(CameraEye.x, 1.5f);
  EXPECT_DOUBLE_EQ(GlCallsNamed("glVertex3f")[0].world[0], 1.0); // vertex 1 comes first
}

TEST_F(DrawSceneTest, StateLeftBehind) {
  Scene scene = SmallScene(2);
  scene.objects[0].material = 1; // additive first, opaque last
  scene.objects[1].hasPosition = true;
  scene.objects[1].positionTrack = RampTrack(4, {5, 0, 0});
  DrawScene(scene, 0.0f);
  EXPECT_EQ(GlState().matrixMode, GLenum(GL_MODELVIEW));
  EXPECT_EQ(GlState().boundTexture2D, 7u);
  EXPECT_EQ(GlState().depthMask, GL_TRUE);
  EXPECT_FALSE(GlIsOn(GL_BLEND));
  EXPECT_TRUE(GlIsOn(GL_TEXTURE_2D));
  EXPECT_EQ(GlTopMatrix(GL_MODELVIEW)[12], 5.0); // last object's translation
  const GlMatrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(GlTopMatrix(GL_TEXTURE), identity);
}

TEST_F(DrawSceneTest, SceneWithoutObjectsClearsAndMovesCamera) {
  Scene scene = SmallScene(0);
  scene.cameras[0].targetTrack = RampTrack(4, {0, 0, 7});
  DrawScene(scene, 1.0f);
  ASSERT_GE(GlCalls().size(), 2u);
  EXPECT_EQ(GlCalls()[1], Gl("glClear", {kClear}));
  EXPECT_EQ(CameraTarget.z, 307.0f);
  EXPECT_EQ(GlCountOf("glBegin"), 0u);
}

// Every renderer's clear clears depth too: depth writes go on first, whatever the last part
// left (GL skips the depth clear while they are off).
TEST_F(DrawSceneTest, EveryRendererTurnsDepthWritesOnBeforeItsClear) {
  struct Case {
    const char *renderer;
    void (*draw)(const Scene &);
  };
  const Case kCases[] = {
      {"DrawScene", [](const Scene &s) { DrawScene(s, 0); }},
      {"DrawSceneWire", [](const Scene &s) { DrawSceneWire(s, 0); }},
      {"DrawSingleObject", [](const Scene &s) { DrawSingleObject(s, 0, 0, 1, 1, 1, 1); }},
      {"DrawSingleObjectFlipped",
       [](const Scene &s) { DrawSingleObjectFlipped(s, 0, 0, 1, 1, 1, 1); }},
  };
  const Scene scene = SmallScene(1);
  for (const Case &c : kCases) {
    GlRecorderClear();
    glDepthMask(GL_FALSE);
    c.draw(scene);
    const ptrdiff_t clear = GlFind("glClear");
    ASSERT_GE(clear, 1) << c.renderer;
    EXPECT_EQ(GlCalls()[size_t(clear) - 1], Gl("glDepthMask", {GL_TRUE})) << c.renderer;
  }
}

// What the renderers do with scenes that the driver or the effects have bent out of shape.
TEST_F(DrawSceneTest, WithoutCameraNothingAtAll) {
  Scene scene = SmallScene(1);
  scene.cameras.clear();
  scene.cameraCount = 0;
  DrawScene(scene, 0);
  DrawSceneWire(scene, 0);
  DrawSingleObject(scene, 0, 0, 1, 1, 1, 1);
  DrawSingleObjectFlipped(scene, 0, 0, 1, 1, 1, 1);
  EXPECT_TRUE(GlCalls().empty());
}

TEST_F(DrawSceneTest, MaterialOutOfRangeSkipsTheObject) {
  Scene scene = SmallScene(2);
  scene.objects[0].material = 2;
  scene.objects[1].material = -1;
  DrawScene(scene, 0);
  DrawSceneWire(scene, 0);
  DrawSingleObject(scene, 0, 0, 1, 1, 1, 1);
  EXPECT_EQ(GlCountOf("glBegin"), 0u);
  EXPECT_EQ(GlCountOf("glBindTexture"), 0u);
}

TEST_F(DrawSceneTest, SharedShorterArraysDropOnlyTheFacesThatReachPastThem) {
  Scene scene = SmallScene(1);
  // Colours taken from a one-triangle object: the second triangle has no colours.
  scene.objects[0].colors = TriangleObject(1).colors;
  // A face count larger than the face array.
  scene.objects[0].faceCount = 40;
  DrawScene(scene, 0);
  EXPECT_EQ(GlCountOf("glBegin"), 1u);
  GlRecorderClear();
  // Texture coordinates shorter: affects the single-object renderers too, not the wire.
  scene.objects[0].texCoords = TriangleObject(1).texCoords;
  DrawSingleObjectFlipped(scene, 0, 0, 1, 1, 1, 1);
  EXPECT_EQ(GlCountOf("glBegin"), 1u);
  GlRecorderClear();
  DrawSceneWire(scene, 0);
  EXPECT_EQ(GlCountOf("glBegin"), 2u);     // a wide and a thin block
  EXPECT_EQ(GlCountOf("glVertex3f"), 24u); // each with both faces' three edges
  GlRecorderClear();
  scene.objects[0].vertices = nullptr;
  DrawScene(scene, 0);
  DrawSceneWire(scene, 0);
  EXPECT_EQ(GlCountOf("glBegin"), 0u);
}

TEST_F(DrawSceneTest, PositionTrackFromALongerSceneClampsToItsOwnEnd) {
  Scene scene = SmallScene(1);
  scene.cameras[0].eyeTrack = RampTrack(13);
  scene.cameras[0].targetTrack = RampTrack(13);
  scene.objects[0].hasPosition = true;
  scene.objects[0].positionTrack = RampTrack(4, {0, 0, 1}); // shared from a shorter scene
  DrawScene(scene, 3.5f);
  EXPECT_FLOAT_EQ(CameraEye.x, 10.5f);
  EXPECT_FLOAT_EQ(ObjectOffset.x, 3);
  EXPECT_FLOAT_EQ(ObjectOffset.z, 301);
}

} // namespace
