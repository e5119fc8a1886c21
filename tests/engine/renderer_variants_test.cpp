#include "engine/recording.h"
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

class VariantsTest : public ::testing::Test {
protected:
  void SetUp() override { ResetForRecording(); }
};

struct ColorCase {
  bool useEngineColor;
  Vec3 offset;
  float alpha, red, green, blue;
  float expected[4];
};

const ColorCase kColorCases[] = {
    {false, {0.7f, 0.7f, 0.7f}, 0.5f, 0.1f, 0.1f, 0.2f, {0.1f, 0.1f, 0.2f, 0.5f}},
    {true, {0, 0, 0}, 0.5f, 0.1f, 0.1f, 0.2f, {0, 0, 0, 0.5f}},
    {true, {0.25f, 0.5f, 1}, 0.75f, 0.1f, 0.1f, 0.2f, {0.25f, 0.5f, 1, 0.75f}},
};

TEST_F(VariantsTest, SingleObjectColourSource) {
  for (const ColorCase &c : kColorCases)
    for (auto draw : {&DrawSingleObject, &DrawSingleObjectFlipped}) {
      GlRecorderClear();
      Scene scene = SmallScene(1);
      scene.objects[0].useEngineColor = c.useEngineColor;
      ColorOffset = c.offset;
      draw(scene, 0, 0, c.alpha, c.red, c.green, c.blue);
      EXPECT_EQ(GlCountOf("glColor3f"), 0u);
      std::vector<GlCall> colors = GlCallsNamed("glColor4f");
      ASSERT_EQ(colors.size(), 6u);
      for (const GlCall &call : colors)
        EXPECT_EQ(call,
                  Gl("glColor4f", {c.expected[0], c.expected[1], c.expected[2], c.expected[3]}));
    }
}

TEST_F(VariantsTest, SingleObjectIgnoresVisibleAndBlending) {
  Scene scene = SmallScene(2);
  scene.objects[1].visible = false;
  scene.objects[1].material = 1; // additive: still no blend or depth-mask change
  ClearBeforeDraw = false;       // the object alone, without the clear
  DrawSingleObjectFlipped(scene, 0, 1, 1, 1, 1, 1);
  EXPECT_EQ(GlCountOf("glDrawArrays"), 1u); // both faces in one draw
  EXPECT_EQ(GlCountOf("glVertex3f"), 6u);
  EXPECT_EQ(GlCountOf("glBlendFunc"), 0u);
  EXPECT_EQ(GlCountOf("glDepthMask"), 0u);
  EXPECT_EQ(GlCallTexts({"glEnable", "glDisable"}), std::vector<std::string>{"glEnable(3553)"});
  EXPECT_EQ(GlState().boundTexture2D, 8u);
  EXPECT_EQ(GlState().matrixMode, GLenum(GL_MODELVIEW));
}

TEST_F(VariantsTest, SingleObjectIndexOutOfRangeDrawsNothing) {
  Scene scene = SmallScene(2);
  for (int32_t index : {-1, 2, 1000000})
    DrawSingleObject(scene, 0, index, 1, 1, 1, 1);
  scene.objectCount = 1; // the count rules even when the array holds more
  DrawSingleObjectFlipped(scene, 0, 1, 1, 1, 1, 1);
  EXPECT_TRUE(GlCalls().empty());
}

