// What the Windows platform asks of the system, checked without a display: the setup
// dialog's compiled template, the window styles, the pixel format and the display mode.
#include "platform/setup_dialog.h"
#include "platform/win32/window_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A reader over the words of a DLGTEMPLATE resource.
struct TemplateReader {
  const uint8_t *at;
  uint16_t Word() {
    uint16_t w;
    std::memcpy(&w, at, 2);
    at += 2;
    return w;
  }
  uint32_t Dword() {
    uint32_t d;
    std::memcpy(&d, at, 4);
    at += 4;
    return d;
  }
  // A string of UTF-16 words (ASCII here), or 0xFFFF and an ordinal (returned as "#n").
  std::string Text() {
    uint16_t w = Word();
    if (w == 0xFFFF)
      return "#" + std::to_string(Word());
    std::string text;
    for (; w != 0; w = Word())
      text += static_cast<char>(w);
    return text;
  }
  void AlignDword(const uint8_t *base) {
    while ((at - base) % 4 != 0)
      ++at;
  }
};

struct Control {
  uint32_t style;
  uint32_t extendedStyle;
  int16_t x, y, cx, cy;
  uint16_t id;
  std::string windowClass;
  std::string text;
};

TEST(SetupDialogTemplate, IsResource101AsTheProgramShowsIt) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(5)); // RT_DIALOG
  ASSERT_NE(found, nullptr);
  const auto *base = static_cast<const uint8_t *>(LockResource(LoadResource(nullptr, found)));
  ASSERT_NE(base, nullptr);
  TemplateReader r{base};
  EXPECT_EQ(r.Dword(), 0x80C00840u); // WS_POPUP | WS_CAPTION | DS_CENTER | DS_SETFONT, hidden
  EXPECT_EQ(r.Dword(), 0u);          // no extended style
  const uint16_t count = r.Word();
  EXPECT_EQ(static_cast<int16_t>(r.Word()), 0);
  EXPECT_EQ(static_cast<int16_t>(r.Word()), 0);
  EXPECT_EQ(r.Word(), 142);
  EXPECT_EQ(r.Word(), 58);
  EXPECT_EQ(r.Text(), ""); // no menu
  EXPECT_EQ(r.Text(), ""); // the standard dialog class
  EXPECT_EQ(r.Text(), "  vorlanix:54 setup.");
  EXPECT_EQ(r.Word(), 8); // points
  EXPECT_EQ(r.Text(), "Tahoma");

  // 0x80 button, 0x82 static, 0x85 combo box: the system's predefined classes.
  const Control kControls[] = {
      {0x50010001, 0, 32, 38, 50, 14, kStartButtonId, "#128", "Start"},
      {0x50010000, 0, 82, 38, 50, 14, kExitButtonId, "#128", "Exit"},
      {0x50210003, 0, 9, 6, 80, 49, kModeListId, "#133", ""},
      {0x50010003, 0, 39, 21, 48, 10, kFullscreenBoxId, "#128", "Fullscreen"},
      {0x50020000, 0, 93, 9, 34, 8, 0xFFFF, "#130", "Resolution"},
  };
  ASSERT_EQ(count, std::size(kControls));
  for (const Control &want : kControls) {
    SCOPED_TRACE(want.text);
    r.AlignDword(base);
    EXPECT_EQ(r.Dword(), want.style);
    EXPECT_EQ(r.Dword(), want.extendedStyle);
    EXPECT_EQ(static_cast<int16_t>(r.Word()), want.x);
    EXPECT_EQ(static_cast<int16_t>(r.Word()), want.y);
    EXPECT_EQ(static_cast<int16_t>(r.Word()), want.cx);
    EXPECT_EQ(static_cast<int16_t>(r.Word()), want.cy);
    EXPECT_EQ(r.Word(), want.id);
    EXPECT_EQ(r.Text(), want.windowClass);
    EXPECT_EQ(r.Text(), want.text);
    EXPECT_EQ(r.Word(), 0); // no creation data
  }
}

