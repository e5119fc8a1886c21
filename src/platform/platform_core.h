// What every platform layer (SDL, Win32, the test fakes, the capture tool) shares and that
// calls no system library: the program-wide window state (QuitRequested, FrameCount,
// DisplayModeChanged, DebugReportHandler, defined here once), the demo window's key rules, the
// ends of a run, and exit hooks that are installed once.
#pragma once

#include "platform/message_box.h"
#include "platform/platform.h"

#include <cstdint>

// ---- the demo window's input ------------------------------------------------------------
// What the window procedure tells apart, from each system's own messages and key codes.
enum class DemoInput {
  Close,  // the window's close box, the window manager's close, the window going away
  Escape, // a typed Esc
  Space,  // a typed space
  Other,  // anything else: no action
};

// A typed character: 27 is Esc, 32 the space.
DemoInput DemoInputOfCharacter(uint32_t character);
// A message as GetDemoMessage hands it out.
DemoInput DemoInputOfMessage(const DemoMessage &message);

// The key rules: Esc and closing set QuitRequested and post the quit message (through
// postQuitMessage, the layer's own); a space calls DebugReportHandler when it is set.
void HandleDemoInput(DemoInput input, void (*postQuitMessage)());

// ---- closing the demo window ----------------------------------------------------------
// CloseDemoWindow's steps, in their order, each the layer's own call: the desktop's display
// mode back first (only while DisplayModeChanged, which it then clears: a second close leaves
// the mode alone), then the GL context released and the quit message posted, then the cursor
// shown. Safe when only part of the window was set up, as long as each step is.
struct DemoWindowCloseSteps {
  void (*restoreDisplayMode)();
  void (*releaseContext)();
  void (*showCursor)();
};
void CloseDemoWindowInOrder(const DemoWindowCloseSteps &steps);

// ---- exit hooks -------------------------------------------------------------------------
// Registers `hook` with std::atexit the first time it is given; later calls with the same
// hook do nothing, so a window or an output opened twice still undoes itself once at the end.
void InstallExitHookOnce(void (*hook)());

// ---- the ends of a run ------------------------------------------------------------------
// In process_end.cpp, compiled into each platform layer that ends its process: each calls
// the layer's own CloseDemoWindow, ShowMessageBox, StopMusic and EndSignalPending.
// ShowFatalError and EndProcess (platform.h) are defined beside them.

// The desktop comes back first (the window may be full screen with the cursor hidden, and a
// box behind it could be neither seen nor clicked), then the box, then the end with code 1.
// The music's failures come with the caption a box without one gets: Windows is given none
// and shows its own, SDL must be given "Error".
[[noreturn]] void EndRunWithMessage(const char *text, const char *caption, MessageBoxIcon icon);

// After an ending signal (Ctrl+C, SIGTERM, a closed console) the run ends here, as the quit
// key would end it: the music stops, exit code 1, the exit hooks put the desktop back. Does
// nothing while no such signal has come.
void EndRunIfSignalled();
