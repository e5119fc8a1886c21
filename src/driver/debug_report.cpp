/*
 * Formats run statistics as text, for the console in debug mode and as a returned benchmark line.
 * Both outputs get their rates from FramesPer, which covers the time before the first whole
 * second.
 */
#include "driver/debug_report.h"

#include "engine/console.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

// A quotient of the frame count and whole seconds; before the first whole second there is
// none, and 0 stands for it.
double FramesPer(double frames, uint32_t seconds) {
  // The frame count is a double, so the division keeps its fraction.
  return seconds == 0 ? 0.0 : frames / seconds;
}

// snprintf cuts the joined text at 95 characters rather than overrunning the buffer.
void LabelledLine(const char *label, const char *value, const char *unit = "") {
  char line[96];
  std::snprintf(line, sizeof line, "%s%s%s", label, value, unit);
  ConsoleLine(line);
}

} // namespace

void PrintDebugReport() {
  if (!DebugMode)
    return;
  char value[48];
  ConsoleEmptyLine();
  LabelledLine(kDebugMark, "debuginfo");
  std::snprintf(value, sizeof value, "%u", static_cast<unsigned>(GetMusicPosition()));
  LabelledLine("   Bass Position     :", value);
  std::snprintf(value, sizeof value, "%u", static_cast<unsigned>(FrameCount));
  LabelledLine("   Rendered frames   :", value);
  // Counted in hundredths to keep a fraction: 1234 prints as 12.3400.
  const uint32_t hundredths = GetElapsedTime(100);
  std::snprintf(value, sizeof value, "%.4f", hundredths / 100.0);
  LabelledLine("   Running time      :", value);
  // Whole seconds only, so the rate reads slightly high between ticks: 500 frames after 10.9
  // seconds give 50.0000.
  const uint32_t seconds = GetElapsedTime(1);
  std::snprintf(value, sizeof value, "%.4f", FramesPer(FrameCount, seconds));
  LabelledLine("   Frame per seconds :", value);
  std::snprintf(value, sizeof value, "%.2f", TextureBytesLoaded / 1024.0 / 1024.0);
  LabelledLine("   Texture size      :", value, " Mb");
}

// With 500 frames in 10 seconds the score is 5000.00 and the rate 50.00 fps.
std::string BenchmarkLine(uint32_t frames, uint32_t seconds) {
  // Both are kept as 32-bit reals before they are written.
  const float score = static_cast<float>(FramesPer(frames * 100.0, seconds));
  const float fps = static_cast<float>(FramesPer(frames, seconds));
  char line[128];
  std::snprintf(line, sizeof line, " Benchmark result : %.2f qwill!MARK (%.2f fps)",
                static_cast<double>(score), static_cast<double>(fps));
  return line;
}
