// The real Win32 window with its WGL context (under Wine, on the X display the tests run on):
// the client area and viewport of a window never resized, and the picture's place in a
// resized or maximised one, read back from the presented frame.
#include "platform/platform.h"
#include "platform/win32/win32.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Whether this desktop gives a window an OpenGL pixel format at all (Wine without an X
// display does not): the demo window's own failure would end the process with a box.
bool OpenGLWindowsHere() {
  HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  if (!probe)
    return false;
  HDC dc = GetDC(probe);
  PIXELFORMATDESCRIPTOR request{};
  request.nSize = sizeof request;
  request.nVersion = 1;
  request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  request.cColorBits = 32;
  const bool found = dc && ChoosePixelFormat(dc, &request) != 0;
  ReleaseDC(probe, dc);
  DestroyWindow(probe);
  return found;
}

void Pump() {
  DemoMessage message;
  while (PeekDemoMessage() && GetDemoMessage(&message))
    DispatchDemoMessage(message);
}

SIZE ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return SIZE{client.right - client.left, client.bottom - client.top};
}

// Presents frames until the client area has the size, then one more: the frame after a
// change follows it.
bool PresentUntil(HWND window, LONG width, LONG height) {
  for (int i = 0; i < 300; ++i) {
    Pump();
    PresentFrame();
    const SIZE size = ClientSize(window);
    if (size.cx == width && size.cy == height) {
      PresentFrame();
      return true;
    }
    Sleep(10);
  }
  return false;
}

void ExpectViewport(GLint x, GLint y, GLint width, GLint height) {
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], x);
  EXPECT_EQ(viewport[1], y);
  EXPECT_EQ(viewport[2], width);
  EXPECT_EQ(viewport[3], height);
}

struct Pixel {
  int x, y;
  bool red; // else black
};

// A part's frame: whatever was in the buffer is green, the part clears to red (inside the
// scissor, when there is one); the presented frame must be red in the picture and black beside.
void DrawAndExpect(bool letterboxed, const std::vector<Pixel> &pixels) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (letterboxed)
    glEnable(GL_SCISSOR_TEST);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  PresentFrame();
  // Mesa's software swap copies the back buffer out and leaves it as it was.
  for (const Pixel &p : pixels) {
    unsigned char rgba[4] = {};
    glReadPixels(p.x, p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[0], p.red ? 255 : 0) << p.x << "," << p.y;
    EXPECT_EQ(rgba[1], 0) << p.x << "," << p.y;
  }
  GLfloat colour[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  EXPECT_EQ(colour[0], 1.0f) << "the part's clear colour is kept";
}

TEST(WindowWin32, TheViewportFollowsTheClientAreaAtTheModesAspect) {
  if (!OpenGLWindowsHere())
    GTEST_SKIP() << "no OpenGL windows on this desktop";
  const HWND window = static_cast<HWND>(OpenDemoWindow(320, 240, 32, false));
  ASSERT_NE(window, nullptr);
  Pump();

  // Never resized: the client area is the mode, the viewport all of it, no scissor.
  SIZE size = ClientSize(window);
  EXPECT_EQ(size.cx, 320);
  EXPECT_EQ(size.cy, 240);
  ExpectViewport(0, 0, 320, 240);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  DrawAndExpect(false, {{1, 1, true}, {318, 238, true}});

  struct Case {
    LONG width, height;
    GLint viewport[4];
    std::vector<Pixel> pixels;
  };
  const Case kCases[] = {
      {500, 240, {90, 0, 320, 240}, {{45, 120, false}, {250, 120, true}, {455, 120, false}}},
      {320, 400, {0, 80, 320, 240}, {{160, 40, false}, {160, 200, true}, {160, 360, false}}},
      {640, 480, {0, 0, 640, 480}, {{1, 1, true}, {638, 478, true}}},
      {320, 240, {0, 0, 320, 240}, {{1, 1, true}, {318, 238, true}}}, // back as it began
  };
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  for (const Case &c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    RECT outer{0, 0, c.width, c.height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(PresentUntil(window, c.width, c.height));
    ExpectViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
    const bool letterboxed = c.viewport[2] != c.width || c.viewport[3] != c.height;
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), letterboxed ? GL_TRUE : GL_FALSE);
    DrawAndExpect(letterboxed, c.pixels);
  }

  // Maximised: the largest 4:3 area of the client area, centred. The window says it is
  // maximised before its client area has grown.
  ShowWindow(window, SW_MAXIMIZE);
  for (int i = 0; i < 300 && !(IsZoomed(window) && ClientSize(window).cx > 320); ++i) {
    Pump();
    PresentFrame();
    Sleep(10);
  }
  size = ClientSize(window);
  ASSERT_TRUE(IsZoomed(window) && size.cx > 320) << "the window was not maximised";
  ASSERT_TRUE(PresentUntil(window, size.cx, size.cy));
  ASSERT_GT(size.cx * 3, size.cy * 4) << "a screen wider than 4:3 is expected";
  const LONG width = (size.cy * 320 + 120) / 240; // rounded to the nearest pixel
  const LONG left = (size.cx - width) / 2;
  ExpectViewport(left, 0, width, size.cy);
  DrawAndExpect(true, {{left / 2, size.cy / 2, false},
                       {size.cx / 2, size.cy / 2, true},
                       {size.cx - left / 2, size.cy / 2, false}});

  CloseDemoWindow();
}

} // namespace
