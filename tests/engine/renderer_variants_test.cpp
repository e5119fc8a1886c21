#include "engine/recording.h"
#include "gl_recorder/gl_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;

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
  EXPECT_EQ(GlCountOf("glBegin"), 2u);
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

TEST_F(VariantsTest, SingleObjectMatrixSequence) {
  Scene scene = SmallScene(1);
  scene.objects[0] = TriangleObject(1);
  scene.objects[0].hasPosition = true;
  scene.objects[0].positionTrack = RampTrack(4);
  ClearBeforeDraw = false;
  DrawSingleObject(scene, 0, 0, 1, 0, 0, 0);
  std::vector<std::string> texts = GlCallTexts();
  texts.erase(texts.begin(), texts.begin() + 8); // camera set-up
  EXPECT_THAT(std::vector<std::string>(texts.begin(), texts.begin() + 14),
              ElementsAre("glMatrixMode(5890)", "glLoadIdentity()", "glBindTexture(3553, 7)",
                          "glMatrixMode(5888)", "glLoadIdentity()", "glMatrixMode(5889)",
                          "glLoadIdentity()", "glMatrixMode(5888)", "glTranslatef(0, 0, 0)",
                          "glMatrixMode(5889)", "gluPerspective(60, 1.33333, 0.1, 1000)",
                          "glScalef(0.05, 0.05, 0.05)", "gluLookAt(0, -100, 0, 0, 0, 0, 0, 0, 1)",
                          "glMatrixMode(5888)"));
}

TEST_F(VariantsTest, WireBatchesOfOneFace) {
  Scene scene = SmallScene(1);
  scene.objects[0] = TriangleObject(1);
  ClearBeforeDraw = false;
  DrawSceneWire(scene, 0);
  std::vector<std::string> texts = GlCallTexts();
  // Camera set-up, then texture, model-view and projection resets, placement.
  ASSERT_GE(texts.size(), 8u + 14u);
  EXPECT_THAT(std::vector<std::string>(texts.begin() + 8, texts.begin() + 18),
              ElementsAre("glMatrixMode(5890)", "glLoadIdentity()", "glMatrixMode(5888)",
                          "glLoadIdentity()", "glMatrixMode(5889)", "glLoadIdentity()",
                          "glMatrixMode(5889)", "gluPerspective(60, 1.33333, 0.1, 1000)",
                          "glScalef(0.05, 0.05, 0.05)", "gluLookAt(0, -100, 0, 0, 0, 0, 0, 0, 1)"));
  const std::vector<GlCall> &calls = GlCalls();
  ptrdiff_t first = GlFind("glDisable");
  ASSERT_GE(first, 0);
  std::vector<GlCall> face(calls.begin() + first, calls.end());
  const std::vector<GlCall> a = {Gl("glVertex3f", {0, 0, 0}), Gl("glVertex3f", {1, 2, 3}),
                                 Gl("glVertex3f", {1, 2, 3}), Gl("glVertex3f", {2, 4, 6}),
                                 Gl("glVertex3f", {0, 0, 0}), Gl("glVertex3f", {2, 4, 6})};
  std::vector<GlCall> want = {Gl("glDisable", {GL_TEXTURE_2D}),    Gl("glEnable", {GL_BLEND}),
                              Gl("glBlendFunc", {GL_ONE, GL_ONE}), Gl("glLineWidth", {2}),
                              Gl("glColor3f", {0.1f, 0.1f, 0.1f}), Gl("glBegin", {GL_LINES})};
  want.insert(want.end(), a.begin(), a.end());
  want.insert(want.end(), {Gl("glEnd"), Gl("glLineWidth", {1}), Gl("glColor3f", {0.1f, 0.1f, 0.4f}),
                           Gl("glBegin", {GL_LINES})});
  want.insert(want.end(), a.begin(), a.end());
  want.push_back(Gl("glEnd"));
  EXPECT_EQ(face, want);
  EXPECT_FALSE(GlIsOn(GL_TEXTURE_2D));
  EXPECT_EQ(GlState().lineWidth, 1.0f);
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

TEST_F(VariantsTest, WireSkipsInvisibleAndAdditiveObjects) {
  Scene scene = SmallScene(3);
  // Each object at its own place, so that its edges can be told apart.
  for (size_t k = 0; k < 3; ++k)
    for (Vec3 &v : *scene.objects[k].vertices)
      v.x += 100.0f * k;
  scene.objects[0].visible = false;
  scene.objects[1].material = 1;
  DrawSceneWire(scene, 0);
  // Only the third object: the three edges of each of its two triangles, each a wide grey line
  // under a thin bluish one.
  std::vector<std::string> expected;
  const std::vector<Vec3> &v = *scene.objects[2].vertices;
  for (const Face &face : *scene.objects[2].faces)
    for (auto [from, to] : {std::pair{face.a, face.b}, {face.b, face.c}, {face.a, face.c}}) {
      std::vector<std::string> ends = {
          GlCallText(Gl("glVertex3f", {v[size_t(from)].x, v[size_t(from)].y, v[size_t(from)].z})),
          GlCallText(Gl("glVertex3f", {v[size_t(to)].x, v[size_t(to)].y, v[size_t(to)].z}))};
      std::sort(ends.begin(), ends.end());
      for (const auto &[width, colour] : {std::pair{2.0, Gl("glColor3f", {0.1f, 0.1f, 0.1f})},
                                          std::pair{1.0, Gl("glColor3f", {0.1f, 0.1f, 0.4f})}})
        expected.push_back(std::to_string(width) + " " + GlCallText(colour) + " " + ends[0] + "-" +
                           ends[1]);
    }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(DrawnLines(), expected);
  EXPECT_EQ(GlCountOf("glBindTexture"), 0u);
  EXPECT_EQ(GlCountOf("glRotatef"), 0u);
}

} // namespace