TEST(WindowRequests, StylesAndClass) {
  EXPECT_EQ(DemoWindowStyle(true), 0x90000000u);
  EXPECT_EQ(DemoWindowStyle(false), 0x90CF0000u);
  EXPECT_EQ(kDemoWindowClassStyle, 0x23u);
  EXPECT_STREQ(kDemoWindowClassName, "Qwll!wndwsstm");
  EXPECT_STREQ(kDemoWindowTitle, "qwill!tarnhouse");
}

// Every byte of a request that the table does not name must be zero.
template <typename T>
void ExpectZeroBesides(const T &request, const std::vector<std::pair<size_t, size_t>> &named) {
  std::vector<uint8_t> bytes(sizeof request);
  std::memcpy(bytes.data(), &request, sizeof request);
  for (const auto &field : named)
    std::memset(bytes.data() + field.first, 0, field.second);
  for (size_t i = 0; i < bytes.size(); ++i)
    EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

#define VX_FIELD(type, field)                                                                      \
  { offsetof(type, field), sizeof(type::field) }

TEST(WindowRequests, PixelFormat) {
  for (int32_t bits : {16, 32}) {
    SCOPED_TRACE(bits);
    const PIXELFORMATDESCRIPTOR p = PixelFormatRequest(bits);
    EXPECT_EQ(sizeof p, 40u);
    EXPECT_EQ(p.nSize, 40);
    EXPECT_EQ(p.nVersion, 1);
    EXPECT_EQ(p.dwFlags, 0x25u); // draw to window, OpenGL, double buffer
    EXPECT_EQ(p.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(p.cColorBits, bits);
    EXPECT_EQ(p.cDepthBits, bits); // the depth buffer as deep as the colours
    EXPECT_EQ(p.iLayerType, PFD_MAIN_PLANE);
    ExpectZeroBesides(
        p, {VX_FIELD(PIXELFORMATDESCRIPTOR, nSize), VX_FIELD(PIXELFORMATDESCRIPTOR, nVersion),
            VX_FIELD(PIXELFORMATDESCRIPTOR, dwFlags), VX_FIELD(PIXELFORMATDESCRIPTOR, cColorBits),
            VX_FIELD(PIXELFORMATDESCRIPTOR, cDepthBits)});
  }
}

TEST(WindowRequests, DisplayMode) {
  const DEVMODEA d = DisplayModeRequest(800, 600, 16);
  EXPECT_EQ(d.dmSize, 148); // without the two panning fields
  EXPECT_EQ(offsetof(DEVMODEA, dmPanningWidth), 148u);
  EXPECT_EQ(d.dmFields, 0x1C0000u); // bits per pixel, width, height; no frequency
  EXPECT_EQ(d.dmPelsWidth, 800u);
  EXPECT_EQ(d.dmPelsHeight, 600u);
  EXPECT_EQ(d.dmBitsPerPel, 16u);
  ExpectZeroBesides(d, {VX_FIELD(DEVMODEA, dmSize), VX_FIELD(DEVMODEA, dmFields),
                        VX_FIELD(DEVMODEA, dmPelsWidth), VX_FIELD(DEVMODEA, dmPelsHeight),
                        VX_FIELD(DEVMODEA, dmBitsPerPel)});
}

TEST(WindowRequests, OuterSize) {
  const SIZE full = DemoWindowOuterSize(640, 480, true, DemoWindowStyle(true));
  EXPECT_EQ(full.cx, 640);
  EXPECT_EQ(full.cy, 480);
  // Windowed, the frame and caption come on top of the client area.
  const SIZE windowed = DemoWindowOuterSize(640, 480, false, DemoWindowStyle(false));
  RECT frame{0, 0, 640, 480};
  ASSERT_TRUE(AdjustWindowRectEx(&frame, DemoWindowStyle(false), FALSE, 0));
  EXPECT_EQ(windowed.cx, frame.right - frame.left);
  EXPECT_EQ(windowed.cy, frame.bottom - frame.top);
  EXPECT_GT(windowed.cy, 480 + 10); // a caption at least
}

} // namespace
