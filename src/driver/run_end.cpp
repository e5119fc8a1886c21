/*
 * Both ends finish in EndProcess and never return; the elapsed time is read before any console
 * output.
 */
#include "driver/run_end.h"

#include "driver/debug_report.h"
#include "engine/console.h"
#include "platform/platform.h"

void EndDemo() {
  StopMusic();
  const uint32_t seconds = GetElapsedTime(1);
  ConsoleEmptyLine();
  ConsoleLine(BenchmarkLine(FrameCount, seconds));
  CloseDemoWindow();
  EndProcess(1);
}

void QuitDemo() {
  StopMusic();
  EndProcess(1);
}
