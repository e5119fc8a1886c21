// The show as the capture plays it: the demo's loading and frame loop on the capture platform,
// with the music position and the clock stepped by the frame number.
#include "tools/capture/capture.h"

#include "driver/frame_loop.h"
#include "driver/load_show.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <cmath>
#include <cstdio>
#include <string>

uint32_t PositionOfFrame(uint64_t frame, int fps) {
  return static_cast<uint32_t>(frame * kBytesPerSecond / static_cast<uint64_t>(fps));
}

int64_t FrameAt(double seconds, int fps) {
  return std::llround(seconds * fps);
}

int64_t LastFrame(int fps) {
  return static_cast<int64_t>(uint64_t{kDemoEnd} * static_cast<uint64_t>(fps) / kBytesPerSecond);
}

bool LoadCaptureShow() {
  InitEngineState();
  // The demo's loading without its console lines and music; faults go to stderr.
  ShowLoading how;
  how.faultPrefix = "vorlanix-capture: ";
  how.presenter = [] { PresentFrame(); };
  std::string fault;
  if (!LoadShow(how, &fault)) {
    std::fprintf(stderr, "vorlanix-capture: %s\n", fault.c_str());
    return false;
  }
  return true;
}

void DrawCaptureFrame(int64_t frame, int fps) {
  SetCapturePosition(PositionOfFrame(static_cast<uint64_t>(frame), fps));
  SetCaptureClock(static_cast<uint32_t>(frame * 1000 / fps));
  RunTimeline();
}
