#include "driver/load_show.h"

#include "archive/zfs.h"
#include "assets/demo_assets.h"
#include "effects/effects.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <GL/gl.h>

#include <cstdio>

bool LoadShow(const ShowLoading &how, std::string *fault) {
  const auto line = [&how](std::string_view text) {
    if (how.consoleLine)
      how.consoleLine(text);
  };
  line("zfs: opening dat file");
  OpenDataArchive("vorlanix.yip");
  // The loaders can only say that a file is missing; what is wrong with the archive itself
  // goes to stderr, the console's lines staying as they are.
  const std::string archiveFault = DataArchiveFault();
  if (!archiveFault.empty())
    std::fprintf(stderr, "%s%s\n", how.faultPrefix, archiveFault.c_str());
  FramePresenter = how.presenter;
  LoadFlarePositions();
  InitRenderState();
  glDisable(GL_CULL_FACE);
  DebugMode = how.debugMode;
  if (DebugMode)
    line("press space to get current information");
  line("");

  LoadDemoAssets();
  // The parts index fixed materials, objects and flare records: data that lack them stop the
  // run here, before anything plays.
  if (!CheckDemoAssets(fault))
    return false;
  WarmUpParts();

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  line("kvo: init opengl");
  SetColorOffset(0, 0, 0);
  FrameCount = 0; // the loading display's frames are not counted
  line("bass: init bass");
  if (how.playMusic)
    how.playMusic();
  line("timer: init timer");
  StartFrameTimer();
  return true;
}
