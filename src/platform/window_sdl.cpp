// The demo window on SDL2 with a compatibility OpenGL context (immediate mode, GL 1.1, GLU).
//
// The window's steps and their failure texts are those of the Windows build's window
// (src/platform/win32/window_win32.cpp); on SDL each text stands for the step that plays its
// role:
//   "Fail: RegisterClass()."    SDL's video system or its GL library cannot be started
//   "Fail: CreateWindowEx()."   no window can be made at all
//   "Fail: ChoosePixelFormat."  a window can be made, but no visual has the pixel format
//   "Fail: SetPixelFormat."     the window came without OpenGL support
//   "Fail: wglCreateContext."   SDL_GL_CreateContext fails
//   "Fail: wglMakeCurrent."     SDL_GL_MakeCurrent fails
#include "platform/picture_viewport.h"
#include "platform/platform.h"
#include "platform/platform_core.h"
#include "platform/process_memory.h"
#include "platform/process_signals.h"

#include <GL/gl.h>
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr char kWindowTitle[] = "qwill!tarnhouse";

SDL_Window *window = nullptr;
SDL_GLContext context = nullptr;
bool videoStarted = false;
int32_t windowWidth = 0;
int32_t windowHeight = 0;
PictureViewport view;
SDL_Event pendingEvent;
bool havePending = false;

// Frames wait for the refresh through the swap interval. A GL driver without one (Mesa's
// software renderer on an X server) gets the same pace from the clock: a frame is shown no
// sooner than one refresh period after the one before it.
using RefreshClock = std::chrono::steady_clock;
bool paceByClock = false;
RefreshClock::duration refreshPeriod{};
RefreshClock::time_point nextRefresh{};

void StartRefreshPacing() {
  paceByClock = false;
  if (SDL_GL_SetSwapInterval(WaitForRefresh ? 1 : 0) == 0 || !WaitForRefresh)
    return;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  const int hertz =
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
          ? mode.refresh_rate
          : 60; // what a screen that does not say is most likely to run at
  paceByClock = true;
  refreshPeriod =
      std::chrono::duration_cast<RefreshClock::duration>(std::chrono::seconds(1)) / hertz;
  nextRefresh = RefreshClock::now();
}

void WaitForNextRefresh() {
  const RefreshClock::time_point now = RefreshClock::now();
  if (now < nextRefresh) {
    std::this_thread::sleep_until(nextRefresh);
    nextRefresh += refreshPeriod;
  } else {
    nextRefresh = now + refreshPeriod; // late: the next one counts from now
  }
}

void PostQuitMessage() {
  if (!videoStarted)
    return;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

bool OnWayland() {
  const char *driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "wayland") == 0;
}

// A mode of the window's display with exactly this size. The colour depth of an X screen is
// fixed, so only the size decides; the pixel format still asks for colourBits.
bool FindOfferedMode(int32_t width, int32_t height, SDL_DisplayMode *found) {
  const int display = SDL_GetWindowDisplayIndex(window);
  const int count = display < 0 ? 0 : SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == width && mode.h == height) {
      *found = mode;
      return true;
    }
  }
  return false;
}

void SwitchDisplayMode(int32_t width, int32_t height) {
  DisplayModeChanged = true;
  if (OnWayland()) {
    // A Wayland client cannot change the output's mode: the window covers the output at its
    // own size, and the picture is scaled into it with its aspect ratio kept.
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // A mode the system does not offer is refused: the demo runs on in the current mode, in its
  // window at the top-left corner. (SDL would take the nearest larger mode instead.)
  SDL_DisplayMode mode{};
  if (!FindOfferedMode(width, height, &mode))
    return;
  SDL_SetWindowDisplayMode(window, &mode);
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
}

// The viewport follows the drawable's size: a window that keeps the mode's size draws as it
// always did.
void FollowWindowSize() {
  int width = windowWidth;
  int height = windowHeight;
  SDL_GL_GetDrawableSize(window, &width, &height);
  FollowDrawableSize(view, width, height);
}

void RestoreDisplayMode() {
  if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN))
    SDL_SetWindowFullscreen(window, 0);
}

void ShowCursor() {
  if (videoStarted)
    SDL_ShowCursor(SDL_ENABLE);
}

void ReleaseGLContext() {
  if (context) {
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    context = nullptr;
  }
  PostQuitMessage();
}

void RequestPixelFormat(int32_t colourBits, int depthBits) {
  const bool sixteen = colourBits == 16;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, sixteen ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, sixteen ? 6 : 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, sixteen ? 5 : 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
}

} // namespace

