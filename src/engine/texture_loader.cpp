#include "archive/zfs.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/load_memory.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Larger than any image the demo uses (512 × 1024) by far, small enough that width × height × 3
// can't overflow.
constexpr int32_t kMaxSide = 8192;

// A texture name names one file of the data folder or one archive member: nothing with a
// folder part, "." or "..", and no NUL or control byte (a NUL would cut the name short).
bool IsPlainFileName(std::string_view name) {
  if (name == "." || name == "..")
    return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\')
      return false;
  }
  return true;
}

// The name as console and warning lines show it: control bytes (NUL too) as \xNN.
std::string Shown(std::string_view name) {
  std::string out;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

void TextureLine(std::string_view fileName) {
  if (DebugMode)
    ConsoleLine(std::string(kDebugMark) + "KVO: load texture :" + Shown(fileName));
}

// Reads the whole file and uploads its first width × height × 3 bytes. A missing, unreadable,
// short or unallocatable file, or a name that is no plain file name, still gives a texture of
// the right size, the missing part black, and a warning on stderr names the file: the demo
// runs on, but the fault is not hidden.
void LoadImageFile(const std::string &fileName, bool plainName, int32_t width, int32_t height,
                   TextureId &id) {
  const std::string shown = Shown(fileName);
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    std::fprintf(stderr, "texture %s: image size %dx%d is not usable, not loaded\n", shown.c_str(),
                 static_cast<int>(width), static_cast<int>(height));
    return;
  }
  const size_t needed = size_t(width) * size_t(height) * 3;

  std::string fault; // why the whole picture is black
  int32_t size = 0;
  std::vector<uint8_t> pixels;
  if (!plainName) {
    fault = "not a plain file name";
  } else {
    PackedFile file{};
    zfsAssign(file, fileName);
    zfsReset(file, 1);
    int32_t code = zfsIOResult();
    if (code == 0) {
      // A member whose stated size its data cannot hold reads as empty: no huge allocation.
      size = zfsSizeIsPossible(file) ? zfsFileSize(file) : 0;
      code = zfsIOResult();
      if (size < 0)
        size = 0;
      // Zero-filled beyond the file, so a short file is padded with black.
      if (code == 0 && !AllocateForData(pixels, std::max(uint64_t(size), uint64_t(needed)))) {
        fault = "not enough memory for its " + std::to_string(size) + " bytes";
        size = 0;
      } else if (code == 0) {
        zfsBlockRead(file, pixels.data(), size);
        code = zfsIOResult();
        TextureBytesLoaded += size;
      }
      zfsClose(file);
      zfsIOResult();
    }
    if (code != 0)
      fault = zfsErrorText(code);
  }
  if (pixels.size() < needed && !AllocateForData(pixels, needed)) {
    std::fprintf(stderr, "texture %s: not enough memory for a %dx%d image, not loaded\n",
                 shown.c_str(), static_cast<int>(width), static_cast<int>(height));
    return;
  }

  if (!fault.empty())
    std::fprintf(stderr, "texture %s: %s, using black\n", shown.c_str(), fault.c_str());
  else if (size_t(size) < needed)
    std::fprintf(stderr, "texture %s: %d of %zu bytes, the rest is black\n", shown.c_str(),
                 static_cast<int>(size), needed);
  UploadTexture(pixels.data(), width, height, id);
}

} // namespace

void UploadTexture(const uint8_t *pixels, int32_t width, int32_t height, TextureId &id) {
  glGenTextures(1, &id);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  // gluBuild2DMipmaps uploads level 0 itself, then each smaller level once.
  gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

void LoadTexture(std::string_view name, TextureId &id) {
  LoadTextureSized(name, 256, 256, id);
}

void LoadTextureSized(std::string_view name, int32_t width, int32_t height, TextureId &id) {
  LoadingTick();
  TextureLine(name);
  LoadImageFile(std::string(name), IsPlainFileName(name), width, height, id);
}

void LoadSceneTextures(Scene &scene) {
  const size_t count =
      scene.materialCount > 0 ? std::min(size_t(scene.materialCount), scene.materials.size()) : 0;
  for (size_t i = 0; i < count; ++i) {
    SceneMaterial &material = scene.materials[i];
    LoadingTick();
    const std::string fileName = material.Name() + ".raw";
    TextureLine(fileName);
    LoadImageFile(fileName, IsPlainFileName(material.Name()), 256, 256, material.textureId);
  }
}
