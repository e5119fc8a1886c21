#include "platform/platform_core.h"

#include <cstddef>
#include <cstdlib>

bool QuitRequested = false;
uint32_t FrameCount = 0;
bool WaitForRefresh = true;
bool DisplayModeChanged = true; // the first close always puts the desktop's mode back
void (*DebugReportHandler)() = nullptr;

DemoInput DemoInputOfCharacter(uint32_t character) {
  switch (character) {
  case 27:
    return DemoInput::Escape;
  case 32:
    return DemoInput::Space;
  default:
    return DemoInput::Other;
  }
}

DemoInput DemoInputOfMessage(const DemoMessage &message) {
  switch (message.kind) {
  case DemoMessageKind::Close:
    return DemoInput::Close;
  case DemoMessageKind::Character:
    return DemoInputOfCharacter(message.character);
  default:
    return DemoInput::Other;
  }
}

void HandleDemoInput(DemoInput input, void (*postQuitMessage)()) {
  switch (input) {
  case DemoInput::Close:
  case DemoInput::Escape:
    QuitRequested = true;
    postQuitMessage();
    break;
  case DemoInput::Space:
    if (DebugReportHandler)
      DebugReportHandler();
    break;
  case DemoInput::Other:
    break;
  }
}

void CloseDemoWindowInOrder(const DemoWindowCloseSteps &steps) {
  if (DisplayModeChanged) {
    steps.restoreDisplayMode();
    DisplayModeChanged = false;
  }
  steps.releaseContext();
  steps.showCursor();
}

namespace {

// The window's and the music's: a few slots are plenty.
constexpr size_t kMaxExitHooks = 8;
void (*installedHooks[kMaxExitHooks])() = {};
size_t installedCount = 0;

} // namespace

void InstallExitHookOnce(void (*hook)()) {
  for (size_t i = 0; i < installedCount; ++i)
    if (installedHooks[i] == hook)
      return;
  // std::atexit keeps every earlier hook in the chain by itself; they run last first.
  std::atexit(hook);
  if (installedCount < kMaxExitHooks)
    installedHooks[installedCount++] = hook;
}
