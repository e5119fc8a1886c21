#include "driver/run_demo.h"

#include "driver/debug_report.h"
#include "driver/frame_loop.h"
#include "driver/load_show.h"
#include "driver/viewer_options.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "platform/setup_dialog.h"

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
  // A refused option ends the run before the first line, with nothing opened.
  ViewerOptions options;
  std::string refused;
  if (!ReadViewerOptions(&options, &refused)) {
    std::fprintf(stderr, "vorlanix: %s\n", refused.c_str());
    EndProcess(2);
  }
  WaitForRefresh = options.waitForRefresh;

  // No message is pumped before the frame loop, so the report can only come from there.
  DebugReportHandler = PrintDebugReport;

  ConsoleLine("kvO v2.9\xE1 by wenk/qwill!tarnhouse");
  ConsoleEmptyLine();
  ConsoleLine("select a videomode");
  ConsoleEmptyLine();
  FrameCount = 0;
  LoadProgress = 0;
  // A mode given beforehand is the dialog's "Start" with that choice.
  if (options.modeGiven)
    SetupDialogCommand(kStartButtonId, options.fullscreen, options.modeIndex);
  else if (!RunSetupDialog())
    EndProcess(0);

  const DemoWindowHandle window = OpenDemoWindow(SelectedMode.width, SelectedMode.height,
                                                 SelectedMode.colourBits, SelectedMode.fullscreen);
  ConsoleLine("vorlanix -debug    [debugmode]");
  ConsoleEmptyLine();
  ConsoleLine("loading please wait");
  StartMusic(-1, 44100, window);
  ShowLoading how;
  how.consoleLine = ConsoleLine;
  how.presenter = PresentLoadingFrame;
  how.playMusic = PlayMusic;
  how.debugMode = DebugSwitchGiven(argc, argv);
  std::string fault;
  if (!LoadShow(how, &fault)) {
    ConsoleLine(fault);
    ShowFatalError(fault.c_str());
  }
}

void RunDemo(int argc, char **argv) {
  StartDemo(argc, argv);
  RunFrameLoop();
}
