#include "archive/zfs.h"
#include "engine/console.h"
#include "engine/recording.h"
#include "gl_recorder/gl_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

int presented = 0;
void CountPresent() {
  ++presented;
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = uint8_t(i * 7 + seed);
  return bytes;
}

class TextureLoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetForRecording(&console);
    presented = 0;
    FramePresenter = CountPresent;
    LoadingActive = true; // loading scene empty: ticks present but draw nothing
  }
  void TearDown() override { SetConsoleCapture(nullptr); }
  std::string console;
  ScratchDir dir;
};

TEST_F(TextureLoaderTest, UploadSequence) {
  const std::vector<uint8_t> image = Pattern(196608, 3);
  dir.Write("1.cry", image);
  TextureId id = 0;
  LoadTexture("1.cry", id);
  EXPECT_EQ(id, 1u);
  const std::vector<GlCall> &calls = GlCalls();
  // The tick's frame comes first (blend set-up, nothing drawn), then the upload.
  ptrdiff_t gen = GlFind("glGenTextures");
  ASSERT_GE(gen, 0);
  std::vector<GlCall> upload(calls.begin() + gen, calls.end());
  EXPECT_THAT(
      upload,
      ElementsAre(
          Gl("glGenTextures", {1}), Gl("glEnable", {GL_TEXTURE_2D}),
          Gl("glBindTexture", {GL_TEXTURE_2D, 1}),
          Gl("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}),
          Gl("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}),
          // Every level once: gluBuild2DMipmaps uploads level 0 itself.
          Gl("gluBuild2DMipmaps", {GL_TEXTURE_2D, 3, 256, 256, GL_RGB, GL_UNSIGNED_BYTE})));
  EXPECT_EQ(upload[5].data, image);
  EXPECT_EQ(TextureBytesLoaded, 196608);
  EXPECT_EQ(presented, 1);
  EXPECT_TRUE(console.empty());
  EXPECT_TRUE(GlIsOn(GL_TEXTURE_2D));
  EXPECT_EQ(GlState().boundTexture2D, 1u);
}

TEST_F(TextureLoaderTest, DebugLineNamesTheFile) {
  DebugMode = true;
  dir.Write("1.cry", Pattern(196608, 0));
  TextureId id = 0;
  LoadTexture("1.cry", id);
  EXPECT_EQ(console, "[\xFE]KVO: load texture :1.cry\r\n");
}

// File sizes against the image size: the upload always gets exactly width × height × 3 bytes,
// the file's first bytes and black after them; the counter grows by the whole file.
struct SizeCase {
  const char *what;
  int32_t width, height;
  size_t fileSize; // SIZE_MAX: no file
};

const SizeCase kSizeCases[] = {
    {"exact 256x32", 256, 32, 24576},
    {"longer file, extra ignored", 256, 32, 24576 + 1000},
    {"short file padded with black", 256, 32, 1000},
    {"empty file all black", 256, 32, 0},
    {"missing file all black", 256, 32, SIZE_MAX},
    {"odd size", 4, 2, 24},
};

TEST_F(TextureLoaderTest, FileSizes) {
  for (const SizeCase &c : kSizeCases) {
    GlRecorderClear();
    TextureBytesLoaded = 10;
    std::vector<uint8_t> file;
    if (c.fileSize != SIZE_MAX) {
      file = Pattern(c.fileSize, 1);
      dir.Write("img.gr", file);
    } else {
      std::remove("img.gr");
    }
    TextureId id = 0;
    LoadTextureSized("img.gr", c.width, c.height, id);
    const size_t needed = size_t(c.width) * size_t(c.height) * 3;
    std::vector<uint8_t> want(needed, 0);
    std::copy_n(file.begin(), std::min(needed, file.size()), want.begin());
    std::vector<GlCall> images = GlCallsNamed("gluBuild2DMipmaps");
    ASSERT_EQ(images.size(), 1u) << c.what;
    EXPECT_EQ(images[0].args[2], c.width) << c.what;
    EXPECT_EQ(images[0].args[3], c.height) << c.what;
    EXPECT_EQ(images[0].data, want) << c.what;
    EXPECT_EQ(TextureBytesLoaded, 10 + int32_t(file.size())) << c.what;
    EXPECT_NE(id, 0u) << c.what;
  }
}

TEST_F(TextureLoaderTest, UnusableSizeUploadsNothing) {
  dir.Write("img.gr", Pattern(100, 0));
  for (auto [w, h] : {std::pair{0, 32}, {256, -1}, {1 << 20, 1 << 20}}) {
    TextureId id = 55;
    LoadTextureSized("img.gr", w, h, id);
    EXPECT_EQ(id, 55u);
  }
  EXPECT_EQ(GlCountOf("gluBuild2DMipmaps"), 0u);
  EXPECT_EQ(presented, 3); // still one loading step each
}

TEST_F(TextureLoaderTest, SceneTexturesOnePerMaterialInOrder) {
  DebugMode = true;
  Scene scene = SmallScene(1);
  scene.materials.push_back(NamedMaterial("sky", 0, 999));
  SyncSceneCounts(scene);
  dir.Write("stone.raw", Pattern(196608, 1));
  dir.Write("glow.raw", Pattern(196608, 2));
  dir.Write("sky.raw", Pattern(196608, 3));
  LoadSceneTextures(scene);
  EXPECT_EQ(presented, 3);
  EXPECT_EQ(console, "[\xFE]KVO: load texture :stone.raw\r\n"
                     "[\xFE]KVO: load texture :glow.raw\r\n"
                     "[\xFE]KVO: load texture :sky.raw\r\n");
  EXPECT_EQ(scene.materials[0].textureId, 1u);
  EXPECT_EQ(scene.materials[1].textureId, 2u);
  EXPECT_EQ(scene.materials[2].textureId, 3u);
  std::vector<GlCall> images = GlCallsNamed("gluBuild2DMipmaps");
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[2].data, Pattern(196608, 3));
}

TEST_F(TextureLoaderTest, SceneWithoutMaterialsDoesNothing) {
  DebugMode = true;
  Scene scene = SmallScene(0);
  scene.materials.clear();
  SyncSceneCounts(scene);
  LoadSceneTextures(scene);
  EXPECT_EQ(presented, 0);
  EXPECT_TRUE(console.empty());
  EXPECT_TRUE(GlCalls().empty());
}

// A material name names a file of the data folder, never a path: a name that leads elsewhere or
// that a NUL would cut short gets a black texture and a warning, and the file it would reach is
// never read. The console line shows control bytes as \xNN. Plain names, those of the default
// data set among them, load as before.
TEST_F(TextureLoaderTest, MaterialNamesMustBePlainFileNames) {
  DebugMode = true;
  struct Case {
    std::string name;  // the material's name
    std::string file;  // the file it would reach, from the folder "data"
    std::string shown; // in the console line and the warning
    bool refused;
    bool member = false; // the file is an archive member (a loose file would be hidden)
  };
  const Case cases[] = {
      {"../up", "../up.raw", "../up.raw", true},
      {"a/b", "a/b.raw", "a/b.raw", true},
      {"a\\b", "a\\b.raw", "a\\b.raw", true},
      {std::string("ab\0cd", 5), "ab", "ab\\x00cd.raw", true},
      {"t\tb", "t\tb.raw", "t\\x09b.raw", true},
      {"x\x7F", "x\x7F.raw", "x\\x7F.raw", true},
      {".", "..raw", "..raw", true, true},
      {"..", "...raw", "...raw", true, true},
      {"floor2", "floor2.raw", "floor2.raw", false},
      {"screen0", "screen0.raw", "screen0.raw", false},
      {"d1tex", "d1tex.raw", "d1tex.raw", false},
      {"a.b c", "a.b c.raw", "a.b c.raw", false},
      {"x..y", "x..y.raw", "x..y.raw", false},
      {"..x", "..x.raw", "..x.raw", false, true},
      {"stra\xE1"
       "e",
       "stra\xE1"
       "e.raw",
       "stra\xE1"
       "e.raw",
       false}, // code page 437
  };
  std::filesystem::create_directories(dir.path() + "/data/a");
  Scene scene;
  std::string expectedConsole;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SceneMaterial m;
    m.nameLength = uint8_t(cases[i].name.size());
    std::copy(cases[i].name.begin(), cases[i].name.end(), m.name);
    scene.materials.push_back(m);
    const std::vector<uint8_t> image = Pattern(196608, uint8_t(i + 1));
    if (cases[i].member) {
      const std::string archive = "data/" + std::to_string(i) + ".yip";
      dir.Write(archive, OneMemberArchive(cases[i].file, 0, image, uint32_t(image.size())));
      ASSERT_NE(zfsOpenArchive(archive), nullptr);
    } else if (!cases[i].refused) {
      dir.Write("data/" + cases[i].file, image);
    } else {
      // A refused name is refused before any file is looked at, so a name the file system
      // cannot hold (Windows has no tabs in names) needs no file.
      try {
        dir.Write("data/" + cases[i].file, image);
      } catch (const std::runtime_error &) {
      }
    }
    expectedConsole += "[\xFE]KVO: load texture :" + cases[i].shown + "\r\n";
  }
  SyncSceneCounts(scene);
  ASSERT_EQ(chdir("data"), 0);
  testing::internal::CaptureStderr();
  LoadSceneTextures(scene);
  const std::string warnings = testing::internal::GetCapturedStderr();
  ASSERT_EQ(chdir(".."), 0);

  EXPECT_EQ(console, expectedConsole);
  std::vector<GlCall> images = GlCallsNamed("gluBuild2DMipmaps");
  ASSERT_EQ(images.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(images[i].data,
              c.refused ? std::vector<uint8_t>(196608, 0) : Pattern(196608, uint8_t(i + 1)));
    const std::string warning = "texture " + c.shown + ": not a plain file name, using black";
    EXPECT_EQ(warnings.find(warning) != std::string::npos, c.refused) << warnings;
  }
  EXPECT_EQ(warnings.find('\0'), std::string::npos);
  zfsCloseArchives();
}

