/*
 * Tests the loading of the demo's data, from the random generator through scenes, textures and
 * flares to the validation of the result. The fixture writes a complete small data set into a
 * fresh folder and makes that the working directory. Its tests may overwrite single files, then
 * run the loaders and look at the global DemoAssets, the captured console text, the count of
 * presented frames and the recorded GL calls. The last tests need no files: they fill DemoAssets
 * in memory, break one property at a time and compare the message from CheckDemoAssets.
 */
#include "assets/demo_assets.h"

#include "content/scene_writer.h"
#include "effects/fixtures.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"
#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// ---- the generator ---------------------------------------------------------------------------

TEST(RandomTest, SameSequenceFromSeedZeroOnEveryRun) {
  SetRandomState(0);
  // The values fit a state stepped as s * 134775813 + 1 and a result that is the high word of s *
  // n: the first state is 1 and gives 0, the second is 134775814 and gives 134775814 * 1000 / 2^32
  // = 31.
  const int32_t kFirst[6] = {0, 31, 861, 202, 272, 671}; // Random(1000) from the start
  for (int32_t expected : kFirst)
    EXPECT_EQ(Random(1000), expected);
  EXPECT_EQ(RandomState(), 2884733762u);
}

TEST(RandomTest, ValuesStayBelowN) {
  SetRandomState(0);
  const int32_t kN[] = {1, 2, 8, 30, 100, 360, 2147483647};
  for (int round = 0; round < 2000; ++round)
    for (int32_t n : kN) {
      // With n = 1 the sole valid answer is 0. 2147483647 is the largest int32_t, where signed
      // arithmetic gone wrong would show as a negative value.
      const int32_t r = Random(n);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, n);
    }
}

// ---- fixture files in a temporary directory -------------------------------------------------

void WriteFile(const std::string &name, const std::vector<uint8_t> &bytes) {
  FILE *f = std::fopen(name.c_str(), "wb");
  // A failed ASSERT leaves this helper only; the test that called it is marked as failed but runs
  // on.
  ASSERT_NE(f, nullptr) << name;
  if (!bytes.empty())
    std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void WriteScene(const std::string &name, Scene scene) {
  SyncSceneCounts(scene);
  WriteFile(name, WriteSceneFile(scene));
}

// Record i is the three floats 10i, -3i and 0.5, 12 bytes together, so FlareFile(3, 11) makes 47
// bytes, the last 11 being one short of a record.
std::vector<uint8_t> FlareFile(int records, int extraBytes) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < records; ++i)
    for (float v : {float(i) * 10, float(i) * -3, 0.5f}) {
      // The copy takes the float's bit pattern, and the shifts write it low byte first whatever
      // the host's byte order.
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      for (int b = 0; b < 4; ++b)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * b)));
    }
  bytes.resize(bytes.size() + extraBytes, 0xAB);
  return bytes;
}

int presents = 0;
std::function<void()> onPresent;
void CountPresent() {
  // Counted before the hook runs, so the hook sees 1 during the first present.
  ++presents;
  if (onPresent)
    onPresent();
}

