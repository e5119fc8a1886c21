// The recorder's state model is what the engine tests read positions and matrices from, so its
// matrix arithmetic is checked here against values worked out by hand.
#include "gl_recorder/gl_recorder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectPoint(const std::array<double, 4> &got, double x, double y, double z, double w) {
  EXPECT_NEAR(got[0], x, 1e-9);
  EXPECT_NEAR(got[1], y, 1e-9);
  EXPECT_NEAR(got[2], z, 1e-9);
  EXPECT_NEAR(got[3], w, 1e-9);
}

TEST(GlRecorder, LookAtWithZUp) {
  GlRecorderClear();
  glMatrixMode(GL_PROJECTION);
  gluLookAt(0, -100, 0, 0, 0, 0, 0, 0, 1);
  const GlMatrix &m = GlTopMatrix(GL_PROJECTION);
  ExpectPoint(GlApply(m, 0, 0, 0), 0, 0, -100, 1); // straight ahead
  ExpectPoint(GlApply(m, 1, 0, 0), 1, 0, -100, 1); // world x is to the right
  ExpectPoint(GlApply(m, 0, 0, 1), 0, 1, -100, 1); // world z is up
}

TEST(GlRecorder, PerspectiveAndTransformsInOrder) {
  GlRecorderClear();
  glMatrixMode(GL_PROJECTION);
  gluPerspective(90, 2, 1, 3);
  ExpectPoint(GlApply(GlTopMatrix(GL_PROJECTION), 2, 1, -1), 1, 1, -1, 1); // near corner
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(10, 0, 0);
  glScalef(2, 2, 2);
  glRotatef(90, 0, 0, 1);
  // Post-multiplied: rotate, then scale, then translate.
  ExpectPoint(GlApply(GlTopMatrix(GL_MODELVIEW), 1, 0, 0), 10, 2, 0, 1);
  glPushMatrix();
  glLoadIdentity();
  EXPECT_EQ(GlStackDepth(GL_MODELVIEW), 2u);
  glPopMatrix();
  ExpectPoint(GlApply(GlTopMatrix(GL_MODELVIEW), 1, 0, 0), 10, 2, 0, 1);
}

TEST(GlRecorder, VerticesCarryTheirTransformedPositions) {
  GlRecorderClear();
  glTranslatef(1, 2, 3);
  glBegin(GL_POINTS);
  glVertex3f(1, 1, 1);
  glEnd();
  const GlCall &v = GlCalls()[2];
  EXPECT_EQ(v.world[0], 2);
  EXPECT_EQ(v.world[2], 4);
  EXPECT_EQ(v.clip[3], 1);
  EXPECT_EQ(GlVertexCallCount(), 1u);
}

TEST(GlRecorder, CountOnlyModeKeepsNoCalls) {
  GlRecorderClear();
  GlRecorderSetCountOnly(true);
  glEnable(GL_BLEND);
  glVertex2f(0, 0);
  GlRecorderSetCountOnly(false);
  EXPECT_TRUE(GlCalls().empty());
  EXPECT_EQ(GlCallCount(), 2u);
  EXPECT_TRUE(GlIsOn(GL_BLEND)); // the state model still follows
}

} // namespace
