// Writes every picture as a PPM into a folder, to look at them without running the demo.
// Usage: vx-images-preview OUTDIR [material names...]
#include <cstdio>
#include <string>

#include "content/images/images.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR [material names...]\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = true;
  ok &= WritePpm(dir + "lens2.ppm", MakeLensFlare(), 256, 256);
  ok &= WritePpm(dir + "end.ppm", MakeScroller(), 512, 1024);
  ok &= WritePpm(dir + "vorlanix.ppm", MakeLogo(), 512, 512);
  for (int i = 0; i < 13; ++i)
    ok &= WritePpm(dir + "caption" + std::to_string(i) + ".ppm", MakeCaption(i), 256, 32);
  for (int i = 0; i < 11; ++i)
    ok &= WritePpm(dir + "picture" + std::to_string(i) + ".ppm", MakePicture(i), 256, 256);
  for (int i = 2; i < argc; ++i)
    ok &= WritePpm(dir + "mat_" + argv[i] + ".ppm", MakeMaterialTexture(argv[i]), 256, 256);
  if (!ok)
    std::fprintf(stderr, "could not write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