// A single object is seen through the scene's camera, moved by its position track and scaled
// by the engine's scale about its own origin, its texture unturned, whatever the last draw left.
TEST_F(VariantsTest, SingleObjectIsSeenThroughTheCameraAtItsPosition) {
  Scene scene = SmallScene(1);
  scene.objects[0] = TriangleObject(1);
  scene.objects[0].hasPosition = true;
  scene.objects[0].positionTrack = RampTrack(4); // point 3 at time 1: (3, 30, 300)
  ClearBeforeDraw = false;
  SetupCamera(scene, 1);
  const GlMatrix camera = GlTopMatrix(GL_PROJECTION);
  GlRecorderClear();
  glMatrixMode(GL_TEXTURE);
  glRotatef(30, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(5, 6, 7);
  GlobalScale = {2, 2, 2};
  DrawSingleObject(scene, 1, 0, 1, 0, 0, 0);

  const std::vector<GlCall> vertices = GlCallsNamed("glVertex3f");
  ASSERT_EQ(vertices.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Vec3 &v = (*scene.objects[0].vertices)[(i + 1) % 3]; // drawn b, c, a
    const std::array<double, 4> expected =
        GlApply(camera, 3 + 2 * v.x, 30 + 2 * v.y, 300 + 2 * v.z);
    for (size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(vertices[i].clip[k], expected[k], 1e-6 * (1 + std::abs(expected[k])))
          << "vertex " << i << " coordinate " << k;
  }
  const GlMatrix &texture = GlTopMatrix(GL_TEXTURE);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(texture[size_t(i)], i % 5 == 0 ? 1 : 0) << "texture matrix entry " << i;
  EXPECT_EQ(GlState().boundTexture2D, 7u);
}

// The lines drawn since the last clear, each as "width colour from-to" with its ends in a fixed
// order, sorted: what the picture shows, whatever the batches.
std::vector<std::string> DrawnLines() {
  std::vector<std::string> lines;
  double width = 1;
  std::string colour;
  bool inLines = false;
  std::vector<std::string> ends;
  for (const GlCall &call : GlCalls()) {
    if (call.name == "glLineWidth")
      width = call.args[0];
    else if (call.name == "glColor3f")
      colour = GlCallText(call);
    else if (call.name == "glBegin")
      inLines = call.args[0] == GL_LINES;
    else if (call.name == "glVertex3f" && inLines) {
      ends.push_back(GlCallText(call));
      if (ends.size() == 2) {
        std::sort(ends.begin(), ends.end());
        lines.push_back(std::to_string(width) + " " + colour + " " + ends[0] + "-" + ends[1]);
        ends.clear();
      }
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines the wire renderer draws for `object`: the three edges of each face, each a wide grey
// line under a thin bluish one, in DrawnLines' form.
std::vector<std::string> WireLines(const SceneObject &object) {
  std::vector<std::string> lines;
  const std::vector<Vec3> &v = *object.vertices;
  const auto vertex = [&](int32_t i) {
    return GlCallText(Gl("glVertex3f", {v[size_t(i)].x, v[size_t(i)].y, v[size_t(i)].z}));
  };
  for (const Face &face : *object.faces)
    for (auto [from, to] : {std::pair{face.a, face.b}, {face.b, face.c}, {face.a, face.c}}) {
      std::vector<std::string> ends = {vertex(from), vertex(to)};
      std::sort(ends.begin(), ends.end());
      for (const auto &[width, colour] : {std::pair{2.0, Gl("glColor3f", {0.1f, 0.1f, 0.1f})},
                                          std::pair{1.0, Gl("glColor3f", {0.1f, 0.1f, 0.4f})}})
        lines.push_back(std::to_string(width) + " " + GlCallText(colour) + " " + ends[0] + "-" +
                        ends[1]);
    }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The wire leaves textures off and blending additive, and the thin width for the lines after it.
TEST_F(VariantsTest, WireOfOneFaceIsItsEdgesUntexturedAndAdded) {
  Scene scene = SmallScene(1);
  scene.objects[0] = TriangleObject(1);
  ClearBeforeDraw = false;
  DrawSceneWire(scene, 0);
  EXPECT_EQ(DrawnLines(), WireLines(scene.objects[0]));
  EXPECT_FALSE(GlIsOn(GL_TEXTURE_2D));
  EXPECT_TRUE(GlIsOn(GL_BLEND));
  EXPECT_EQ(GlState().blendSrc, GLenum(GL_ONE));
  EXPECT_EQ(GlState().blendDst, GLenum(GL_ONE));
  EXPECT_EQ(GlState().lineWidth, 1.0f);
}

TEST_F(VariantsTest, WireSkipsInvisibleAndAdditiveObjects) {
  Scene scene = SmallScene(3);
  // Each object at its own place, so that its edges can be told apart.
  for (size_t k = 0; k < 3; ++k)
    for (Vec3 &v : *scene.objects[k].vertices)
      v.x += 100.0f * k;
  scene.objects[0].visible = false;
  scene.objects[1].material = 1;
  DrawSceneWire(scene, 0);
  EXPECT_EQ(DrawnLines(), WireLines(scene.objects[2]));
  EXPECT_EQ(GlCountOf("glBindTexture"), 0u);
  EXPECT_EQ(GlCountOf("glRotatef"), 0u);
}

// Each object's wide lines go in one block and its thin ones in a second; the blending is set
// once. A face outside the vertex array is left out of both blocks, and an object with no face
// in range draws nothing and changes no state: a wire with nothing to draw leaves it all alone.
TEST_F(VariantsTest, WireDrawsTwoBlocksAnObjectAndSetsTheBlendingOnce) {
  Scene scene = SmallScene(3);
  for (size_t k = 0; k < 3; ++k)
    for (Vec3 &v : *scene.objects[k].vertices)
      v.x += 100.0f * k;
  (*scene.objects[0].faces)[0].c = 6; // object 0: only its second face is in range
  for (Face &face : *scene.objects[1].faces)
    face.a = -1; // object 1: nothing in range
  ClearBeforeDraw = false;
  DrawSceneWire(scene, 0);
  SceneObject drawn0 = scene.objects[0];
  drawn0.faces = MakeSharedArray<Face>(1);
  (*drawn0.faces)[0] = (*scene.objects[0].faces)[1];
  std::vector<std::string> expected = WireLines(drawn0);
  for (const std::string &line : WireLines(scene.objects[2]))
    expected.push_back(line);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(DrawnLines(), expected);
  // The camera's texturing, the blending once, then two blocks for each object drawn.
  std::vector<std::string> calls = {"glEnable(3553)", "glDisable(3553)", "glEnable(3042)",
                                    "glBlendFunc(1, 1)"};
  for (int object = 0; object < 2; ++object)
    calls.insert(calls.end(),
                 {"glLineWidth(2)", "glColor3f(0.1, 0.1, 0.1)", "glBegin(1)", "glEnd()",
                  "glLineWidth(1)", "glColor3f(0.1, 0.1, 0.4)", "glBegin(1)", "glEnd()"});
  EXPECT_EQ(GlCallTexts({"glBegin", "glEnd", "glLineWidth", "glColor3f", "glEnable", "glDisable",
                         "glBlendFunc"}),
            calls);

  GlRecorderClear();
  scene.objects[0].visible = false;
  scene.objects[2].visible = false;
  DrawSceneWire(scene, 0);
  EXPECT_EQ(
      GlCallTexts({"glBegin", "glLineWidth", "glColor3f", "glEnable", "glDisable", "glBlendFunc"}),
      std::vector<std::string>{"glEnable(3553)"}); // only the camera's
}

} // namespace
