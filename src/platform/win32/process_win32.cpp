// Process services on Windows: message boxes, the end of the process, and what must be in
// place before the first console line: standard output in binary mode (the console lines
// carry their own CR LF, which text mode would turn into CR CR LF) and the frame timer on
// the system's millisecond clock.
#include "platform/frame_timer.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

namespace {

uint32_t SystemMilliseconds() {
  return timeGetTime();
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

void ShowMessageBox(const char *text, const char *caption, MessageBoxIcon icon) {
  // Also on stderr, so that a run nobody watches still says why it stopped.
  std::fprintf(stderr, "%s\r\n", text);
  std::fflush(stderr);
  MessageBoxA(nullptr, text, caption, icon == MessageBoxIcon::Error ? MB_ICONERROR : 0);
}

void EndProcess(int code) {
  std::fflush(stdout);
  std::exit(code);
}