// Memory that a file's size asks for and the machine can't give leaves the texture black, with
// a warning naming the file; it never ends the program.
TEST_F(TextureLoaderTest, MemoryThatCannotBeHadGivesBlack) {
  if (!MemoryLimitsWork())
    GTEST_SKIP() << "no memory limits under AddressSanitizer";
  // A 611 KB member may well inflate to the 600 MB it states, but not under a 400 MB limit.
  dir.Write("big.yip", OneMemberArchive("big.raw", 8, std::vector<uint8_t>(611000), 600000000u));
  ASSERT_NE(zfsOpenArchive("big.yip"), nullptr);
  const int result = RunUnderMemoryLimit(400u << 20, [] {
    testing::internal::CaptureStderr();
    TextureId id = 0;
    LoadTexture("big.raw", id);
    const std::string warnings = testing::internal::GetCapturedStderr();
    std::vector<GlCall> images = GlCallsNamed("gluBuild2DMipmaps");
    const bool black = images.size() == 1 && images[0].data == std::vector<uint8_t>(196608, 0);
    if (!black || id == 0 ||
        warnings.find("texture big.raw: not enough memory for its 600000000 bytes, using black") ==
            std::string::npos) {
      std::fprintf(stderr, "black %d, id %u, warnings: %s\n", int(black), id, warnings.c_str());
      return 1;
    }
    return 0;
  });
  EXPECT_EQ(result, 0);
  zfsCloseArchives();
}

#ifndef _WIN32 // failing_fstat.cpp
// A failure of the platform while asking for the file's size is named in the warning.
TEST_F(TextureLoaderTest, SizeQueryFailureIsNamed) {
  dir.Write("img.gr", Pattern(24576, 1));
  TextureId id = 0;
  testing::internal::CaptureStderr();
  FstatFailure = EIO;
  LoadTextureSized("img.gr", 256, 32, id);
  FstatFailure = 0;
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("texture img.gr: Device read fault, using black"));
  EXPECT_EQ(GlCallsNamed("gluBuild2DMipmaps").at(0).data, std::vector<uint8_t>(24576, 0));
}
#endif

} // namespace
