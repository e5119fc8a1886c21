/*
 * Supplies OpenGL 1.1 and GLU entry points that log calls and keep a software model of the state
 * in place of a driver. An entry point first hands its name and arguments to Record, then updates
 * whatever part of the state is modelled, so matrices and capabilities stay right even in
 * count-only mode, when no calls are kept. Vertices pass through Vertex, which also stores their
 * transformed positions, and texture images through KeepPixels, which copies the pixels.
 * Everything lives in the one global rec without locking, so calls must come from one thread at a
 * time. GlRecorderClear empties the log and resets the state but leaves count-only mode as it was.
 */
#include "gl_recorder/gl_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <ostream>

namespace {

// One limit for all three matrix stacks, counting the current matrix. A glPushMatrix at this depth
// is logged but changes nothing.
constexpr size_t kMaxStack = 32;
constexpr size_t kMaxCaps = 64;
constexpr size_t kMaxAttribStack = 16; // as deep as GL itself guarantees

// The current matrix is m[depth - 1], so depth must never fall below 1. Entries from m[depth]
// upwards are leftovers and are overwritten by the next push.
struct MatrixStack {
  GlMatrix m[kMaxStack];
  size_t depth = 1;
};

struct Recorder {
  bool countOnly = false;
  uint64_t count = 0;
  uint64_t vertexCount = 0;
  std::vector<GlCall> calls;
  GlRecorderState state;
  // Fixed tables, so that counting mode touches no heap.
  GLenum caps[kMaxCaps] = {};
  // capOn[i] belongs to caps[i], and both mean something only for i below capCount.
  bool capOn[kMaxCaps] = {};
  size_t capCount = 0;
  MatrixStack modelview, projection, texture;
  // glPushAttrib: the whole state model but the texture names, whatever the mask.
  struct Attributes {
    GlRecorderState state;
    GLenum caps[kMaxCaps] = {};
    bool capOn[kMaxCaps] = {};
    size_t capCount = 0;
  };
  Attributes attributes[kMaxAttribStack];
  size_t attribDepth = 0;
  // Client-side arrays (floats only, as the engine hands them).
  struct Array {
    bool on = false;
    GLint size = 0;
    GLsizei stride = 0;
    // Borrowed, not copied: the caller's array must stay alive until the last glDrawArrays that
    // reads it.
    const GLfloat *data = nullptr;
    const GLfloat *At(GLint i) const {
      // A stride of 0 means tightly packed elements. With size 3 the step is 12 bytes, so At(2)
      // starts at byte 24.
      const GLsizei step = stride ? stride : GLsizei(size * sizeof(GLfloat));
      return reinterpret_cast<const GLfloat *>(reinterpret_cast<const char *>(data) +
                                               size_t(i) * size_t(step));
    }
  };
  Array vertexArray, colorArray, texCoordArray;
};

Recorder rec;

// Matrices are column-major, as in GL: row r of column c is at index c * 4 + r, which puts a
// translation at 12, 13 and 14.
constexpr GlMatrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Any mode other than projection and texture gets the modelview stack, so a reference always comes
// back.
MatrixStack &Stack(GLenum mode) {
  switch (mode) {
  case GL_PROJECTION:
    return rec.projection;
  case GL_TEXTURE:
    return rec.texture;
  default:
    return rec.modelview;
  }
}

GlMatrix &Top() {
  MatrixStack &s = Stack(rec.state.matrixMode);
  return s.m[s.depth - 1];
}

// Returns a times b, so b acts on a point first. Translation(5, 0, 0) times Scaling(2, 2, 2) takes
// x = 1 to 2 * 1 + 5 = 7; the other way round it would be 12.
GlMatrix Multiply(const GlMatrix &a, const GlMatrix &b) {
  GlMatrix r{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += a[k * 4 + row] * b[col * 4 + k];
      r[col * 4 + row] = sum;
    }
  return r;
}

// Post-multiplies the current matrix, as every GL matrix command does.
void MultTop(const GlMatrix &m) {
  // Multiply returns a new matrix, so the top can be read and overwritten in one statement.
  Top() = Multiply(Top(), m);
}

// Overwrites a known capability in place and appends a new one, so each appears at most once.
// GlIsOn relies on that, as it stops at the first match.
void SetCap(GLenum cap, bool on) {
  for (size_t i = 0; i < rec.capCount; ++i)
    if (rec.caps[i] == cap) {
      rec.capOn[i] = on;
      return;
    }
  if (rec.capCount < kMaxCaps) {
    rec.caps[rec.capCount] = cap;
    rec.capOn[rec.capCount++] = on;
  }
}

// Counts the call in both modes. The returned pointer is null in count-only mode, and otherwise
// holds only until the next Record, which may move the vector's elements.
GlCall *Record(const char *name, std::initializer_list<double> args) {
  ++rec.count;
  // Leaves before the GlCall is built, as its string and vectors could allocate.
  if (rec.countOnly)
    return nullptr;
  GlCall call;
  call.name = name;
  call.args.assign(args.begin(), args.end());
  rec.calls.push_back(std::move(call));
  return &rec.calls.back();
}

// Logs the vertex together with where the matrices of this moment put it, so later matrix changes
// don't affect it. The world field is the point after the modelview matrix; clip is that point
// after the projection, before any division by w.
void Vertex(const char *name, std::initializer_list<double> args, double x, double y, double z) {
  ++rec.vertexCount;
  GlCall *call = Record(name, args);
  if (!call)
    return;
  const GlMatrix &mv = rec.modelview.m[rec.modelview.depth - 1];
  const GlMatrix &pr = rec.projection.m[rec.projection.depth - 1];
  std::array<double, 4> w = GlApply(mv, x, y, z);
  call->world = {w[0], w[1], w[2]};
  for (int row = 0; row < 4; ++row) {
    // Written out because GlApply takes w as 1, while here the w that came out of the modelview
    // matrix has to be carried on.
    double sum = 0;
    for (int k = 0; k < 4; ++k)
      sum += pr[k * 4 + row] * w[k];
    call->clip[row] = sum;
  }
}

// Size of an image whose rows follow each other without padding. Empty or negative sizes and
// formats not listed give 0, so KeepPixels then stores no bytes.
size_t PixelBytes(GLsizei width, GLsizei height, GLenum format, GLenum type) {
  if (width <= 0 || height <= 0)
    return 0;
  size_t channels = 0;
  switch (format) {
  case GL_RGB:
    channels = 3;
    break;
  case GL_RGBA:
    channels = 4;
    break;
  case GL_LUMINANCE:
  case GL_ALPHA:
  case GL_RED:
    channels = 1;
    break;
  case GL_LUMINANCE_ALPHA:
    channels = 2;
    break;
  default:
    return 0;
  }
  // A float channel takes 4 bytes, any other type is counted as 1. A 256 by 256 GL_RGB image of
  // unsigned bytes comes to 65536 * 3 = 196608.
  size_t size = type == GL_FLOAT ? 4 : 1;
  return static_cast<size_t>(width) * static_cast<size_t>(height) * channels * size;
}

// Copies the pixels, since the caller may free or reuse its buffer after the upload. The call is
// null in count-only mode, and pixels may be null when a texture is only being allocated; both
// leave nothing to keep.
void KeepPixels(GlCall *call, GLsizei width, GLsizei height, GLenum format, GLenum type,
                const void *pixels) {
  if (!call || !pixels)
    return;
  const auto *bytes = static_cast<const uint8_t *>(pixels);
  call->data.assign(bytes, bytes + PixelBytes(width, height, format, type));
}

// Builds the matrix for a turn of angle degrees about an axis of any length. Each group of four
// values below is one column. For 90 degrees about z, c is 0 and s is 1, so the first column is 0,
// 1, 0, 0 and the x axis turns onto y.
GlMatrix Rotation(double angle, double x, double y, double z) {
  double len = std::sqrt(x * x + y * y + z * z);
  // A zero axis has no direction, and dividing by its length would put NaN into the matrix stack.
  if (len == 0)
    return kIdentity;
  x /= len;
  y /= len;
  z /= len;
  double r = angle * M_PI / 180.0;
  double c = std::cos(r), s = std::sin(r), k = 1 - c;
  return {x * x * k + c,
          y * x * k + z * s,
          x * z * k - y * s,
          0,
          x * y * k - z * s,
          y * y * k + c,
          y * z * k + x * s,
          0,
          x * z * k + y * s,
          y * z * k - x * s,
          z * z * k + c,
          0,
          0,
          0,
          0,
          1};
}

GlMatrix Translation(double x, double y, double z) {
  GlMatrix m = kIdentity;
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

GlMatrix Scaling(double x, double y, double z) {
  GlMatrix m = kIdentity;
  m[0] = x;
  m[5] = y;
  m[10] = z;
  return m;
}

// Maps the box onto -1 to 1 on each axis, so opposite sides must differ. With l = 0 and r = 640, x
// = 0 gives -1 and x = 640 gives 1280 / 640 - 1 = 1. The depth scale is negative because the view
// looks along -z: z = -n lands on -1.
GlMatrix Ortho(double l, double r, double b, double t, double n, double f) {
  GlMatrix m = kIdentity;
  m[0] = 2 / (r - l);
  m[5] = 2 / (t - b);
  m[10] = -2 / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  return m;
}

GlMatrix Frustum(double l, double r, double b, double t, double n, double f) {
  // Starts from zeros, not from the identity, because m[15] has to be 0: together with m[11] = -1
  // it makes the clip w equal to -z. With n = 1 and f = 3, z = -3 gives 6 - 3 = 3 and w = 3, so
  // the far plane lands on 1 after the division.
  GlMatrix m{};
  m[0] = 2 * n / (r - l);
  m[5] = 2 * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  m[11] = -1;
  m[14] = -2 * f * n / (f - n);
  return m;
}

void Normalize(double v[3]) {
  double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is. In gluLookAt this keeps NaN out of the matrix when the view
  // direction or the side vector has no length.
  if (len == 0)
    return;
  v[0] /= len;
  v[1] /= len;
  v[2] /= len;
}

// The output must not share storage with a or b, because both are still being read while it is
// written.
void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Puts the modelled state back to its starting values without touching the log, the counters or
// count-only mode.
void ResetState() {
  rec.state = GlRecorderState{};
  rec.capCount = 0;
  rec.attribDepth = 0;
  rec.vertexArray = rec.colorArray = rec.texCoordArray = Recorder::Array{};
  // GL 1.1 starts with dithering on and its other capabilities off. GlIsOn reports an unlisted
  // capability as off, so this is the only entry needed. It has to come after capCount is cleared.
  SetCap(GL_DITHER, true);
  for (MatrixStack *s : {&rec.modelview, &rec.projection, &rec.texture}) {
    // Only the bottom entry needs a value, since a push copies the current matrix into the next
    // one before it is used.
    s->depth = 1;
    s->m[0] = kIdentity;
  }
}

// Sets the starting state before main runs. It must stay below rec, because objects in one source
// file are constructed in the order of their definitions.
struct InitOnce {
  InitOnce() { ResetState(); }
} initOnce;

} // namespace

// ---- recorder API --------------------------------------------------------------------------

bool operator==(const GlCall &a, const GlCall &b) {
  // Compares names and arguments only, so calls built with Gl match recorded ones; pixel data and
  // transformed positions need checks of their own. Arguments must match exactly: a recorded 0.1f
  // widened to double is not equal to 0.1, so the expected value has to be written as 0.1f.
  return a.name == b.name && a.args == b.args;
}

std::string GlCallText(const GlCall &call) {
  std::string text = call.name + "(";
  char buffer[32];
  for (size_t i = 0; i < call.args.size(); ++i) {
    // The first argument gets no comma, which gives text like "glVertex2f(1, 0.5)". %g keeps six
    // significant digits, so calls that differ only beyond them read the same.
    std::snprintf(buffer, sizeof buffer, i ? ", %g" : "%g", call.args[i]);
    text += buffer;
  }
  return text + ")";
}

// GoogleTest finds this function through the argument's type and uses it to print calls in failure
// messages.
void PrintTo(const GlCall &call, std::ostream *os) {
  *os << GlCallText(call);
}

GlCall Gl(std::string_view name, std::initializer_list<double> args) {
  GlCall call;
  call.name = std::string(name);
  call.args.assign(args.begin(), args.end());
  return call;
}

// The texture name counter is part of the state, so names start over as well and a test can expect
// fixed ids after a clear.
void GlRecorderClear() {
  rec.count = 0;
  rec.vertexCount = 0;
  rec.calls.clear();
  ResetState();
}

void GlRecorderSetCountOnly(bool countOnly) {
  rec.countOnly = countOnly;
}

// Refers to the live log: it grows with further calls, which may move its elements, and
// GlRecorderClear empties it.
const std::vector<GlCall> &GlCalls() {
  return rec.calls;
}
uint64_t GlCallCount() {
  return rec.count;
}
uint64_t GlVertexCallCount() {
  return rec.vertexCount;
}

// Returns copies, pixel data included, so the result stays valid through later calls and a clear.
std::vector<GlCall> GlCallsNamed(std::string_view name) {
  std::vector<GlCall> out;
  for (const GlCall &call : rec.calls)
    if (call.name == name)
      out.push_back(call);
  return out;
}

size_t GlCountOf(std::string_view name) {
  return static_cast<size_t>(std::count_if(rec.calls.begin(), rec.calls.end(),
                                           [&](const GlCall &c) { return c.name == name; }));
}

// Gives an index into GlCalls(), or -1 if there is no match at or after from. Passing the last
// result plus 1 finds the next match.
ptrdiff_t GlFind(std::string_view name, size_t from) {
  for (size_t i = from; i < rec.calls.size(); ++i)
    if (rec.calls[i].name == name)
      return static_cast<ptrdiff_t>(i);
  return -1;
}

std::vector<std::string> GlCallTexts() {
  std::vector<std::string> out;
  for (const GlCall &call : rec.calls)
    out.push_back(GlCallText(call));
  return out;
}

// Keeps the order of the log, whatever the order of the names, so a test can check how a few kinds
// of call interleave.
std::vector<std::string> GlCallTexts(std::initializer_list<std::string_view> names) {
  std::vector<std::string> out;
  for (const GlCall &call : rec.calls)
    if (std::find(names.begin(), names.end(), call.name) != names.end())
      out.push_back(GlCallText(call));
  return out;
}

const GlRecorderState &GlState() {
  return rec.state;
}

bool GlIsOn(GLenum cap) {
  for (size_t i = 0; i < rec.capCount; ++i)
    if (rec.caps[i] == cap)
      return rec.capOn[i];
  return false;
}

const GlMatrix &GlTopMatrix(GLenum mode) {
  MatrixStack &s = Stack(mode);
  return s.m[s.depth - 1];
}

size_t GlStackDepth(GLenum mode) {
  return Stack(mode).depth;
}

// Takes the point with w = 1, so the fourth column is added in full. Translation(5, 0, 0) moves
// (1, 2, 3) to (6, 2, 3), with 1 as the resulting w.
std::array<double, 4> GlApply(const GlMatrix &m, double x, double y, double z) {
  std::array<double, 4> out{};
  for (int row = 0; row < 4; ++row)
    out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
  return out;
}

// ---- OpenGL 1.1 ----------------------------------------------------------------------------

extern "C" {

void glBegin(GLenum mode) {
  Record("glBegin", {double(mode)});
  rec.state.insideBegin = true;
  rec.state.beginMode = mode;
}
void glEnd(void) {
  Record("glEnd", {});
  rec.state.insideBegin = false;
}

void glVertex2f(GLfloat x, GLfloat y) {
  Vertex("glVertex2f", {x, y}, x, y, 0);
}
void glVertex2i(GLint x, GLint y) {
  Vertex("glVertex2i", {double(x), double(y)}, x, y, 0);
}
void glVertex2d(GLdouble x, GLdouble y) {
  Vertex("glVertex2d", {x, y}, x, y, 0);
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  Vertex("glVertex3f", {x, y, z}, x, y, z);
}
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) {
  Vertex("glVertex3d", {x, y, z}, x, y, z);
}
void glVertex3fv(const GLfloat *v) {
  Vertex("glVertex3fv", {v[0], v[1], v[2]}, v[0], v[1], v[2]);
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  Record("glColor3f", {r, g, b});
  // The three-component colour calls set alpha to 1, as GL does, so an alpha from an earlier
  // glColor4f does not linger.
  rec.state.color = {r, g, b, 1};
}
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  Record("glColor4f", {r, g, b, a});
  rec.state.color = {r, g, b, a};
}
void glColor3fv(const GLfloat *v) {
  Record("glColor3fv", {v[0], v[1], v[2]});
  rec.state.color = {v[0], v[1], v[2], 1};
}
void glColor4fv(const GLfloat *v) {
  Record("glColor4fv", {v[0], v[1], v[2], v[3]});
  rec.state.color = {v[0], v[1], v[2], v[3]};
}
void glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
  Record("glColor3ub", {double(r), double(g), double(b)});
  // The log keeps the bytes as passed, while the state holds them scaled to 0 to 1: 255 becomes 1
  // and 51 becomes 0.2.
  rec.state.color = {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}
void glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
  Record("glColor4ub", {double(r), double(g), double(b), double(a)});
  rec.state.color = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void glTexCoord2f(GLfloat s, GLfloat t) {
  Record("glTexCoord2f", {s, t});
  rec.state.texCoord = {s, t};
}
void glTexCoord2fv(const GLfloat *v) {
  Record("glTexCoord2fv", {v[0], v[1]});
  rec.state.texCoord = {v[0], v[1]};
}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  Record("glNormal3f", {x, y, z});
}

void glEnable(GLenum cap) {
  Record("glEnable", {double(cap)});
  SetCap(cap, true);
}
void glDisable(GLenum cap) {
  Record("glDisable", {double(cap)});
  SetCap(cap, false);
}
// Being a GL call, this query is logged and counted too; a test that wants to look without leaving
// a trace uses GlIsOn.
GLboolean glIsEnabled(GLenum cap) {
  Record("glIsEnabled", {double(cap)});
  return GlIsOn(cap) ? GL_TRUE : GL_FALSE;
}

void glBlendFunc(GLenum sfactor, GLenum dfactor) {
  Record("glBlendFunc", {double(sfactor), double(dfactor)});
  rec.state.blendSrc = sfactor;
  rec.state.blendDst = dfactor;
}
void glDepthMask(GLboolean flag) {
  Record("glDepthMask", {double(flag)});
  rec.state.depthMask = flag;
}
void glDepthFunc(GLenum func) {
  Record("glDepthFunc", {double(func)});
  rec.state.depthFunc = func;
}
// Only logged, with no effect on the state, so a test has to look for the call itself.
void glAlphaFunc(GLenum func, GLclampf ref) {
  Record("glAlphaFunc", {double(func), ref});
}
void glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  Record("glColorMask", {double(r), double(g), double(b), double(a)});
}
void glClear(GLbitfield mask) {
  Record("glClear", {double(mask)});
}
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  Record("glClearColor", {r, g, b, a});
}
void glClearDepth(GLclampd depth) {
  Record("glClearDepth", {depth});
}
void glHint(GLenum target, GLenum mode) {
  Record("glHint", {double(target), double(mode)});
}
void glShadeModel(GLenum mode) {
  Record("glShadeModel", {double(mode)});
}
void glCullFace(GLenum mode) {
  Record("glCullFace", {double(mode)});
}
void glFrontFace(GLenum mode) {
  Record("glFrontFace", {double(mode)});
}
void glPolygonMode(GLenum face, GLenum mode) {
  Record("glPolygonMode", {double(face), double(mode)});
}
void glLineWidth(GLfloat width) {
  Record("glLineWidth", {width});
  rec.state.lineWidth = width;
}
void glPointSize(GLfloat size) {
  Record("glPointSize", {size});
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  Record("glViewport", {double(x), double(y), double(width), double(height)});
  rec.state.viewport = {x, y, width, height};
}
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  Record("glScissor", {double(x), double(y), double(width), double(height)});
}
void glFlush(void) {
  Record("glFlush", {});
}
void glFinish(void) {
  Record("glFinish", {});
}
GLenum glGetError(void) {
  Record("glGetError", {});
  // Never reports an error, so a loop that reads errors until none is left ends at once.
  return GL_NO_ERROR;
}
const GLubyte *glGetString(GLenum name) {
  Record("glGetString", {double(name)});
  static const GLubyte kText[] = "vorlanix gl recorder";
  return kText;
}

