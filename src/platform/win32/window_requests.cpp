#include "platform/win32/window_requests.h"

#include <cstddef>

static_assert(offsetof(DEVMODEA, dmPanningWidth) == kDisplayModeRequestSize,
              "the mode request ends where the panning fields begin");

DWORD DemoWindowStyle(bool fullscreen) {
  const DWORD popup = WS_POPUP | WS_VISIBLE;
  return fullscreen ? popup : popup | WS_OVERLAPPEDWINDOW;
}

PIXELFORMATDESCRIPTOR PixelFormatRequest(int32_t colourBits) {
  PIXELFORMATDESCRIPTOR request{};
  request.nSize = sizeof request;
  request.nVersion = 1;
  request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  request.iPixelType = PFD_TYPE_RGBA;
  request.cColorBits = static_cast<BYTE>(colourBits);
  request.cDepthBits = static_cast<BYTE>(colourBits);
  request.iLayerType = PFD_MAIN_PLANE;
  return request;
}

DEVMODEA DisplayModeRequest(int32_t width, int32_t height, int32_t colourBits) {
  DEVMODEA request{};
  request.dmSize = kDisplayModeRequestSize;
  request.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  request.dmPelsWidth = static_cast<DWORD>(width);
  request.dmPelsHeight = static_cast<DWORD>(height);
  request.dmBitsPerPel = static_cast<DWORD>(colourBits);
  return request;
}

SIZE DemoWindowOuterSize(int32_t width, int32_t height, bool fullscreen, DWORD style) {
  SIZE size{width, height};
  if (fullscreen)
    return size;
  // A window whose outer size were width x height would have its frame and caption eat the
  // bottom and right of the picture; the client area gets the whole mode instead.
  RECT rect{0, 0, width, height};
  if (AdjustWindowRectEx(&rect, style, FALSE, 0)) {
    size.cx = rect.right - rect.left;
    size.cy = rect.bottom - rect.top;
  }
  return size;
}
