#include "archive/zfs.h"
#include "engine/console.h"
#include "engine/engine.h"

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

void TextureLine(std::string_view fileName) {
  if (DebugMode)
    ConsoleLine(std::string(kDebugMark) + "KVO: load texture :" + std::string(fileName));
}

// Reads the whole file and uploads its first width × height × 3 bytes. A missing, unreadable or
// short file still gives a texture of the right size, the missing part black, and a warning on
// stderr names the file: the demo runs on, but the fault is not hidden.
void LoadImageFile(const std::string& fileName, int32_t width, int32_t height, TextureId& id) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    std::fprintf(stderr, "texture %s: image size %dx%d is not usable, not loaded\n",
                 fileName.c_str(), static_cast<int>(width), static_cast<int>(height));
    return;
  }
  const size_t needed = size_t(width) * size_t(height) * 3;

  PackedFile file{};
  zfsAssign(file, fileName);
  zfsReset(file, 1);
  int32_t code = zfsIOResult();
  int32_t size = 0;
  std::vector<uint8_t> pixels;
  if (code == 0) {
    // A member whose stated size its data cannot hold reads as empty: no huge allocation.
    size = zfsSizeIsPossible(file) ? zfsFileSize(file) : 0;
    zfsIOResult();
    if (size < 0)
      size = 0;
    // Zero-filled beyond the file, so a short file is padded with black.
    pixels.assign(size_t(size) > needed ? size_t(size) : needed, 0);
    zfsBlockRead(file, pixels.data(), size);
    code = zfsIOResult();
    TextureBytesLoaded += size;
    zfsClose(file);
    zfsIOResult();
  } else {
    pixels.assign(needed, 0);
  }

  if (code != 0)
    std::fprintf(stderr, "texture %s: %s, using black\n", fileName.c_str(), zfsErrorText(code));
  else if (size_t(size) < needed)
    std::fprintf(stderr, "texture %s: %d of %zu bytes, the rest is black\n", fileName.c_str(),
                 static_cast<int>(size), needed);
  UploadTexture(pixels.data(), width, height, id);
}

}  // namespace

void UploadTexture(const uint8_t* pixels, int32_t width, int32_t height, TextureId& id) {
  glGenTextures(1, &id);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
  gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

void LoadTexture(std::string_view name, TextureId& id) { LoadTextureSized(name, 256, 256, id); }

void LoadTextureSized(std::string_view name, int32_t width, int32_t height, TextureId& id) {
  LoadingTick();
  TextureLine(name);
  LoadImageFile(std::string(name), width, height, id);
}

void LoadSceneTextures(Scene& scene) {
  const size_t count = scene.materialCount > 0
                           ? std::min(size_t(scene.materialCount), scene.materials.size())
                           : 0;
  for (size_t i = 0; i < count; ++i) {
    SceneMaterial& material = scene.materials[i];
    LoadingTick();
    const std::string fileName = material.Name() + ".raw";
    TextureLine(fileName);
    LoadImageFile(fileName, 256, 256, material.textureId);
  }
}