void glMatrixMode(GLenum mode) {
  Record("glMatrixMode", {double(mode)});
  rec.state.matrixMode = mode;
}
void glLoadIdentity(void) {
  Record("glLoadIdentity", {});
  Top() = kIdentity;
}
void glLoadMatrixf(const GLfloat *m) {
  // The values are not among the logged arguments; a test reads the result from GlTopMatrix.
  Record("glLoadMatrixf", {});
  for (int i = 0; i < 16; ++i)
    Top()[i] = m[i];
}
void glMultMatrixf(const GLfloat *m) {
  Record("glMultMatrixf", {});
  GlMatrix b;
  for (int i = 0; i < 16; ++i)
    b[i] = m[i];
  MultTop(b);
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  Record("glTranslatef", {x, y, z});
  MultTop(Translation(x, y, z));
}
void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  Record("glTranslated", {x, y, z});
  MultTop(Translation(x, y, z));
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  Record("glRotatef", {angle, x, y, z});
  MultTop(Rotation(angle, x, y, z));
}
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
  Record("glRotated", {angle, x, y, z});
  MultTop(Rotation(angle, x, y, z));
}
void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  Record("glScalef", {x, y, z});
  MultTop(Scaling(x, y, z));
}
void glScaled(GLdouble x, GLdouble y, GLdouble z) {
  Record("glScaled", {x, y, z});
  MultTop(Scaling(x, y, z));
}
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  Record("glOrtho", {l, r, b, t, n, f});
  MultTop(Ortho(l, r, b, t, n, f));
}
void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  Record("glFrustum", {l, r, b, t, n, f});
  MultTop(Frustum(l, r, b, t, n, f));
}
namespace {
// Null stands for an array kind that is not modelled. Enabling or disabling one is then logged and
// nothing else happens.
Recorder::Array *ClientArray(GLenum array) {
  switch (array) {
  case GL_VERTEX_ARRAY:
    return &rec.vertexArray;
  case GL_COLOR_ARRAY:
    return &rec.colorArray;
  case GL_TEXTURE_COORD_ARRAY:
    return &rec.texCoordArray;
  default:
    return nullptr;
  }
}
void SetArray(Recorder::Array &a, GLint size, GLenum type, GLsizei stride, const GLvoid *data) {
  a.size = size;
  a.stride = stride;
  // Data of another type is dropped to null, which makes glDrawArrays pass over the array instead
  // of reading it as floats.
  a.data = type == GL_FLOAT ? static_cast<const GLfloat *>(data) : nullptr;
}
} // namespace

