// A test double for OpenGL 1.1 and GLU: link vx_gl_recorder instead of libGL/libGLU and every
// call lands here. Two modes:
// - recording (default): every call is appended to a list with its numeric arguments, and a
//   small model of the GL state (enables, blend, depth mask, matrix stacks, bound texture)
//   follows along, so tests can check both the call sequence and the state left behind;
// - counting (GlRecorderSetCountOnly(true)): calls are only counted, nothing is allocated, for
//   benchmarks of the CPU side of drawing.
//
// Arguments are stored as doubles: every GLenum, GLint and GLfloat converts exactly, so a
// float argument compares equal to double(the float the code passed).
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

struct GlCall {
  std::string name;         // "glVertex3f", "gluPerspective", ...
  std::vector<double> args; // numeric arguments in order; pointers are left out
  // glTexImage2D, glTexSubImage2D, gluBuild2DMipmaps: a copy of the pixels handed over.
  std::vector<uint8_t> data;
  // glVertex*: the vertex after the model-view matrix (x, y, z) and after projection ×
  // model-view (clip coordinates x, y, z, w), as they were at the time of the call.
  std::array<double, 3> world{};
  std::array<double, 4> clip{};
};

// Compares name and arguments only (not data or transformed positions).
bool operator==(const GlCall &a, const GlCall &b);
inline bool operator!=(const GlCall &a, const GlCall &b) {
  return !(a == b);
}
// "glBlendFunc(1, 1)": for messages and quick comparisons.
std::string GlCallText(const GlCall &call);
// gtest prints calls through this.
void PrintTo(const GlCall &call, std::ostream *os);

// An expected call: Gl("glEnable", {GL_BLEND}).
GlCall Gl(std::string_view name, std::initializer_list<double> args = {});

// Forgets all calls and counts and resets the state model to OpenGL's defaults (texture names
// start again at 1).
void GlRecorderClear();
void GlRecorderSetCountOnly(bool countOnly);

// Calls made since the last clear (recording mode only for GlCalls).
const std::vector<GlCall> &GlCalls();
uint64_t GlCallCount();       // every call, in both modes
uint64_t GlVertexCallCount(); // glVertex* calls, in both modes

// Helpers over GlCalls().
std::vector<GlCall> GlCallsNamed(std::string_view name);
size_t GlCountOf(std::string_view name);
// Index of the first call named `name` at or after `from`; -1 when there is none.
ptrdiff_t GlFind(std::string_view name, size_t from = 0);
// Texts of all calls, or only of those whose names are in `names`.
std::vector<std::string> GlCallTexts();
std::vector<std::string> GlCallTexts(std::initializer_list<std::string_view> names);

// The state model, as left by the calls so far.
struct GlRecorderState {
  GLenum matrixMode = GL_MODELVIEW;
  GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
  GLboolean depthMask = GL_TRUE;
  GLenum depthFunc = GL_LESS;
  GLuint boundTexture2D = 0;
  GLfloat lineWidth = 1;
  std::array<GLfloat, 4> color{1, 1, 1, 1};
  std::array<GLfloat, 2> texCoord{0, 0};
  std::array<GLint, 4> viewport{0, 0, 0, 0};
  bool insideBegin = false;
  GLenum beginMode = 0;
  GLuint nextTextureName = 1;
};
const GlRecorderState &GlState();
bool GlIsOn(GLenum cap); // the enable flag of `cap` (all off at start but GL_DITHER)

// Column-major 4×4 matrix on top of the stack of GL_MODELVIEW, GL_PROJECTION or GL_TEXTURE.
using GlMatrix = std::array<double, 16>;
const GlMatrix &GlTopMatrix(GLenum mode);
size_t GlStackDepth(GLenum mode); // 1 when nothing is pushed
// m × (x, y, z, 1).
std::array<double, 4> GlApply(const GlMatrix &m, double x, double y, double z);
