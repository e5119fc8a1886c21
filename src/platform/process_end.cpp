// The ends of a run, compiled into every platform layer that really ends its process (the
// test fakes throw instead and define ShowFatalError and EndProcess themselves).
#include "platform/platform_core.h"
#include "platform/process_signals.h"

#include <cstdio>
#include <cstdlib>

void EndRunWithMessage(const char *text, const char *caption, MessageBoxIcon icon) {
  CloseDemoWindow();
  ShowMessageBox(text, caption, icon);
  EndProcess(1);
}

void ShowFatalError(const char *text) {
  EndRunWithMessage(text, "Error ...", MessageBoxIcon::Error);
}

void EndRunIfSignalled() {
  if (!EndSignalPending())
    return;
  StopMusic();
  EndProcess(1);
}

void EndProcess(int code) {
  std::fflush(stdout);
  std::exit(code);
}