void glEnableClientState(GLenum array) {
  Record("glEnableClientState", {double(array)});
  if (Recorder::Array *a = ClientArray(array))
    a->on = true;
}
void glDisableClientState(GLenum array) {
  Record("glDisableClientState", {double(array)});
  if (Recorder::Array *a = ClientArray(array))
    a->on = false;
}
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *data) {
  // The address is left out of the arguments, since it can change from run to run and could not be
  // written into an expected call.
  Record("glVertexPointer", {double(size), double(type), double(stride)});
  SetArray(rec.vertexArray, size, type, stride, data);
}
void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *data) {
  Record("glColorPointer", {double(size), double(type), double(stride)});
  SetArray(rec.colorArray, size, type, stride, data);
}
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *data) {
  Record("glTexCoordPointer", {double(size), double(type), double(stride)});
  SetArray(rec.texCoordArray, size, type, stride, data);
}
// Recorded as itself, then as the immediate-mode calls it stands for, so that a test reads
// what was drawn the same way whichever way it was handed over.
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  // The expansion adds to the counters as well. Three vertices with colour and texture coordinates
  // count 1 + 1 + 3 * 3 + 1 = 12 calls, of which 3 are vertex calls.
  Record("glDrawArrays", {double(mode), double(first), double(count)});
  const Recorder::Array &v = rec.vertexArray, &c = rec.colorArray, &t = rec.texCoordArray;
  // Without an enabled float array of three-component positions there is nothing to expand, and
  // just the glDrawArrays entry remains.
  if (!v.on || !v.data || v.size != 3)
    return;
  glBegin(mode);
  for (GLint i = first; i < first + count; ++i) {
    // Colour and texture coordinate go ahead of the vertex, because glVertex takes whatever is
    // current when it is called. The last element's values stay current afterwards.
    if (c.on && c.data && c.size == 3)
      glColor3f(c.At(i)[0], c.At(i)[1], c.At(i)[2]);
    else if (c.on && c.data && c.size == 4)
      glColor4f(c.At(i)[0], c.At(i)[1], c.At(i)[2], c.At(i)[3]);
    if (t.on && t.data && t.size == 2)
      glTexCoord2f(t.At(i)[0], t.At(i)[1]);
    glVertex3f(v.At(i)[0], v.At(i)[1], v.At(i)[2]);
  }
  glEnd();
}

