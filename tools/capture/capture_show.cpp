// The show as the capture plays it: the demo's loading and frame loop on the capture platform,
// with the music position and the clock stepped by the frame number.
#include "tools/capture/capture.h"

#include "archive/zfs.h"
#include "assets/demo_assets.h"
#include "driver/frame_loop.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <GL/gl.h>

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
  OpenDataArchive("vorlanix.yip");
  const std::string archiveFault = DataArchiveFault();
  if (!archiveFault.empty())
    std::fprintf(stderr, "vorlanix-capture: %s\n", archiveFault.c_str());
  FramePresenter = [] { PresentFrame(); };
  LoadFlarePositions();
  InitRenderState();
  glDisable(GL_CULL_FACE);
  LoadDemoAssets();
  std::string fault;
  if (!CheckDemoAssets(&fault)) {
    std::fprintf(stderr, "vorlanix-capture: %s\n", fault.c_str());
    return false;
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SetColorOffset(0, 0, 0);
  FrameCount = 0;
  StartFrameTimer();
  return true;
}

void DrawCaptureFrame(int64_t frame, int fps) {
  SetCapturePosition(PositionOfFrame(static_cast<uint64_t>(frame), fps));
  SetCaptureClock(static_cast<uint32_t>(frame * 1000 / fps));
  RunTimeline();
}
