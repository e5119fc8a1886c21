// vorlanix-content-preview ARCHIVE SCENE MODE OUT.ppm TIME...
// Draws one scene of a generated archive at the given times, side by side, with the engine's
// own renderer, to look at a scene outside the show (the loading scene is seen nowhere else
// for long). MODE: "loading" (added on black, colours pushed to white, as the loading display
// draws it), "white" (depth test, colours pushed to white) or "plain" (depth test, colours as
// stored). Run it under xvfb-run.
#include "archive/zfs.h"
#include "content/images/images.h"
#include "engine/engine.h"
#include "tools/common/command_line.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: vorlanix-content-preview ARCHIVE SCENE loading|white|plain OUT.ppm TIME...\n"
    "Draws the scene SCENE of ARCHIVE at each TIME side by side with the engine's renderer\n"
    "into OUT.ppm (320x240 a time): as the loading display draws it, with colours pushed to\n"
    "white, or plain. Needs a display (xvfb-run).\n"
    "  -h, --help     print this help\n"
    "      --version  print the version\n";

} // namespace

int main(int argc, char **argv) {
  ToolCommandLine line{"vorlanix-content-preview", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv, {});
  ToolExpectOperands(line, 5, static_cast<size_t>(argc));
  const std::vector<std::string> &args = line.operands;
  ToolRequireWholeName(line, args[0]);
  ToolRequireWholeName(line, args[1]);
  const std::string mode = args[2];
  if (mode != "loading" && mode != "white" && mode != "plain")
    ToolUsageError(line, "unknown mode " + mode);
  std::vector<float> times;
  for (size_t i = 4; i < args.size(); ++i) {
    char *end = nullptr;
    times.push_back(std::strtof(args[i].c_str(), &end));
    if (*end != '\0' || end == args[i].c_str())
      ToolUsageError(line, args[i] + ": expected a time value");
  }
  const int w = 320, h = 240;
  const int count = static_cast<int>(times.size());
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window *window =
      SDL_CreateWindow("preview", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window || !SDL_GL_CreateContext(window)) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  InitEngineState();
  InitRenderState();
  zfsIOResult();
  OpenDataArchive(args[0]);
  if (int32_t code = zfsIOResult()) {
    std::fprintf(stderr, "%s: cannot open archive (%s)\n", args[0].c_str(), zfsErrorText(code));
    return 1;
  }
  Scene scene;
  std::string error;
  if (!LoadScene(scene, args[1], &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  LoadSceneTextures(scene);

  std::vector<uint8_t> sheet(static_cast<size_t>(w) * count * h * 3);
  std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 3);
  for (int i = 0; i < count; ++i) {
    glViewport(0, 0, w, h);
    ClearBeforeDraw = true;
    if (mode == "loading") {
      glDisable(GL_DEPTH_TEST);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      SetColorOffset(1, 1, 1);
    } else {
      glEnable(GL_DEPTH_TEST);
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      float o = mode == "white" ? 1.0f : 0.0f;
      SetColorOffset(o, o, o);
    }
    DrawScene(scene, times[static_cast<size_t>(i)]);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    for (int y = 0; y < h; ++y) // GL's rows run bottom up
      for (int x = 0; x < w * 3; ++x)
        sheet[(static_cast<size_t>(y) * w * count + static_cast<size_t>(i) * w) * 3 + x] =
            frame[static_cast<size_t>(h - 1 - y) * w * 3 + x];
  }
  std::string fault;
  bool ok = WritePpm(args[3], sheet, w * count, h, &fault);
  if (!ok)
    std::fprintf(stderr, "vorlanix-content-preview: %s\n", fault.c_str());
  SDL_Quit();
  return ok ? 0 : 1;
}