void glPushAttrib(GLbitfield mask) {
  Record("glPushAttrib", {double(mask)});
  if (rec.attribDepth == kMaxAttribStack)
    return;
  // attribDepth is the next free slot, so it is raised after use here and lowered before use in
  // glPopAttrib. The matrix stacks are not part of what is saved.
  Recorder::Attributes &a = rec.attributes[rec.attribDepth++];
  a.state = rec.state;
  std::copy(std::begin(rec.caps), std::end(rec.caps), std::begin(a.caps));
  std::copy(std::begin(rec.capOn), std::end(rec.capOn), std::begin(a.capOn));
  a.capCount = rec.capCount;
}
void glPopAttrib(void) {
  Record("glPopAttrib", {});
  if (rec.attribDepth == 0)
    return;
  const Recorder::Attributes &a = rec.attributes[--rec.attribDepth];
  // Carried across the restore, or names handed out since the push would be handed out again. If
  // the counter was 5 at the push and two textures were made, it stays at 7 and does not fall back
  // to 5.
  const GLuint nextTextureName = rec.state.nextTextureName;
  rec.state = a.state;
  rec.state.nextTextureName = nextTextureName;
  std::copy(std::begin(a.caps), std::end(a.caps), std::begin(rec.caps));
  std::copy(std::begin(a.capOn), std::end(a.capOn), std::begin(rec.capOn));
  // The smaller count also hides capabilities first seen after the push, so they read as off
  // again.
  rec.capCount = a.capCount;
}
void glPushMatrix(void) {
  Record("glPushMatrix", {});
  MatrixStack &s = Stack(rec.state.matrixMode);
  if (s.depth < kMaxStack) {
    // The new top starts as a copy, so a push alone does not change the current matrix.
    s.m[s.depth] = s.m[s.depth - 1];
    ++s.depth;
  }
}
void glPopMatrix(void) {
  Record("glPopMatrix", {});
  MatrixStack &s = Stack(rec.state.matrixMode);
  // The bottom matrix is never popped, which keeps the depth - 1 index valid.
  if (s.depth > 1)
    --s.depth;
}