DemoWindowHandle OpenDemoWindow(int32_t width, int32_t height, int32_t colourBits,
                                bool fullscreen) {
  InstallExitHookOnce(CloseDemoWindow);
  windowWidth = width;
  windowHeight = height;

  // The frame loop's pump takes every waiting message, the quit message posted by Esc
  // included; SDL's poll sentinel would end a poll cycle before that one.
  SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    ShowFatalError("Fail: RegisterClass().");
  videoStarted = true;
  if (SDL_GL_LoadLibrary(nullptr) != 0)
    ShowFatalError("Fail: RegisterClass().");

  // Windowed: a normal decorated window whose drawable area is width x height (a window whose
  // outer size were width x height would lose the bottom and right of the picture under its
  // frame).
  // Full screen: created at the top-left, switched to the mode once it is shown.
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN |
                       (fullscreen ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE);
  // A 32-bit mode asks for a 32-bit depth buffer and takes 24 bits when that is refused.
  const int depthCandidates[] = {colourBits == 16 ? 16 : 32, 24};
  const int candidateCount = colourBits == 16 ? 1 : 2;
  for (int i = 0; i < candidateCount && !window; ++i) {
    RequestPixelFormat(colourBits, depthCandidates[i]);
    window = SDL_CreateWindow(kWindowTitle, 0, 0, width, height, flags);
  }
  if (!window) {
    SDL_Window *plain = SDL_CreateWindow(kWindowTitle, 0, 0, width, height, SDL_WINDOW_HIDDEN);
    if (!plain)
      ShowFatalError("Fail: CreateWindowEx().");
    SDL_DestroyWindow(plain);
    ShowFatalError("Fail: ChoosePixelFormat.");
  }
  SDL_RaiseWindow(window);
  SDL_ShowCursor(SDL_DISABLE);

  if (fullscreen)
    SwitchDisplayMode(width, height);

  if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
    ShowFatalError("Fail: SetPixelFormat.");
  context = SDL_GL_CreateContext(window);
  if (!context)
    ShowFatalError("Fail: wglCreateContext.");
  if (SDL_GL_MakeCurrent(window, context) != 0)
    ShowFatalError("Fail: wglMakeCurrent.");
  // Waiting for the refresh keeps the picture whole; without it the benchmark counts every
  // frame the machine can draw.
  StartRefreshPacing();

  // The whole drawable (larger than the mode on HiDPI screens) until its size changes; from
  // then on PresentFrame follows it.
  ResetPictureViewport(view, width, height);
  FollowWindowSize();
  return window;
}

void CloseDemoWindow() {
  CloseDemoWindowInOrder({RestoreDisplayMode, ReleaseGLContext, ShowCursor});
}

bool PresentFrame() {
  if (window && context) {
    if (view.letterboxed)
      ClearOutsidePicture(view);
    if (paceByClock)
      WaitForNextRefresh();
    SDL_GL_SwapWindow(window);
    // A new size takes effect from the next frame on.
    FollowWindowSize();
  }
  ++FrameCount;
  ReturnFreedMemory(SDL_GetTicks64());
  // The loading display presents after every step without reading messages: a signal ends
  // the run here then.
  EndRunIfSignalled();
  return true;
}

bool PeekDemoMessage() {
  // An ending signal is the quit message.
  if (EndSignalPending())
    return true;
  // SDL has no peek that leaves its internal markers alone; the taken event waits here.
  if (!videoStarted)
    return false;
  if (!havePending)
    havePending = SDL_PollEvent(&pendingEvent) == 1;
  return havePending;
}

bool GetDemoMessage(DemoMessage *message) {
  if (EndSignalPending()) {
    message->kind = DemoMessageKind::Quit;
    return false;
  }
  if (!havePending && (!videoStarted || SDL_WaitEvent(&pendingEvent) != 1)) {
    // Nothing can arrive without the video system: treat it as the quit message.
    message->kind = DemoMessageKind::Quit;
    return false;
  }
  havePending = false;
  const SDL_Event &event = pendingEvent;
  message->kind = DemoMessageKind::Other;
  message->character = 0;
  switch (event.type) {
  case SDL_QUIT:
    message->kind = DemoMessageKind::Quit;
    return false;
  case SDL_WINDOWEVENT:
    if (event.window.event == SDL_WINDOWEVENT_CLOSE)
      message->kind = DemoMessageKind::Close;
    break;
  case SDL_KEYDOWN:
    // Each press and each key repeat is one typed character, as a character message was.
    if (event.key.keysym.sym == SDLK_ESCAPE) {
      message->kind = DemoMessageKind::Character;
      message->character = 27;
    } else if (event.key.keysym.sym == SDLK_SPACE) {
      message->kind = DemoMessageKind::Character;
      message->character = 32;
    }
    break;
  default:
    break;
  }
  return true;
}

void DispatchDemoMessage(const DemoMessage &message) {
  HandleDemoInput(DemoInputOfMessage(message), PostQuitMessage);
}
