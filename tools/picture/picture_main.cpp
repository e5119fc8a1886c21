// vorlanix-picture: the show's pictures to PNG and back.
//
//   vorlanix-picture sizes [--archive ARCHIVE]
//   vorlanix-picture to-png NAME OUT.png [--archive ARCHIVE]
//   vorlanix-picture from-png IN.png NAME [--archive ARCHIVE] [--resize]
//
// A picture file holds only its pixels (3 bytes each, red, green, blue, rows one after the
// other), so its size comes from the demo's asset table: fixed for the captions, the side
// pictures, the flare, the scroller and the logo, 256 x 256 for the material textures, whose
// names come from the materials of the scenes that load them. The first row of the file is
// the top row of the PNG.
#include "archive/zfs.h"
#include "assets/asset_names.h"
#include "engine/engine.h"
#include "tools/common/command_line.h"
#include "tools/common/whole_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace names = asset_names;
using names::PictureSize;

// main hands this text to ToolCommandLine, so the commands and options named here must stay in
// step with the lists given to ParseToolCommandLine and ToolCommand.
const char kUsage[] =
    "usage: vorlanix-picture sizes [--archive ARCHIVE]\n"
    "       vorlanix-picture to-png NAME OUT.png [--archive ARCHIVE]\n"
    "       vorlanix-picture from-png IN.png NAME [--archive ARCHIVE] [--resize]\n"
    "Lists the pictures the show loads with their sizes, writes the picture NAME (read as\n"
    "the demo reads it: a loose file here wins over the member) as a PNG, or makes the\n"
    "picture file NAME from a PNG of the size the show loads it with.\n"
    "      --archive ARCHIVE  read pictures and scenes from this archive\n"
    "      --resize           scale a PNG of another size to the picture's (nearest pixel)\n"
    "  -h, --help             print this help\n"
    "      --version          print the version\n";

// PNGs larger than this either way are refused before their pixels are read.
constexpr uint32_t kMostPngSide = 8192;

// One entry of the table that FindPicture searches and Sizes prints. The name is a bare file name
// without a folder, because lookups compare it with BaseName of what the user typed.
struct Picture {
  std::string name;
  PictureSize size;
  std::string what; // "caption 3", "material texture of 1.kvo"
};

