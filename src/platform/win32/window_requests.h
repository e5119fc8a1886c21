// What the demo window asks of the system, built apart from the calls that use it so that
// the values can be checked without a display.
#pragma once

#include "platform/win32/win32.h"

#include <cstdint>

constexpr char kDemoWindowClassName[] = "Qwll!wndwsstm";
constexpr char kDemoWindowTitle[] = "qwill!tarnhouse";
constexpr UINT kDemoWindowClassStyle = CS_VREDRAW | CS_HREDRAW | CS_OWNDC; // 0x23

// WS_POPUP | WS_VISIBLE, plus WS_OVERLAPPEDWINDOW when windowed (WS_POPUP stays set).
DWORD DemoWindowStyle(bool fullscreen);

// Double-buffered RGBA for OpenGL in a window; colourBits for both the colour and the depth
// buffer, no alpha, accumulation, stencil or auxiliary buffers.
PIXELFORMATDESCRIPTOR PixelFormatRequest(int32_t colourBits);

// The full-screen mode: width, height and bits per pixel, no frequency. dmSize stops before
// the two panning fields that newer declarations add.
DEVMODEA DisplayModeRequest(int32_t width, int32_t height, int32_t colourBits);
constexpr WORD kDisplayModeRequestSize = 148;

// The outer size of the window: full screen, exactly width x height; windowed, large enough
// for a client area of width x height inside the frame and caption of `style`.
SIZE DemoWindowOuterSize(int32_t width, int32_t height, bool fullscreen, DWORD style);
