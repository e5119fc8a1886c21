// Writes every picture as a PPM into a folder, to look at them without running the demo.
// Usage: vx-images-preview OUTDIR [material names...]
#include <cstdio>
#include <string>

#include "content/images/images.h"
#include "tools/common/command_line.h"

namespace {

const char kUsage[] =
    "usage: vx-images-preview OUTDIR [MATERIAL...]\n"
    "Writes every picture of the default data set as a PPM file into OUTDIR, and the texture\n"
    "of each MATERIAL name as mat_MATERIAL.ppm.\n"
    "  -h, --help     print this help\n"
    "      --version  print the version\n";

} // namespace

int main(int argc, char **argv) {
  ToolCommandLine line{"vx-images-preview", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv, {});
  // OUTDIR is required. The operands are fewer than argc, which also counts the program name, so
  // the upper bound never limits the material names.
  ToolExpectOperands(line, 1, static_cast<size_t>(argc));
  const std::string dir = line.operands[0] + "/";
  // Prints the error itself and returns the outcome, so the callers below only have to chain
  // results.
  const auto write = [&](const std::string &name, const std::vector<uint8_t> &rgb, int w, int h) {
    std::string error;
    if (WritePpm(dir + name, rgb, w, h, &error))
      return true;
    std::fprintf(stderr, "vx-images-preview: %s\n", error.c_str());
    return false;
  };
  // WritePpm refuses a buffer that is not width * height * 3 bytes, so these sizes must match what
  // the makers return. The first failure skips all later pictures; those already written stay.
  bool ok = write("lens2.ppm", MakeLensFlare(), 256, 256) &&
            write("end.ppm", MakeScroller(), 512, 1024) &&
            write("vorlanix.ppm", MakeLogo(), 512, 512);
  for (int i = 0; ok && i < 13; ++i)
    ok = write("caption" + std::to_string(i) + ".ppm", MakeCaption(i), 256, 32);
  for (int i = 0; ok && i < 11; ++i)
    ok = write("picture" + std::to_string(i) + ".ppm", MakePicture(i), 256, 256);
  // Starts at 1 because operand 0 is the folder.
  for (size_t i = 1; ok && i < line.operands.size(); ++i)
    ok = write("mat_" + line.operands[i] + ".ppm", MakeMaterialTexture(line.operands[i]), 256, 256);
  return ok ? 0 : 1;
}