std::string SizeText(PictureSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Widening each side before multiplying keeps the product out of 32-bit arithmetic. A 256 x 256
// picture gives 256 * 256 * 3 = 196608 bytes.
size_t ByteCount(PictureSize size) {
  return size_t(size.width) * size_t(size.height) * 3;
}

// "out/a.raw" gives "a.raw", and a path without a slash comes back unchanged.
std::string BaseName(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pictures whose names and sizes are known without loading a scene. AddMaterialTextures
// appends to this list, so these entries come first and win when a material has the same file
// name.
std::vector<Picture> FixedPictures() {
  std::vector<Picture> list;
  // The bounds here and in the next loop are written out, so they have to follow the lengths of
  // the two name arrays.
  for (int k = 0; k < 13; ++k)
    list.push_back({names::kCaptionImages[k], names::kCaptionSize, "caption"});
  for (int k = 0; k < 11; ++k)
    list.push_back({names::kPictureImages[k], names::kTextureSize, "side picture"});
  list.push_back({names::kFlareImage, names::kTextureSize, "flare"});
  list.push_back({names::kScrollerImage, names::kScrollerSize, "end scroller"});
  list.push_back({names::kLogoImage, names::kLogoSize, "logo"});
  return list;
}

// The material textures, from the scenes that load them by name. A scene is read from
// `folder` first (where the picture goes), then as the demo reads it. Scenes that cannot be
// read are named in *unread.
void AddMaterialTextures(std::vector<Picture> &list, const std::string &folder,
                         std::string *unread) {
  for (const char *sceneName : names::kNamedTextureScenes) {
    Scene scene;
    std::string error;
    // With "." as the folder this attempt is skipped, and the plain scene name below is the one
    // attempt made.
    bool loaded = folder != "." && LoadScene(scene, folder + "/" + sceneName, &error);
    if (!loaded) {
      // A failed load may have filled part of the scene, so the second attempt starts from an
      // empty one.
      scene = Scene{};
      loaded = LoadScene(scene, sceneName, &error);
    }
    if (!loaded) {
      *unread += (unread->empty() ? "" : "; ") + error;
      // One unreadable scene does not end the search; the callers decide what the text in *unread
      // means for them.
      continue;
    }
    for (size_t k = 0; k < scene.materials.size(); ++k) {
      const std::string file = scene.materials[k].Name() + ".raw";
      // Scenes can share a texture. The file is listed once, and its description names the first
      // scene in which it was found.
      bool known = false;
      for (const Picture &p : list)
        known = known || p.name == file;
      // The tunnel borrows the first texture of the morph scene for all its walls.
      const bool tunnel = k == 0 && std::string(sceneName) == names::kMorphScene;
      if (!known)
        list.push_back(
            {file, names::kTextureSize,
             std::string("texture of ") + sceneName + (tunnel ? " and the tunnel" : "")});
    }
  }
}

// The picture called `name` (its last path part), or false with the reason on stderr.
bool FindPicture(const std::string &name, const std::string &folder, Picture *found) {
  // The folder is dropped for the lookup alone; ToPng and FromPng still open or write the path as
  // the user gave it.
  const std::string base = BaseName(name);
  std::vector<Picture> list = FixedPictures();
  std::string unread;
  AddMaterialTextures(list, folder, &unread);
  for (const Picture &p : list) {
    if (p.name == base) {
      *found = p;
      return true;
    }
  }
  std::fprintf(stderr,
               "vorlanix-picture: %s: not a picture the show loads (vorlanix-picture sizes lists "
               "them)\n",
               base.c_str());
  // A scene that failed to load may be the one that names this picture, so its error is shown as a
  // possible cause of the failed lookup.
  if (!unread.empty())
    std::fprintf(stderr, "vorlanix-picture: the material textures may be missing: %s\n",
                 unread.c_str());
  return false;
}

// Prints what could be found even when some scenes fail to load, then returns 1 so that a script
// can tell the list is incomplete.
int Sizes() {
  std::vector<Picture> list = FixedPictures();
  std::string unread;
  AddMaterialTextures(list, ".", &unread);
  for (const Picture &p : list)
    std::printf("%-14s %9s %8zu bytes  %s\n", p.name.c_str(), SizeText(p.size).c_str(),
                ByteCount(p.size), p.what.c_str());
  if (!unread.empty()) {
    std::fprintf(stderr, "vorlanix-picture: material textures missing: %s\n", unread.c_str());
    return 1;
  }
  return 0;
}

// ---- PNG through libpng, in memory -------------------------------------------------------

struct PngReadState {
  // Borrowed from DecodePng's caller, which must keep the vector unchanged while libpng reads.
  const std::vector<uint8_t> *bytes;
  // Offset of the next unread byte; it stays at or below bytes->size().
  size_t at;
};

// libpng expects exactly count bytes or an error, so a short file ends in png_error, which leaves
// through PngFault and does not come back here.
void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto *state = static_cast<PngReadState *>(png_get_io_ptr(png));
  // Comparing with what is left, rather than adding count to the offset, cannot wrap around, since
  // at is never past the end.
  if (count > state->bytes->size() - state->at)
    png_error(png, "the file ends inside the picture");
  std::memcpy(out, state->bytes->data() + state->at, count);
  state->at += count;
}

// libpng delivers the file in pieces; each is appended, so the vector has to be empty when
// encoding starts.
void WritePngBytes(png_structp png, png_bytep data, png_size_t count) {
  auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

// There is nothing to flush in memory, but the function must be given: without one libpng uses its
// default, which treats the I/O pointer as a FILE.
void FlushPng(png_structp) {}

// libpng reports through longjmp; the message is kept for the caller.
void PngFault(png_structp png, png_const_charp message) {
  // The error pointer is the why string passed when the struct was created, so the text survives
  // the jump and the destruction of the struct.
  auto *why = static_cast<std::string *>(png_get_error_ptr(png));
  *why = message;
  // libpng requires that an error handler does not return; control goes to the setjmp in DecodePng
  // or EncodePng.
  png_longjmp(png, 1);
}

// Warnings do not stop the work. Passing this empty handler keeps libpng from printing them to
// stderr itself.
void PngWarning(png_structp, png_const_charp) {}

// 8-bit RGB from any PNG: palette and grey become RGB, 16 bits become 8, alpha is dropped.
bool DecodePng(const std::vector<uint8_t> &bytes, std::vector<uint8_t> &rgb, PictureSize *size,
               std::string *why) {
  // The length is tested first because png_sig_cmp reads eight bytes.
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    *why = "not a PNG file";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, why, PngFault, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    // Also reached when png itself is null, which libpng's destroy call accepts.
    png_destroy_read_struct(&png, nullptr, nullptr);
    *why = "not enough memory";
    return false;
  }
  PngReadState state{&bytes, 0};
  // Declared before setjmp, so that a jump back does not pass over its construction and its memory
  // is released on either way out.
  std::vector<png_bytep> rows;
  // setjmp gives 0 at first and a nonzero value when PngFault jumps back. *why is already filled
  // by then, so this branch just cleans up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &state, ReadPngBytes);
  // Set before png_read_info, so that an oversized header fails there and no pixel buffer is
  // allocated for it.
  png_set_user_limits(png, kMostPngSide, kMostPngSide);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colour = png_get_color_type(png, info);
  // The conversions must be requested after png_read_info, which supplies the format, and before
  // png_read_update_info, which works out the resulting row layout.
  if (colour == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if (png_get_bit_depth(png, info) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  png_set_strip_16(png);
  // Palette transparency becomes an alpha channel when the palette is expanded, so this is needed
  // for such files too.
  png_set_strip_alpha(png);
  // The number of passes is not needed here, because png_read_image runs all the passes of an
  // interlaced file itself.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row pointers below lie width * 3 bytes apart. A longer row would run into the next one,
  // and the last row past the end of rgb.
  if (png_get_rowbytes(png, info) != size_t(width) * 3) {
    png_destroy_read_struct(&png, &info, nullptr);
    *why = "a colour layout this tool does not read";
    return false;
  }
  // The row pointers point into this buffer, so it must not be resized until png_read_image is
  // done. With both sides at 8192 it takes 201326592 bytes.
  rgb.assign(size_t(width) * height * 3, 0);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = rgb.data() + size_t(y) * width * 3;
  png_read_image(png, rows.data());
  // Reads on to the end chunk, so a file cut off after its pixels is refused as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *size = {int32_t(width), int32_t(height)};
  return true;
}

// The rgb pointer must give ByteCount(size) bytes; there is no length to check here, so ToPng
// compares the sizes before calling.
bool EncodePng(const uint8_t *rgb, PictureSize size, std::vector<uint8_t> &out, std::string *why) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, why, PngFault, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    *why = "not enough memory";
    return false;
  }
  std::vector<png_bytep> rows(size_t(size.height));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, WritePngBytes, FlushPng);
  png_set_IHDR(png, info, png_uint_32(size.width), png_uint_32(size.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // png_set_rows takes non-const pointers, but writing with the identity transform leaves the
  // pixels unchanged.
  for (int32_t y = 0; y < size.height; ++y)
    rows[size_t(y)] = const_cast<png_bytep>(rgb + size_t(y) * size_t(size.width) * 3);
  png_set_rows(png, info, rows.data());
  // Writes header, pixels and end chunk in one call, taking the rows from info, so png_set_rows
  // has to come first.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Nearest pixel: each target pixel takes the source pixel under its centre.
std::vector<uint8_t> Resize(const std::vector<uint8_t> &rgb, PictureSize from, PictureSize to) {
  std::vector<uint8_t> out(ByteCount(to));
  for (int32_t y = 0; y < to.height; ++y) {
    // The centre of target row y is (y + 0.5) * from / to; doubling both parts keeps it in
    // integers. From 4 rows to 2, y = 0 gives 1 * 4 / 4 = 1 and y = 1 gives 3 * 4 / 4 = 3. The
    // result stays below from.height because 2y + 1 is less than 2 * to.height.
    const size_t sy = (size_t(2 * y + 1) * size_t(from.height)) / size_t(2 * to.height);
    for (int32_t x = 0; x < to.width; ++x) {
      const size_t sx = (size_t(2 * x + 1) * size_t(from.width)) / size_t(2 * to.width);
      std::memcpy(&out[(size_t(y) * size_t(to.width) + size_t(x)) * 3],
                  &rgb[(sy * size_t(from.width) + sx) * 3], 3);
    }
  }
  return out;
}

// Reads an ordinary file from disk, not through the archive. Reading stops at the size cap without
// an error, and DecodePng then judges the bytes collected so far.
bool ReadDiskFile(const std::string &path, std::vector<uint8_t> &bytes, std::string *why) {
  FILE *in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  uint8_t chunk[65536];
  size_t n;
  // No PNG of the largest accepted size needs more than this (8192^2 pixels, 8 bytes each).
  const size_t most = size_t(kMostPngSide) * kMostPngSide * 8;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0 && bytes.size() < most)
    bytes.insert(bytes.end(), chunk, chunk + n);
  const bool ok = !std::ferror(in);
  std::fclose(in);
  if (!ok)
    *why = "cannot read it";
  return ok;
}

int ToPng(const std::string &name, const std::string &out) {
  Picture picture;
  if (!FindPicture(name, ".", &picture))
    return 1;
  // Opened once just to get an error code and message for the user; LoadPackedMember then fetches
  // the bytes by the same name.
  PackedFile file;
  zfsAssign(file, name);
  zfsReset(file, 1);
  if (int32_t code = zfsIOResult()) {
    std::fprintf(stderr, "vorlanix-picture: %s: %s (%d)\n", name.c_str(), zfsErrorText(code), code);
    return 1;
  }
  zfsClose(file);
  std::vector<uint8_t> bytes = LoadPackedMember(name);
  const size_t need = ByteCount(picture.size);
  if (bytes.size() < need) {
    std::fprintf(stderr, "vorlanix-picture: %s: %zu bytes; a %s picture has %zu\n", name.c_str(),
                 bytes.size(), SizeText(picture.size).c_str(), need);
    return 1;
  }
  // Extra bytes earn a warning and no failure, as EncodePng reads no further than the picture's
  // size.
  if (bytes.size() > need)
    std::fprintf(stderr, "vorlanix-picture: %s: %zu bytes; the show uses the first %zu\n",
                 name.c_str(), bytes.size(), need);
  std::vector<uint8_t> png;
  std::string error;
  if (!EncodePng(bytes.data(), picture.size, png, &error) ||
      !WriteWholeFile(out, png.data(), png.size(), &error)) {
    std::fprintf(stderr, "vorlanix-picture: %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

int FromPng(const std::string &in, const std::string &name, bool resize) {
  Picture picture;
  // The target's own folder is searched for scenes first, so a picture can be made for an edited
  // scene lying beside it.
  if (!FindPicture(name, FolderOf(name), &picture))
    return 1;
  std::vector<uint8_t> bytes, rgb;
  std::string error;
  PictureSize size{};
  if (!ReadDiskFile(in, bytes, &error) || !DecodePng(bytes, rgb, &size, &error)) {
    std::fprintf(stderr, "vorlanix-picture: %s: %s\n", in.c_str(), error.c_str());
    return 1;
  }
  if (size.width != picture.size.width || size.height != picture.size.height) {
    if (!resize) {
      std::fprintf(stderr, "vorlanix-picture: %s: %s pixels; %s must be %s (--resize scales it)\n",
                   in.c_str(), SizeText(size).c_str(), picture.name.c_str(),
                   SizeText(picture.size).c_str());
      return 1;
    }
    // From here rgb holds exactly ByteCount(picture.size) bytes, whether it was scaled or already
    // fitted.
    rgb = Resize(rgb, size, picture.size);
  }
  if (!WriteWholeFile(name, rgb.data(), rgb.size(), &error)) {
    std::fprintf(stderr, "vorlanix-picture: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

} // namespace

// The command line is checked in full before the engine is initialised and the archive opened, and
// both come before any command, since each command loads scenes to build its list of pictures.
int main(int argc, char **argv) {
  ToolCommandLine line{"vorlanix-picture", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv, {{"--archive", true}, {"--resize", false}});
  const std::string command = ToolCommand(line, {"sizes", "to-png", "from-png"});
  // The command word counts as an operand, so the names start at operands[1].
  const size_t operands = command == "sizes" ? 1 : 3;
  ToolExpectOperands(line, operands, operands);
  std::string archive;
  bool resize = false;
  // The parser was given two options, so anything other than --archive is --resize. If --archive
  // is repeated, the last one counts.
  for (const auto &option : line.options) {
    if (option.first == "--archive")
      archive = option.second;
    else
      resize = true;
  }
  if (resize && command != "from-png")
    ToolUsageError(line, "--resize is for from-png");
  ToolRequireWholeName(line, archive);
  // For to-png this operand is opened through the archive file system; for from-png it is a PNG on
  // disk.
  if (command == "to-png")
    ToolRequireWholeName(line, line.operands[1]);

  InitEngineState();
  if (!archive.empty()) {
    // Takes and drops any earlier I/O result, so that it is not mistaken for a fault of this
    // archive.
    zfsIOResult();
    OpenDataArchive(archive);
    const std::string fault = DataArchiveFault();
    if (!fault.empty()) {
      std::fprintf(stderr, "vorlanix-picture: %s\n", fault.c_str());
      return 1;
    }
  }
  int code;
  if (command == "sizes")
    code = Sizes();
  else if (command == "to-png")
    code = ToPng(line.operands[1], line.operands[2]);
  else
    code = FromPng(line.operands[1], line.operands[2], resize);
  return ToolFinishOutput(line, code);
}
