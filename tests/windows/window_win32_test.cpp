// The real Win32 window with its WGL context (under Wine, on the X display the tests run on):
// the client area and viewport of a window never resized, and the picture's place in a
// resized one, as large as the screen, read back from the presented frame.
#include "platform/platform.h"
#include "platform/win32/win32.h"
#include "tests/platform/picture_checks.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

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
  vxtest::ExpectPictureFor(vxtest::ResizedPictureCases().back());

  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  for (const vxtest::PictureCase &c : vxtest::ResizedPictureCases()) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    RECT outer{0, 0, c.width, c.height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(PresentUntil(window, c.width, c.height));
    vxtest::ExpectPictureFor(c);
  }

  // As large as the screen's work area, as a maximised window is: the largest 4:3 area of the
  // client area, centred. (Not ShowWindow(SW_MAXIMIZE): a maximise is the window manager's to
  // carry out, and under Wine on an X server without one the X server's late answer to the
  // resize before it is taken for the window manager undoing it.)
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  size = SIZE{(work.right - work.left) - (frame.right - frame.left),
              (work.bottom - work.top) - (frame.bottom - frame.top)};
  SetWindowPos(window, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
               SWP_NOZORDER);
  ASSERT_TRUE(PresentUntil(window, size.cx, size.cy));
  ASSERT_GT(size.cx * 3, size.cy * 4) << "a screen wider than 4:3 is expected";
  const int cx = static_cast<int>(size.cx);
  const int cy = static_cast<int>(size.cy);
  const int width = (cy * 320 + 120) / 240; // rounded to the nearest pixel
  const int left = (cx - width) / 2;
  vxtest::ExpectPictureFor(
      {cx,
       cy,
       {left, 0, width, cy},
       {{left / 2, cy / 2, false}, {cx / 2, cy / 2, true}, {cx - left / 2, cy / 2, false}}});

  CloseDemoWindow();
}

} // namespace
