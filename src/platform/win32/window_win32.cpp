// The demo window on Win32 and WGL: window class, window, display mode, pixel format,
// rendering context, the message pump's calls and the window procedure.
#include "platform/picture_viewport.h"
#include "platform/platform.h"
#include "platform/platform_core.h"
#include "platform/process_signals.h"
#include "platform/win32/window_requests.h"

namespace {

HWND window = nullptr;
HDC deviceContext = nullptr;
HGLRC renderingContext = nullptr;
int32_t windowWidth = 0;
int32_t windowHeight = 0;
PictureViewport view;
MSG currentMessage{}; // taken by GetDemoMessage, handed on by DispatchDemoMessage

void PostQuit() {
  PostQuitMessage(0);
}

LRESULT CALLBACK DemoWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_DESTROY:
  case WM_CLOSE: // the window stays; only the quit is asked for
    HandleDemoInput(DemoInput::Close, PostQuit);
    return 0;
  case WM_CHAR:
    HandleDemoInput(DemoInputOfCharacter(static_cast<uint32_t>(wParam)), PostQuit);
    return 0;
  default:
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

void SwitchDisplayMode(int32_t width, int32_t height, int32_t colourBits) {
  DEVMODEA request = DisplayModeRequest(width, height, colourBits);
  // Not examined: a refused mode leaves the demo in the current one, top-left.
  ChangeDisplaySettingsA(&request, CDS_FULLSCREEN);
  DisplayModeChanged = true;
}

void RestoreDisplayMode() {
  ChangeDisplaySettingsA(nullptr, 0);
}

// The viewport follows the client area's size: a window that keeps the mode's size draws as it
// always did, a resized or maximised one shows the picture at its aspect with black beside.
void FollowClientSize() {
  RECT client{};
  if (GetClientRect(window, &client))
    FollowDrawableSize(view, client.right - client.left, client.bottom - client.top);
}

void SetupGLContext(HWND hwnd, int32_t colourBits) {
  deviceContext = GetDC(hwnd);
  const PIXELFORMATDESCRIPTOR request = PixelFormatRequest(colourBits);
  const int format = ChoosePixelFormat(deviceContext, &request);
  if (format == 0)
    ShowFatalError("Fail: ChoosePixelFormat.");
  if (!SetPixelFormat(deviceContext, format, &request))
    ShowFatalError("Fail: SetPixelFormat.");
  renderingContext = wglCreateContext(deviceContext);
  if (!renderingContext)
    ShowFatalError("Fail: wglCreateContext.");
  if (!wglMakeCurrent(deviceContext, renderingContext))
    ShowFatalError("Fail: wglMakeCurrent.");
  // The swap interval comes with WGL_EXT_swap_control; without it the driver's default holds.
  using SwapIntervalProc = BOOL(WINAPI *)(int);
  const auto setSwapInterval = reinterpret_cast<SwapIntervalProc>(
      reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT")));
  if (setSwapInterval)
    setSwapInterval(WaitForRefresh ? 1 : 0);
}

void ReleaseGLContext() {
  if (deviceContext) {
    if (renderingContext) {
      wglMakeCurrent(deviceContext, nullptr);
      wglDeleteContext(renderingContext);
      renderingContext = nullptr;
    }
    ReleaseDC(window, deviceContext);
    deviceContext = nullptr;
  }
  PostQuitMessage(0);
}

} // namespace

DemoWindowHandle OpenDemoWindow(int32_t width, int32_t height, int32_t colourBits,
                                bool fullscreen) {
  InstallExitHookOnce(CloseDemoWindow);
  windowWidth = width;
  windowHeight = height;

  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.style = kDemoWindowClassStyle;
  windowClass.lpfnWndProc = DemoWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));     // IDI_APPLICATION
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kDemoWindowClassName;
  if (RegisterClassA(&windowClass) == 0)
    ShowFatalError("Fail: RegisterClass().");

  const DWORD style = DemoWindowStyle(fullscreen);
  const SIZE outer = DemoWindowOuterSize(width, height, fullscreen, style);
  window = CreateWindowExA(0, kDemoWindowClassName, kDemoWindowTitle, style, 0, 0, outer.cx,
                           outer.cy, nullptr, nullptr, instance, nullptr);
  if (!window)
    ShowFatalError("Fail: CreateWindowEx().");
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetFocus(window);
  ShowCursor(FALSE);

  if (fullscreen)
    SwitchDisplayMode(width, height, colourBits);
  SetupGLContext(window, colourBits);
  ResetPictureViewport(view, windowWidth, windowHeight);
  FollowClientSize();
  return window;
}

void CloseDemoWindow() {
  CloseDemoWindowInOrder({RestoreDisplayMode, ReleaseGLContext, [] { ShowCursor(TRUE); }});
}

bool PresentFrame() {
  if (renderingContext && view.letterboxed)
    ClearOutsidePicture(view);
  const bool swapped = deviceContext && SwapBuffers(deviceContext);
  // A new size takes effect from the next frame on.
  if (renderingContext)
    FollowClientSize();
  ++FrameCount;
  // The loading display presents after every step without reading messages: an ending
  // signal ends the run here then.
  EndRunIfSignalled();
  return swapped;
}

bool PeekDemoMessage() {
  if (EndSignalPending())
    return true; // an ending signal is the quit message
  MSG message;
  return PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

bool GetDemoMessage(DemoMessage *message) {
  if (EndSignalPending()) {
    message->kind = DemoMessageKind::Quit;
    return false;
  }
  // -1 (an error) is handed on like any message; only the quit message gives 0.
  const BOOL result = GetMessageA(&currentMessage, nullptr, 0, 0);
  message->kind = DemoMessageKind::Other;
  message->character = 0;
  if (result == 0) {
    message->kind = DemoMessageKind::Quit;
    return false;
  }
  if (currentMessage.message == WM_CLOSE) {
    message->kind = DemoMessageKind::Close;
  } else if (currentMessage.message == WM_CHAR) {
    message->kind = DemoMessageKind::Character;
    message->character = static_cast<uint32_t>(currentMessage.wParam);
  }
  return true;
}

void DispatchDemoMessage(const DemoMessage &) {
  // The window procedure acts on the message itself (WM_CHAR comes from TranslateMessage).
  TranslateMessage(&currentMessage);
  DispatchMessageA(&currentMessage);
}