// Gives each test its own folder as the working directory, because the data files are written and
// loaded by bare names. The loaders work on globals, which are reset here so that nothing carries
// over from the test before.
class DemoAssetsTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = vxtest::MakeTempFolder("vx_assets_").string();
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    FakePlatformReset();
    InitEngineState();
    LoadingActive = false;
    LoadProgress = 0;
    LoadingScene = Scene{};
    FramePresenter = CountPresent;
    presents = 0;
    onPresent = nullptr;
    DemoAssets = DemoAssetSet{};
    GlRecorderClear();
    // Must follow the chdir, since the names are relative. A test that wants a faulty file
    // overwrites it before loading.
    WriteFixtureSet();
  }
  void TearDown() override {
    // The captured string and whatever the hook refers to are locals of the test body and gone by
    // now, so both links are cut here.
    SetConsoleCapture(nullptr);
    DebugMode = false;
    onPresent = nullptr;
    // Leaves the folder before deleting it; otherwise the next test would start in a directory
    // that no longer exists and its getcwd would fail.
    ASSERT_EQ(chdir(previous), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // The scenes of the data set with their markers, object and material counts.
  struct SceneFile {
    const char *name;
    int marker, objects, materials;
  };
  static std::vector<SceneFile> SceneFiles() {
    // The marker becomes part of the texture names, such as m900_0.raw for loading.kvo, so the log
    // shows which scene a texture came from. The seven s scenes share 300, while 1.kvo to 9.kvo
    // run from 400 to 408.
    return {{"loading.kvo", 900, 1, 1}, {"tunnel.kvo", 500, 3, 2},    {"mirror.kvo", 600, 3, 2},
            {"d1.kvo", 100, 6, 1},      {"line.kvo", 200, 2, 1},      {"s1.kvo", 300, 11, 2},
            {"s2.kvo", 300, 11, 2},     {"s3.kvo", 300, 11, 2},       {"s4.kvo", 300, 11, 2},
            {"s5.kvo", 300, 11, 2},     {"s6.kvo", 300, 11, 2},       {"s7.kvo", 300, 11, 2},
            {"1.kvo", 400, 3, 1},       {"2.kvo", 401, 3, 1},         {"3.kvo", 402, 3, 1},
            {"4.kvo", 403, 3, 1},       {"5.kvo", 404, 3, 1},         {"6.kvo", 405, 3, 1},
            {"7.kvo", 406, 3, 1},       {"8.kvo", 407, 3, 1},         {"9.kvo", 408, 3, 1},
            {"hal.kvo", 700, 2, 11},    {"vorlanix.kvo", 800, 30, 14}};
  }
  void WriteFixtureSet() {
    for (const SceneFile &f : SceneFiles()) {
      Scene scene = MakeScene(f.marker, f.objects, f.materials, 10);
      // Marker 800 is the title scene, which CheckDemoAssets refuses unless objects 4 and 21 have
      // position tracks. Each track's x equals its object's index, so the two paths differ.
      if (f.marker == 800)
        for (int k : {4, 21}) {
          scene.objects[k].hasPosition = true;
          scene.objects[k].positionTrack = ConstantTrack(10, float(k), 0, 0);
        }
      WriteScene(f.name, scene);
    }
    WriteFile("flares.dat", FlareFile(51, 0));
    std::vector<uint8_t> logo(kLogoBytes);
    for (size_t i = 0; i < logo.size(); ++i)
      logo[i] = static_cast<uint8_t>(i * 7);
    WriteFile("vorlanix.raw", logo);
  }

  std::string dir;
  char previous[4096];
};

TEST_F(DemoAssetsTest, LoadsInOrderBehindTheLoadingDisplay) {
  std::string console;
  SetConsoleCapture(&console);
  DebugMode = true;
  size_t linesAtFirstPresent = 0;
  onPresent = [&] {
    if (presents == 1)
      linesAtFirstPresent = static_cast<size_t>(std::count(console.begin(), console.end(), '\n'));
  };
  LoadDemoAssets();

  // Every load, in order, from the loaders' debug lines.
  const std::string scene = std::string(kDebugMark) + "KVO: load scene:";
  const std::string texture = std::string(kDebugMark) + "KVO: load texture :";
  std::vector<std::string> expected;
  auto sceneLine = [&](const char *name) { expected.push_back(scene + name); };
  auto textures = [&](int marker, int count) {
    for (int m = 0; m < count; ++m)
      expected.push_back(texture + "m" + std::to_string(marker) + "_" + std::to_string(m) + ".raw");
  };
  sceneLine("loading.kvo");
  textures(900, 1);
  // Four scenes come in a row, and the mirror scene's two textures follow only after the last of
  // them. The other three have no texture lines.
  sceneLine("tunnel.kvo");
  sceneLine("mirror.kvo");
  sceneLine("d1.kvo");
  sceneLine("line.kvo");
  textures(600, 2);
  sceneLine("s1.kvo");
  for (const char *name : {"s1.kvo", "s2.kvo", "s3.kvo", "s4.kvo", "s5.kvo", "s6.kvo", "s7.kvo"})
    sceneLine(name);
  expected.push_back(texture + "lens2.raw");
  // 1.kvo is read three times: as the morph scene, then as the first and the last of its ten keys.
  sceneLine("1.kvo");
  for (const char *name :
       {"1.kvo", "2.kvo", "3.kvo", "4.kvo", "5.kvo", "6.kvo", "7.kvo", "8.kvo", "9.kvo", "1.kvo"})
    sceneLine(name);
  textures(400, 1);
  for (const char *name : {"1.gr", "2.gr", "3.gr", "4.gr", "5.gr", "6.gr", "7.gr", "8.gr", "9.gr",
                           "a.gr", "b.gr", "c.gr", "d.gr"})
    expected.push_back(texture + name);
  for (const char *name : {"1.cry", "2.cry", "3.cry", "4.cry", "5.cry", "6.cry", "7.cry", "8.cry",
                           "9.cry", "a.cry", "b.cry"})
    expected.push_back(texture + name);
  sceneLine("hal.kvo");
  textures(700, 11);
  expected.push_back(texture + "end.raw");
  sceneLine("vorlanix.kvo");
  textures(800, 14);

  std::vector<std::string> lines;
  size_t start = 0;
  // Splits at each line end. The comparison below is exact, so a missing, extra or moved load
  // fails the test.
  for (size_t end; (end = console.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(console.substr(start, end - start));
  EXPECT_EQ(lines, expected);

  // The display starts with its first tick, after the loading scene and its texture.
  EXPECT_EQ(linesAtFirstPresent, 2u);
  // 60 ticks of the driver's own, one per object loaded after the loading scene, one per
  // material of the scenes that bring their textures, one per single image.
  int objects = 0;
  // The table adds up to 156 with 1.kvo counted three times; the second s1.kvo makes it 167.
  for (const SceneFile &f : SceneFiles())
    if (std::string(f.name) != "loading.kvo")
      objects += f.objects * (std::string(f.name) == "1.kvo" ? 3 : 1);
  objects += 11; // "s1.kvo" is loaded twice, as the cycle scene and as key 0
  // The materials are those of mirror.kvo, 1.kvo, hal.kvo and vorlanix.kvo; the images are
  // lens2.raw, 13 .gr files, 11 .cry files and end.raw. The total is 60 + 167 + 28 + 26 = 281.
  const int materials = 2 + 1 + 11 + 14;
  const int images = 1 + 13 + 11 + 1;
  EXPECT_EQ(presents, 60 + objects + materials + images);
  EXPECT_TRUE(LoadingActive);
}

TEST_F(DemoAssetsTest, TexturesAreSharedAndCreatedInLoadingOrder) {
  // CheckDemoAssets at the end also wants 51 flare records, so the flare table has to be loaded
  // too.
  LoadFlarePositions();
  LoadDemoAssets();
  const DemoAssetSet &a = DemoAssets;
  // Texture names are handed out in creation order, from 1.
  EXPECT_EQ(LoadingScene.materials[0].textureId, 1u);
  EXPECT_EQ(a.LogoTexture, 2u);
  EXPECT_EQ(a.MirrorScene.materials[0].textureId, 3u);
  EXPECT_EQ(a.MirrorScene.materials[1].textureId, 4u);
  EXPECT_EQ(a.FlareTexture, 5u);
  EXPECT_EQ(a.MorphScene.materials[0].textureId, 6u);
  // Captions take 7 to 19, pictures 20 to 30 and the end scene's 11 materials 31 to 41, which
  // leaves 42 for the scroller.
  for (int k = 0; k < 13; ++k)
    EXPECT_EQ(a.CaptionTextures[k], 7u + k);
  for (int k = 0; k < 11; ++k)
    EXPECT_EQ(a.PictureTextures[k], 20u + k);
  EXPECT_EQ(a.EndScene.materials[0].textureId, 31u);
  EXPECT_EQ(a.ScrollerTexture, 42u);
  EXPECT_EQ(a.TitleScene.materials[0].textureId, 43u);

  // Shared textures: the intro's and the cycle's materials take the loading scene's texture,
  // the tunnel's the morph scene's; the end part's glitches take the end scene's own.
  EXPECT_EQ(a.IntroScene.materials[0].textureId, 1u);
  EXPECT_EQ(a.CycleScene.materials[0].textureId, 1u);
  EXPECT_EQ(a.CycleScene.materials[1].textureId, 1u);
  for (const SceneMaterial &m : a.TunnelScene.materials)
    EXPECT_EQ(m.textureId, 6u);
  // 34 + k is the texture of the end scene's material 3 + k. k = 7 reaches material 10, which is
  // why hal.kvo needs 11 materials.
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(a.EndSceneTextures[k], 34u + k);
  // Scenes without textures of their own keep what their file holds.
  EXPECT_EQ(a.LineScene.materials[0].textureId, 1000u);
  // Ids from 1000 up lie far above the names handed out here, which end at 56 with the title's 14
  // materials, so a replaced id would show.
  EXPECT_EQ(a.CycleKeys[3].materials[1].textureId, 1001u);

  // The logo went up from the kept member at 512 x 512.
  const std::vector<GlCall> uploads = GlCallsNamed("gluBuild2DMipmaps");
  ASSERT_GE(uploads.size(), 2u);
  EXPECT_EQ(uploads[1].args[2], 512);
  EXPECT_EQ(uploads[1].args[3], 512);
  ASSERT_EQ(uploads[1].data.size(), kLogoBytes);
  EXPECT_EQ(uploads[1].data, a.LogoImage);
  EXPECT_EQ(TextureBytesLoaded, static_cast<int32_t>(kLogoBytes)); // no other file exists
  std::string fault;
  EXPECT_TRUE(CheckDemoAssets(&fault)) << fault;
}

TEST_F(DemoAssetsTest, TitleSceneIsSetUpForTheGhosts) {
  LoadDemoAssets();
  const Scene &title = DemoAssets.TitleScene;
  for (int k = 0; k < 30; ++k) {
    const SceneObject &o = title.objects[k];
    // Objects 22 to 29 are the ghosts: 22 to 25 follow object 21, and 26 to 29 follow object 4.
    const bool ghost = k >= 22;
    EXPECT_EQ(o.visible, !ghost) << k;
    EXPECT_EQ(o.textureRotation, ghost) << k;
    if (ghost) {
      EXPECT_TRUE(o.hasPosition);
      // This compares pointers, so a ghost must share the track itself; an equal copy would fail.
      // The colours of objects 21 and 4 are compared the same way below.
      EXPECT_EQ(o.positionTrack, title.objects[k <= 25 ? 21 : 4].positionTrack) << k;
      EXPECT_FLOAT_EQ((*o.vertices)[0].x, 800.0f + k) << "keeps its own vertices";
    }
  }
  EXPECT_EQ(title.objects[21].colors, title.objects[4].colors);
  EXPECT_EQ(title.materials[8].additive, 0.5f);
  EXPECT_EQ(title.materials[13].uScale, 0.5f);
  EXPECT_EQ(title.materials[13].vScale, 0.5f);
  EXPECT_EQ(title.materials[12].uScale, 1.0f);
}

TEST_F(DemoAssetsTest, ARejectedSceneStopsTheProgramNamingTheFile) {
  WriteFile("d1.kvo", {1, 2, 3, 4, 5});
  std::string console;
  SetConsoleCapture(&console);
  // The fatal exit arrives here as an exception, so the test can inspect the message. Debug output
  // is off, which leaves that message as the only console text.
  try {
    LoadDemoAssets();
    FAIL() << "loading went on";
  } catch (const FakeFatalError &e) {
    EXPECT_EQ(e.text.rfind("d1.kvo: ", 0), 0u) << e.text;
    EXPECT_EQ(console, e.text + "\r\n");
  }
}

TEST_F(DemoAssetsTest, AShortLogoIsUploadedPaddedAndRefusedByTheCheck) {
  WriteFile("vorlanix.raw", std::vector<uint8_t>(1000, 9));
  LoadFlarePositions();
  LoadDemoAssets();
  EXPECT_EQ(TextureBytesLoaded, static_cast<int32_t>(kLogoBytes));
  const std::vector<GlCall> uploads = GlCallsNamed("gluBuild2DMipmaps");
  ASSERT_GE(uploads.size(), 2u);
  ASSERT_EQ(uploads[1].data.size(), kLogoBytes);
  // Index 999 is the last byte from the file and 1000 the first of the zero padding. The padding
  // serves the upload alone: the check below still counts 1000 bytes.
  EXPECT_EQ(uploads[1].data[999], 9);
  EXPECT_EQ(uploads[1].data[1000], 0);
  std::string fault;
  EXPECT_FALSE(CheckDemoAssets(&fault));
  EXPECT_EQ(fault, "vorlanix.raw: needs at least 786432 bytes, has 1000");
}

// Data short of the fixed indices: loading neither reads nor writes out of bounds (the
// sanitizer build watches), and the check names the first fault afterwards.
TEST_F(DemoAssetsTest, DataShortOfTheFixedIndicesLoadsSafelyAndIsRefused) {
  WriteScene("loading.kvo", MakeScene(900, 0, 0, 10)); // an object needs a material
  WriteScene("d1.kvo", MakeScene(100, 0, 0, 10));
  WriteScene("s1.kvo", MakeScene(300, 3, 1, 10));
  WriteScene("1.kvo", MakeScene(400, 0, 0, 10));
  // Five materials end at index 4, so EndSceneTextures[0] and [1] are filled from materials 3 and
  // 4, and [2] has no source and must be 0.
  WriteScene("hal.kvo", MakeScene(700, 1, 5, 10));
  // Twelve objects leave out object 21 and all the ghosts, so hiding the ghosts must not touch
  // object 11, the last one present.
  WriteScene("vorlanix.kvo", MakeScene(800, 12, 3, 10));
  LoadFlarePositions();
  LoadDemoAssets();
  EXPECT_EQ(DemoAssets.EndSceneTextures[1], DemoAssets.EndScene.materials[4].textureId);
  EXPECT_EQ(DemoAssets.EndSceneTextures[2], 0u); // material 5 does not exist
  EXPECT_EQ(DemoAssets.EndSceneTextures[0], DemoAssets.EndScene.materials[3].textureId);
  EXPECT_TRUE(DemoAssets.TitleScene.objects[11].visible);
  std::string fault;
  EXPECT_FALSE(CheckDemoAssets(&fault));
  // Five more scenes are too short as well; the message holds just the first fault found.
  EXPECT_EQ(fault, "loading.kvo: needs at least 1 material, has 0");
}

// ---- flares ------------------------------------------------------------------------------------

TEST_F(DemoAssetsTest, FlaresAreJitteredTheSameWayOnEveryRun) {
  WriteFile("flares.dat", FlareFile(60, 5));
  SetRandomState(0);
  LoadFlarePositions();
  // A copy, because the second load replaces the table.
  const std::vector<Vec3> first = DemoAssets.FlarePositions;
  SetRandomState(0);
  LoadFlarePositions();
  const std::vector<Vec3> &second = DemoAssets.FlarePositions;
  ASSERT_EQ(first.size(), 60u); // the 5 trailing bytes make no record
  EXPECT_EQ(DemoAssets.FlareCount, 51);
  // Of the 60 records the first 51 are jittered with three draws each, so the state must stand 153
  // steps after 0. One draw more or less would leave another value.
  EXPECT_EQ(RandomState(), [] {
    uint32_t s = 0;
    for (int i = 0; i < 51 * 3; ++i)
      s = s * 134775813u + 1u;
    return s;
  }());
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first[i].x, second[i].x);
    EXPECT_EQ(first[i].y, second[i].y);
    EXPECT_EQ(first[i].z, second[i].z);
    const float dx = first[i].x - float(i) * 10, dy = first[i].y - float(i) * -3,
                dz = first[i].z - 0.5f;
    if (i >= 51) {
      EXPECT_EQ(dx, 0);
      EXPECT_EQ(dy, 0);
      EXPECT_EQ(dz, 0);
      continue;
    }
    // x is shifted by a draw below 200 minus 100: 0 gives -100 and 199 gives 99. y uses 80 and 40,
    // z uses 40 and 20.
    EXPECT_GE(dx, -100);
    EXPECT_LE(dx, 99);
    EXPECT_GE(dy, -40);
    EXPECT_LE(dy, 39);
    EXPECT_GE(dz, -20);
    EXPECT_LE(dz, 19);
    EXPECT_EQ(dz, std::floor(dz));
  }
  // The first point's offsets are the generator's first three draws, x, y, z in that order.
  const std::vector<int32_t> r = ReplayRandom(0, {200, 80, 40});
  EXPECT_EQ(first[0].x, float(r[0] - 100));
  EXPECT_EQ(first[0].y, float(r[1] - 40));
  EXPECT_EQ(first[0].z, 0.5f + float(r[2] - 20));
}

TEST_F(DemoAssetsTest, AShortFlareTableIsJitteredAsFarAsItGoesAndRefused) {
  WriteFile("flares.dat", FlareFile(3, 11));
  LoadFlarePositions();
  EXPECT_EQ(DemoAssets.FlarePositions.size(), 3u);
  // Replaces what was just loaded with a complete valid set, so that the short flare table is the
  // only fault left to report.
  MakeValidDemoAssets();
  DemoAssets.FlarePositions.resize(3);
  std::string fault;
  EXPECT_FALSE(CheckDemoAssets(&fault));
  EXPECT_EQ(fault, "flares.dat: needs at least 51 records, has 3");
}

// ---- the data check ----------------------------------------------------------------------------

TEST(CheckDemoAssetsTest, AcceptsDataThatHoldsEveryAssumption) {
  MakeValidDemoAssets();
  // The marker text proves that a successful check does not write to the string.
  std::string fault = "untouched";
  EXPECT_TRUE(CheckDemoAssets(&fault));
  EXPECT_EQ(fault, "untouched");
}

TEST(CheckDemoAssetsTest, RejectsEachBrokenAssumptionWithItsMessage) {
  DemoAssetSet &a = DemoAssets;
  // breakIt is stored and called later, because the valid data it damages is built anew for each
  // case.
  struct Case {
    std::function<void()> breakIt;
    const char *message;
  };
  const Case kCases[] = {
      {[&] { a.TitleScene.objects.resize(12); }, "vorlanix.kvo: needs at least 30 objects, has 12"},
      {[&] { a.TitleScene.materials.resize(13); },
       "vorlanix.kvo: needs at least 14 materials, has 13"},
      {[&] { a.TitleScene.cameras.clear(); }, "vorlanix.kvo: needs at least 1 camera, has 0"},
      {[&] { a.TitleScene.objects[4].hasPosition = false; },
       "vorlanix.kvo: object 4 needs a position track"},
      {[&] { a.TitleScene.objects[21].positionTrack = nullptr; },
       "vorlanix.kvo: object 21 needs a position track"},
      {[&] {
         // Object 21 uses object 4's colours, so its own colour array is left alone here; what
         // counts is 4 vertices against the 3 that object 4 has.
         SceneObject &o = a.TitleScene.objects[21];
         o.vertexCount = 4;
         o.vertices->resize(4);
         o.texCoords->resize(4);
       },
       "vorlanix.kvo: object 21 takes the colours of object 4 and needs at most its 3 "
       "vertices, has 4"},
      {[&] { a.EndScene.materials.resize(10); }, "hal.kvo: needs at least 11 materials, has 10"},
      {[&] { a.MirrorScene.materials.resize(1); }, "mirror.kvo: needs at least 2 materials, has 1"},
      {[&] { a.MirrorScene.objects.resize(1); }, "mirror.kvo: needs at least 2 objects, has 1"},
      {[&] { a.IntroScene.objects.resize(5); }, "d1.kvo: needs at least 6 objects, has 5"},
      {[&] { a.IntroScene.materials.clear(); }, "d1.kvo: needs at least 1 material, has 0"},
      {[&] { LoadingScene.materials.clear(); }, "loading.kvo: needs at least 1 material, has 0"},
      {[&] { a.TunnelScene.cameras.clear(); }, "tunnel.kvo: needs at least 1 camera, has 0"},
      {[&] { a.LineScene.cameras.clear(); }, "line.kvo: needs at least 1 camera, has 0"},
      {[&] { a.CycleScene.objects.resize(10); }, "s1.kvo: needs at least 11 objects, has 10"},
      {[&] { a.CycleScene.materials.resize(1); }, "s1.kvo: needs at least 2 materials, has 1"},
      {[&] { a.CycleKeys[3].objects.resize(10); }, "s4.kvo: needs 11 objects like s1.kvo, has 10"},
      {[&] {
         // CycleKeys[6] is s7.kvo. A cycle key must match s1.kvo's count exactly, while the morph
         // keys below need at least as many as 1.kvo.
         SceneObject &o = a.CycleKeys[6].objects[7];
         o.vertexCount = 2;
         o.colors->resize(2);
       },
       "s7.kvo: object 7 needs 3 vertices like s1.kvo, has 2"},
      {[&] { a.MorphScene.objects.resize(1); }, "1.kvo: needs at least 2 objects, has 1"},
      {[&] { a.MorphScene.materials.clear(); }, "1.kvo: needs at least 1 material, has 0"},
      {[&] { a.MorphKeys[4].objects.resize(1); }, "5.kvo: needs at least 2 objects, has 1"},
      {[&] {
         // MorphKeys[8] is 9.kvo. Key 9 is 1.kvo once more, so the next case's message compares
         // 1.kvo with itself.
         SceneObject &o = a.MorphKeys[8].objects[1];
         o.vertexCount = 2;
         o.vertices->resize(2);
       },
       "9.kvo: object 1 needs at least 3 vertices like 1.kvo, has 2"},
      {[&] { a.MorphKeys[9].objects[1].colors->resize(1); },
       "1.kvo: object 1 needs at least 3 vertices like 1.kvo, has 1"},
      {[&] { a.FlarePositions.resize(50); }, "flares.dat: needs at least 51 records, has 50"},
      {[&] { a.LogoImage.resize(786431); },
       "vorlanix.raw: needs at least 786432 bytes, has 786431"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.message);
    // Has to run before each breakIt; without it the damage of earlier cases would remain and
    // their faults could be reported instead.
    MakeValidDemoAssets();
    c.breakIt();
    std::string fault;
    EXPECT_FALSE(CheckDemoAssets(&fault));
    EXPECT_EQ(fault, c.message);
  }
}

} // namespace
