// The platform operations as the capture tool needs them: no dialog, no sound, no events, and
// a clock that only moves when the capture says so.
#include "tools/capture/capture.h"

#include "platform/frame_timer.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/process_memory.h"
#include "platform/process_signals.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define VX_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_LEAK_CHECK 1
#endif
#endif
#ifdef VX_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

std::function<void()> CaptureFrameHook;

namespace {

SDL_Window *window = nullptr;
SDL_GLContext context = nullptr;
CaptureSettings current;
uint32_t position = 0;
uint32_t clockMillis = 0;

uint32_t CaptureClock() {
  return clockMillis;
}

} // namespace

bool OpenCaptureContext(const CaptureSettings &settings) {
  current = settings;
  // The tool's own handlers act on SIGINT and SIGTERM; SDL's would only queue a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!SDL_getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "vorlanix-capture: no video: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window = SDL_CreateWindow("vorlanix-capture", 0, 0, settings.width, settings.height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    std::fprintf(stderr, "vorlanix-capture: no window: %s\n", SDL_GetError());
    return false;
  }
  context = SDL_GL_CreateContext(window);
  if (!context) {
    std::fprintf(stderr, "vorlanix-capture: no OpenGL context: %s\n", SDL_GetError());
    return false;
  }
  glViewport(0, 0, settings.width, settings.height);
  TimerClock = CaptureClock;
  return true;
}

void CloseCaptureContext() {
#ifdef VX_LEAK_CHECK
  // In the sanitizer build the leak check runs here, while the GL driver is loaded: once SDL
  // and the GL vendor library have unloaded it, the driver's lifelong bookkeeping would look
  // lost. No check runs at exit after this one.
  __lsan_do_leak_check();
#endif
  if (context)
    SDL_GL_DeleteContext(context);
  if (window)
    SDL_DestroyWindow(window);
  context = nullptr;
  window = nullptr;
  SDL_Quit();
}

void SetCapturePosition(uint32_t p) {
  position = p;
}
void SetCaptureClock(uint32_t milliseconds) {
  clockMillis = milliseconds;
}

void ReadCapturedFrame(std::vector<uint8_t> &rgb) {
  const size_t row = static_cast<size_t>(current.width) * 3;
  std::vector<uint8_t> bottomUp(row * current.height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, current.width, current.height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  rgb.resize(bottomUp.size());
  for (int y = 0; y < current.height; ++y)
    std::copy(bottomUp.begin() + (current.height - 1 - y) * row,
              bottomUp.begin() + (current.height - y) * row, rgb.begin() + y * row);
}

// The frame is finished and read back before anything else is drawn; no swap, so the next
// frame starts from this one's picture, as a window whose swap copies would. Finishing matters
// for the frames nobody reads: without a swap or a read nothing makes the GL wait, and the
// commands of every frame before the captured range would pile up in memory.
bool PresentFrame() {
  ++FrameCount;
  glFinish();
  ReturnFreedMemory(SDL_GetTicks64());
  if (CaptureFrameHook)
    CaptureFrameHook();
  return true;
}

uint32_t GetMusicPosition() {
  return position;
}

// The capture's box is a line on stderr: it runs unattended, and often without a display.
void ShowMessageBox(const char *text, const char *, MessageBoxIcon) {
  std::fprintf(stderr, "vorlanix-capture: %s\n", text);
}
// A capture is ended from outside by the signals' own default action.
bool EndSignalPending() {
  return false;
}

DemoWindowHandle OpenDemoWindow(int32_t, int32_t, int32_t, bool) {
  return window;
}
void CloseDemoWindow() {}
bool PeekDemoMessage() {
  return false;
}
bool GetDemoMessage(DemoMessage *message) {
  *message = DemoMessage{};
  return true;
}
void DispatchDemoMessage(const DemoMessage &) {}
bool RunSetupDialog() {
  return true;
}
void StartMusic(int32_t, uint32_t, DemoWindowHandle) {}
bool PlayMusic() {
  return true;
}
void StopMusic() {}
