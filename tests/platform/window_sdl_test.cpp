// The real window layer on an X server: the window's size, viewport, swap interval and cursor,
// the picture's place in a resized window, the message pump's handling of Esc, closing and
// space, and closing twice.
#include "platform/platform.h"
#include "tests/platform/picture_checks.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

namespace {

int reports = 0;
void CountReport() {
  ++reports;
}

// What the frame loop's pump does, with the quit message counted instead of ending the run.
bool PumpUntilQuiet() {
  bool quit = false;
  DemoMessage message;
  while (PeekDemoMessage()) {
    if (!GetDemoMessage(&message)) {
      quit = true;
      continue;
    }
    DispatchDemoMessage(message);
  }
  return quit;
}

void PushKey(SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.windowID = 0;
  SDL_PushEvent(&event);
}

class WindowSdlTest : public ::testing::Test {
protected:
  // Without the wait for the refresh (the e2e runs see the wait itself in the frame rate).
  static void SetUpTestSuite() {
    WaitForRefresh = false;
    window = OpenDemoWindow(320, 240, 16, false);
  }
  void SetUp() override {
    PumpUntilQuiet();
    QuitRequested = false;
    reports = 0;
    DebugReportHandler = CountReport;
  }
  static DemoWindowHandle window;
};
DemoWindowHandle WindowSdlTest::window = nullptr;

TEST_F(WindowSdlTest, OpensWithTheDrawableSizeViewportAndTheAskedSwapInterval) {
  ASSERT_NE(window, nullptr);
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window *>(window), &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], 320);
  EXPECT_EQ(viewport[3], 240);
  // A window never resized draws as it always did: no scissor.
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_TRUE(SDL_GetWindowFlags(static_cast<SDL_Window *>(window)) & SDL_WINDOW_OPENGL);
  const char *title = SDL_GetWindowTitle(static_cast<SDL_Window *>(window));
  EXPECT_STREQ(title, "qwill!tarnhouse");
}

TEST_F(WindowSdlTest, PresentFrameCountsEverySwap) {
  const uint32_t before = FrameCount;
  for (int i = 0; i < 3; ++i)
    PresentFrame();
  EXPECT_EQ(FrameCount, before + 3);
}

// Resizes the window and presents frames until the drawable has the size.
bool ResizeTo(DemoWindowHandle window, int width, int height) {
  SDL_Window *sdl = static_cast<SDL_Window *>(window);
  SDL_SetWindowSize(sdl, width, height);
  for (int i = 0; i < 200; ++i) {
    PumpUntilQuiet();
    PresentFrame();
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(sdl, &w, &h);
    if (w == width && h == height) {
      PresentFrame(); // the frame after the change follows it
      return true;
    }
    SDL_Delay(10);
  }
  return false;
}

TEST_F(WindowSdlTest, AResizedWindowShowsThePictureCentredAtItsAspectWithBlackBeside) {
  for (const vxtest::PictureCase &c : vxtest::ResizedPictureCases()) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    ASSERT_TRUE(ResizeTo(window, c.width, c.height));
    vxtest::ExpectPictureFor(c);
  }
}

TEST_F(WindowSdlTest, EscSetsTheFlagAndThePumpTakesTheQuitMessageAtOnce) {
  PushKey(SDLK_ESCAPE);
  EXPECT_TRUE(PumpUntilQuiet());
  EXPECT_TRUE(QuitRequested);
  EXPECT_EQ(reports, 0);
}

TEST_F(WindowSdlTest, ClosingTheWindowQuitsLikeEsc) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window *>(window));
  SDL_PushEvent(&event);
  EXPECT_TRUE(PumpUntilQuiet());
  EXPECT_TRUE(QuitRequested);
}

TEST_F(WindowSdlTest, EverySpaceReachesTheReportAndOtherKeysNothing) {
  PushKey(SDLK_SPACE);
  PushKey(SDLK_a);
  PushKey(SDLK_RETURN);
  PushKey(SDLK_SPACE);
  EXPECT_FALSE(PumpUntilQuiet());
  EXPECT_EQ(reports, 2);
  EXPECT_FALSE(QuitRequested);
}

// Runs last (gtest keeps the order within a file): the window stays, its context goes.
TEST_F(WindowSdlTest, ZClosingTwiceReleasesOnceAndShowsTheCursor) {
  ASSERT_NE(SDL_GL_GetCurrentContext(), nullptr);
  EXPECT_TRUE(DisplayModeChanged);
  CloseDemoWindow();
  EXPECT_FALSE(DisplayModeChanged);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  CloseDemoWindow();
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  // Each close posts the quit message.
  EXPECT_TRUE(PumpUntilQuiet());
}

} // namespace
