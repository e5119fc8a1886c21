#include "driver/run_demo.h"

#include "archive/zfs.h"
#include "assets/demo_assets.h"
#include "driver/debug_report.h"
#include "driver/frame_loop.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PresentLoadingFrame() {
  PresentFrame();
}

} // namespace

bool DebugSwitchGiven(int argc, char **argv) {
  return argc == 2 && std::strcmp(argv[1], "-debug") == 0;
}

void StartDemo(int argc, char **argv) {
  // No message is pumped before the frame loop, so the report can only come from there.
  DebugReportHandler = PrintDebugReport;

  ConsoleLine("kvO v2.9\xE1 by wenk/qwill!tarnhouse");
  ConsoleEmptyLine();
  ConsoleLine("select a videomode");
  ConsoleEmptyLine();
  FrameCount = 0;
  LoadProgress = 0;
  if (!RunSetupDialog())
    EndProcess(0);

  const DemoWindowHandle window = OpenDemoWindow(SelectedMode.width, SelectedMode.height,
                                                 SelectedMode.colourBits, SelectedMode.fullscreen);
  ConsoleLine("vorlanix -debug    [debugmode]");
  ConsoleEmptyLine();
  ConsoleLine("loading please wait");
  StartMusic(-1, 44100, window);
  ConsoleLine("zfs: opening dat file");
  OpenDataArchive("vorlanix.yip");
  // The loaders can only say that a file is missing; what is wrong with the archive itself
  // goes to stderr, the console's lines staying as they are.
  const std::string archiveFault = DataArchiveFault();
  if (!archiveFault.empty())
    std::fprintf(stderr, "%s\n", archiveFault.c_str());
  FramePresenter = PresentLoadingFrame;
  LoadFlarePositions();
  InitRenderState();
  glDisable(GL_CULL_FACE);
  DebugMode = DebugSwitchGiven(argc, argv);
  if (DebugMode)
    ConsoleLine("press space to get current information");
  ConsoleEmptyLine();

  LoadDemoAssets();
  // The parts index fixed materials, objects and flare records: data that lacks them stops
  // the run here, before anything plays, naming the file.
  std::string fault;
  if (!CheckDemoAssets(&fault)) {
    ConsoleLine(fault);
    ShowFatalError(fault.c_str());
  }

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  ConsoleLine("kvo: init opengl");
  SetColorOffset(0, 0, 0);
  FrameCount = 0; // the loading display's frames are not counted
  ConsoleLine("bass: init bass");
  PlayMusic();
  ConsoleLine("timer: init timer");
  StartFrameTimer();
}

void RunDemo(int argc, char **argv) {
  StartDemo(argc, argv);
  RunFrameLoop();
}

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