void glGetFloatv(GLenum pname, GLfloat *params) {
  Record("glGetFloatv", {double(pname)});
  GLenum mode = pname == GL_PROJECTION_MATRIX  ? GL_PROJECTION
                : pname == GL_TEXTURE_MATRIX   ? GL_TEXTURE
                : pname == GL_MODELVIEW_MATRIX ? GL_MODELVIEW
                                               : 0;
  // The three matrix queries need room for 16 floats. For any other name only the first element is
  // written, with 0.
  if (mode) {
    const GlMatrix &m = GlTopMatrix(mode);
    for (int i = 0; i < 16; ++i)
      params[i] = static_cast<GLfloat>(m[i]);
  } else {
    params[0] = 0;
  }
}
void glGetIntegerv(GLenum pname, GLint *params) {
  Record("glGetIntegerv", {double(pname)});
  if (pname == GL_VIEWPORT) {
    for (int i = 0; i < 4; ++i)
      params[i] = rec.state.viewport[i];
  } else if (pname == GL_MATRIX_MODE) {
    params[0] = static_cast<GLint>(rec.state.matrixMode);
  } else {
    params[0] = 0;
  }
}

void glGenTextures(GLsizei n, GLuint *textures) {
  Record("glGenTextures", {double(n)});
  // Names only count upwards, so none repeats until GlRecorderClear, not even after
  // glDeleteTextures.
  for (GLsizei i = 0; i < n; ++i)
    textures[i] = rec.state.nextTextureName++;
}
void glDeleteTextures(GLsizei n, const GLuint *textures) {
  (void)textures;
  Record("glDeleteTextures", {double(n)});
}
void glBindTexture(GLenum target, GLuint texture) {
  Record("glBindTexture", {double(target), double(texture)});
  // Bindings to other targets are logged but must not replace the 2D one.
  if (target == GL_TEXTURE_2D)
    rec.state.boundTexture2D = texture;
}
void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  Record("glTexParameteri", {double(target), double(pname), double(param)});
}
void glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
  Record("glTexParameterf", {double(target), double(pname), param});
}
void glTexEnvi(GLenum target, GLenum pname, GLint param) {
  Record("glTexEnvi", {double(target), double(pname), double(param)});
}
void glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
  Record("glTexEnvf", {double(target), double(pname), param});
}
void glPixelStorei(GLenum pname, GLint param) {
  Record("glPixelStorei", {double(pname), double(param)});
}
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid *pixels) {
  GlCall *call =
      Record("glTexImage2D", {double(target), double(level), double(internalFormat), double(width),
                              double(height), double(border), double(format), double(type)});
  KeepPixels(call, width, height, format, type, pixels);
}
void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                     GLsizei height, GLenum format, GLenum type, const GLvoid *pixels) {
  GlCall *call =
      Record("glTexSubImage2D", {double(target), double(level), double(xoffset), double(yoffset),
                                 double(width), double(height), double(format), double(type)});
  KeepPixels(call, width, height, format, type, pixels);
}
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  GLvoid *pixels) {
  Record("glReadPixels",
         {double(x), double(y), double(width), double(height), double(format), double(type)});
  // Nothing is rendered, so the caller gets a black image with defined contents. The buffer must
  // hold at least PixelBytes for these arguments.
  if (pixels)
    std::memset(pixels, 0, PixelBytes(width, height, format, type));
}

