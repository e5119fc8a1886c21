// Process services on Windows: message boxes, the console's Ctrl+C, Ctrl+Break and close as
// the run's ending signals, and what must be in place before the first console line:
// standard output in binary mode (the console lines carry their own CR LF, which text mode
// would turn into CR CR LF) and the frame timer on the system's millisecond clock.
#include "platform/win32/process_win32.h"
#include "platform/frame_timer.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/process_signals.h"
#include "platform/win32/win32.h"

#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace {

uint32_t SystemMilliseconds() {
  return timeGetTime();
}

volatile LONG endRequested = 0;
// Set while a message box waits. Its own loop reads no ending signal, but it dispatches the
// main thread's timers: a timer ends the run from there as soon as a signal has come. Should
// that timer not run, the signal closes the box, as its OK button would, and the run ends after
// it (slower: Wine on an X server without a window manager waits 2 s for a closed window).
volatile LONG boxShowing = 0;
DWORD mainThread = 0;
HANDLE endEvent = nullptr;
constexpr UINT kBoxTimerMillis = 20;
constexpr int kBoxTimerTries = 50;  // 10 ms apart: the time the timer is given
constexpr int kBoxCloseTries = 300; // 10 ms apart

VOID CALLBACK EndAtSignal(HWND, UINT, UINT_PTR, DWORD) {
  if (endRequested != 0)
    EndProcess(1);
}

BOOL CALLBACK CloseBox(HWND window, LPARAM) {
  char name[16] = {};
  // The class of dialog boxes, message boxes among them.
  if (GetClassNameA(window, name, sizeof name) > 0 && std::strcmp(name, "#32770") == 0)
    PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// Closes the main thread's box until it has gone; one that will not go ends the process.
void CloseShownBox() {
  for (int i = 0; i < kBoxTimerTries + kBoxCloseTries; ++i) {
    if (InterlockedCompareExchange(&boxShowing, 0, 0) == 0)
      return;
    if (i >= kBoxTimerTries)
      EnumThreadWindows(mainThread, CloseBox, 0);
    Sleep(10);
  }
  TerminateProcess(GetCurrentProcess(), 1);
}

// Runs on a thread of the system's. The run ends on the main thread at its next safe point
// (the dialog's loop, the message pump, a presented frame), woken by a message if it waits.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
  case CTRL_BREAK_EVENT:
  case CTRL_CLOSE_EVENT:
  case CTRL_SHUTDOWN_EVENT:
    InterlockedExchange(&endRequested, 1);
    if (endEvent)
      SetEvent(endEvent);
    PostThreadMessageA(mainThread, WM_NULL, 0, 0);
    CloseShownBox();
    // After a close the system ends the process once this returns: give the main thread the
    // time it is allowed to end it itself, the display mode put back.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
      Sleep(4000);
    return TRUE;
  default:
    return FALSE;
  }
}

struct ProcessStart {
  ProcessStart() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    TimerClock = SystemMilliseconds;
  }
};
const ProcessStart processStart;

} // namespace

void InstallSignalHandlers() {
  mainThread = GetCurrentThreadId();
  if (!endEvent)
    endEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

HANDLE EndSignalEvent() {
  return endEvent;
}

int64_t PerformanceMicros() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  const int64_t whole = now.QuadPart / frequency.QuadPart;
  const int64_t rest = now.QuadPart % frequency.QuadPart;
  return whole * 1000000 + rest * 1000000 / frequency.QuadPart;
}

bool EndSignalPending() {
  return endRequested != 0;
}

void ShowMessageBox(const char *text, const char *caption, MessageBoxIcon icon) {
  // Also on stderr, so that a run nobody watches still says why it stopped.
  std::fprintf(stderr, "%s\r\n", text);
  std::fflush(stderr);
  std::fflush(stdout);
  // A run already told to end shows no box that would wait for a click.
  if (EndSignalPending())
    EndProcess(1);
  InterlockedExchange(&boxShowing, 1);
  if (EndSignalPending())
    EndProcess(1);
  // Closing the demo window posts a quit message, and a queued quit message ends the box's own
  // message loop at once: the box would go away before anyone could read it. The run ends
  // after the box in any case.
  MSG pending;
  while (PeekMessageA(&pending, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  const UINT_PTR timer = SetTimer(nullptr, 0, kBoxTimerMillis, EndAtSignal);
  MessageBoxA(nullptr, text, caption, icon == MessageBoxIcon::Error ? MB_ICONERROR : 0);
  if (timer)
    KillTimer(nullptr, timer);
  InterlockedExchange(&boxShowing, 0);
  // Closed by an ending signal: the run ends as the signal asks, whatever follows the box.
  if (EndSignalPending())
    EndProcess(1);
}
