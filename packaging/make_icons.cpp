// vx-make-icons OUTDIR: the program's icon at the desktop's usual sizes, made from the logo's
// first letter in the logo's own light, on a dark tile with rounded corners:
// OUTDIR/vorlanix-48.png, -128.png and -256.png (8-bit RGBA).
#include "content/images/images.h"
#include "tools/common/command_line.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: vx-make-icons OUTDIR\n"
                      "Writes the program's icon as OUTDIR/vorlanix-48.png, vorlanix-128.png and\n"
                      "vorlanix-256.png.\n"
                      "  -h, --help     print this help\n"
                      "      --version  print the version\n";

// Drawn once this large; every size is a whole fraction of it.
constexpr int kMaster = 768;
constexpr int kSizes[] = {48, 128, 256};

// Whether the master pixel lies on the tile: a square inset by a margin, corners rounded.
bool OnTile(int x, int y) {
  const float margin = kMaster / 24.0f, radius = kMaster * 0.18f;
  const float lo = margin + radius, hi = kMaster - margin - radius;
  const float px = x + 0.5f, py = y + 0.5f;
  const float dx = px < lo ? lo - px : px > hi ? px - hi : 0.0f;
  const float dy = py < lo ? lo - py : py > hi ? py - hi : 0.0f;
  return px >= margin && py >= margin && px <= kMaster - margin && py <= kMaster - margin &&
         dx * dx + dy * dy <= radius * radius;
}

// Box filter: each icon pixel is the mean of its block of master pixels, the tile's coverage
// its alpha; the colour is taken from the covered part alone.
std::vector<uint8_t> Shrink(const std::vector<uint8_t> &rgb, int size) {
  const int block = kMaster / size;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      unsigned sum[3] = {0, 0, 0}, covered = 0;
      for (int v = y * block; v < (y + 1) * block; ++v)
        for (int u = x * block; u < (x + 1) * block; ++u) {
          if (!OnTile(u, v))
            continue;
          ++covered;
          for (int k = 0; k < 3; ++k)
            sum[k] += rgb[(static_cast<size_t>(v) * kMaster + u) * 3 + k];
        }
      uint8_t *out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      for (int k = 0; k < 3; ++k)
        out[k] = static_cast<uint8_t>(covered ? (sum[k] + covered / 2) / covered : 0);
      out[3] = static_cast<uint8_t>((covered * 255 + block * block / 2) / (block * block));
    }
  return rgba;
}

bool WritePngFile(const std::string &path, const std::vector<uint8_t> &rgba, int size) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = info != nullptr;
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
      png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(&png, &info);
  return (std::fclose(f) == 0) && ok;
}

} // namespace

int main(int argc, char **argv) {
  ToolCommandLine line{"vx-make-icons", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv, {});
  ToolExpectOperands(line, 1, 1);
  const std::vector<uint8_t> master = MakeLogoIcon(kMaster);
  for (int size : kSizes) {
    const std::string path = line.operands[0] + "/vorlanix-" + std::to_string(size) + ".png";
    if (!WritePngFile(path, Shrink(master, size), size)) {
      std::fprintf(stderr, "vx-make-icons: %s: cannot write: %s\n", path.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