// ---- GLU -----------------------------------------------------------------------------------

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  Record("gluPerspective", {fovy, aspect, zNear, zFar});
  // The cotangent of half the field of view; dividing by 360 rather than 180 does the halving. A
  // fovy of 90 gives f = 1, and with an aspect of 4 / 3 x is scaled by 0.75.
  double f = 1.0 / std::tan(fovy * M_PI / 360.0);
  GlMatrix m{};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (zFar + zNear) / (zNear - zFar);
  m[11] = -1;
  m[14] = 2 * zFar * zNear / (zNear - zFar);
  MultTop(m);
}

void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
               GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
  Record("gluLookAt", {eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ});
  double forward[3] = {centerX - eyeX, centerY - eyeY, centerZ - eyeZ};
  double up[3] = {upX, upY, upZ};
  double side[3], newUp[3];
  Normalize(forward);
  // The up vector need be neither of unit length nor square to the view, so side is normalized.
  // newUp then comes out with unit length by itself, being the product of two perpendicular unit
  // vectors.
  Cross(forward, up, side);
  Normalize(side);
  Cross(side, forward, newUp);
  GlMatrix m = kIdentity;
  // Writes the three axes into the rows of the matrix, i being the column. This turns the view
  // direction onto -z.
  for (int i = 0; i < 3; ++i) {
    m[i * 4 + 0] = side[i];
    m[i * 4 + 1] = newUp[i];
    m[i * 4 + 2] = -forward[i];
  }
  MultTop(m);
  // Multiplied in last, so it acts on points first: the eye moves to the origin before the turn.
  // With the eye at (0, 0, 5) looking at the origin and y up, the origin ends up at (0, 0, -5).
  MultTop(Translation(-eyeX, -eyeY, -eyeZ));
}

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
  Record("gluOrtho2D", {left, right, bottom, top});
  // With near -1 and far 1 the depth scale is -1 and the offset 0, so flat drawing at z = 0 stays
  // at depth 0.
  MultTop(Ortho(left, right, bottom, top, -1, 1));
}

GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void *data) {
  GlCall *call = Record("gluBuild2DMipmaps", {double(target), double(internalFormat), double(width),
                                              double(height), double(format), double(type)});
  // Logged as one call with the full-size image only; the smaller levels are neither computed nor
  // logged. The 0 returned below is GLU's value for success.
  KeepPixels(call, width, height, format, type, data);
  return 0;
}

} // extern "C"
