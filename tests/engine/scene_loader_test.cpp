/*
 * Checks LoadScene by building scenes in code, writing them out with WriteSceneFile and loading
 * the bytes back. Good files are compared with the scene they came from. Damaged ones must fail
 * with a message that starts with the file name. The damage is made either in the scene before
 * writing or in the bytes afterwards, at offsets worked out by hand from the layout. The last
 * tests cover archive members with untrue sizes, memory limits and a failing size query. The
 * fixture captures console text and offers a scratch directory. Tests that open an archive must
 * close it themselves.
 */
#include "archive/zfs.h"
#include "engine/console.h"
#include "engine/recording.h"
#include "gl_recorder/gl_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

using ::testing::HasSubstr;

namespace {

// CountPresent takes no argument, so its count has to live outside the fixture. It outlasts each
// test, which is why SetUp puts it back to 0.
int presented = 0;
void CountPresent() {
  ++presented;
}

// A scene that uses every part of the format: two materials, two cameras, objects with and
// without each optional track.
Scene FullScene() {
  Scene s = SmallScene(3);
  // Each track below needs exactly this many steps, because the file gives the length once and
  // stores no length per track.
  s.trackLength = 7;
  s.cameras = {FixedCamera(7), FixedCamera(7)};
  s.cameras[0].fov = 45;
  // The three ramp components differ, so a reader that mixed up x, y and z or the eye and target
  // tracks would be noticed.
  s.cameras[0].eyeTrack = RampTrack(7, {1, 2, 3});
  (*s.cameras[1].scalarTrack)[6] = 0xDEADBEEF;
  s.objects[0].hasPosition = true;
  s.objects[0].positionTrack = RampTrack(7, {5, 0, 0});
  // The second argument is the material index, so this object uses the last of the two materials.
  // Its three triangles also give it other counts than its neighbours, which shows up a reader
  // that reuses the previous object's sizes.
  s.objects[1] = TriangleObject(3, 1);
  s.objects[1].hasTrackB = true;
  // Track B has 16 bytes per step, here 7 * 16 = 112. Byte 17, marked next, is the second byte of
  // step 1, so reading only the first step would miss it.
  s.objects[1].trackB = MakeSharedArray<uint8_t>(7 * 16);
  (*s.objects[1].trackB)[17] = 0x5A;
  s.objects[2].hasTrackC = true;
  s.objects[2].trackC = RampTrack(7, {0, 0, 9});
  s.objects[2].visible = false; // not in the file: loading sets it again
  s.objects[2].useEngineColor = false;
  s.objects[2].textureRotation = true;
  // Has to follow the edits above: the counts are kept beside the arrays, and replacing an array
  // doesn't change them.
  SyncSceneCounts(s);
  return s;
}

// Both tracks must be present: two null tracks fail here rather than count as equal. Values are
// compared exactly, since floats that are only stored and read back don't change. A failed ASSERT
// leaves this helper only; the calling test goes on.
void ExpectSameTrack(const Track &a, const Track &b) {
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->size(), b->size());
  for (size_t i = 0; i < a->size(); ++i) {
    EXPECT_EQ((*a)[i].x, (*b)[i].x);
    EXPECT_EQ((*a)[i].y, (*b)[i].y);
    EXPECT_EQ((*a)[i].z, (*b)[i].z);
  }
}

class SceneLoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetForRecording(&console);
    presented = 0;
  }
  // The capture points at this fixture's string, so it must be detached before the string is
  // destroyed.
  void TearDown() override { SetConsoleCapture(nullptr); }
  std::string console;
  ScratchDir dir;
};

TEST_F(SceneLoaderTest, ReadsEveryField) {
  const Scene want = FullScene();
  dir.Write("full.kvo", WriteSceneFile(want));
  Scene got;
  std::string error;
  ASSERT_TRUE(LoadScene(got, "full.kvo", &error)) << error;
  EXPECT_EQ(got.trackLength, 7);
  ASSERT_EQ(got.materialCount, 2);
  ASSERT_EQ(got.materials.size(), 2u);
  EXPECT_EQ(got.materials[1].Name(), "glow");
  EXPECT_EQ(got.materials[1].additive, 0.5f);
  EXPECT_EQ(got.materials[0].textureId, 7u);
  // Field by field: the record's padding bytes hold nothing that was read.
  const SceneMaterial &g0 = got.materials[0], &w0 = want.materials[0];
  EXPECT_EQ(g0.nameLength, w0.nameLength);
  // Compares the whole array, including the bytes after the name's length, because the file stores
  // the name field at full width.
  EXPECT_EQ(std::memcmp(g0.name, w0.name, sizeof g0.name), 0);
  EXPECT_EQ(g0.additive, w0.additive);
  EXPECT_EQ(g0.textureId, w0.textureId);
  EXPECT_EQ(g0.uScale, w0.uScale);
  EXPECT_EQ(g0.vScale, w0.vScale);
  ASSERT_EQ(got.cameraCount, 2);
  EXPECT_EQ(got.cameras[0].fov, 45);
  ExpectSameTrack(got.cameras[0].eyeTrack, want.cameras[0].eyeTrack);
  ExpectSameTrack(got.cameras[0].targetTrack, want.cameras[0].targetTrack);
  EXPECT_EQ((*got.cameras[1].scalarTrack)[6], 0xDEADBEEFu);
  ASSERT_EQ(got.objectCount, 3);
  for (size_t i = 0; i < 3; ++i) {
    const SceneObject &g = got.objects[i], &w = want.objects[i];
    EXPECT_EQ(g.vertexCount, w.vertexCount);
    EXPECT_EQ(g.faceCount, w.faceCount);
    EXPECT_EQ(g.material, w.material);
    EXPECT_EQ(g.hasPosition, w.hasPosition);
    EXPECT_EQ(g.hasTrackB, w.hasTrackB);
    EXPECT_EQ(g.hasTrackC, w.hasTrackC);
    // A track whose flag is off must stay null, not become an empty array.
    EXPECT_EQ(bool(g.positionTrack), w.hasPosition);
    ExpectSameTrack(g.vertices, w.vertices);
    ExpectSameTrack(g.colors, w.colors);
    ASSERT_EQ(g.texCoords->size(), w.texCoords->size());
    // Comparing the last element is enough to notice a read that began at the wrong offset or
    // stopped early.
    EXPECT_EQ((*g.texCoords).back().v, (*w.texCoords).back().v);
    ASSERT_EQ(g.faces->size(), w.faces->size());
    EXPECT_EQ((*g.faces).back().c, (*w.faces).back().c);
    // These three aren't stored, so they must come out at their defaults even though FullScene set
    // the opposite on object 2.
    EXPECT_TRUE(g.visible);
    EXPECT_TRUE(g.useEngineColor);
    EXPECT_FALSE(g.textureRotation);
  }
  ExpectSameTrack(got.objects[0].positionTrack, want.objects[0].positionTrack);
  EXPECT_EQ((*got.objects[1].trackB)[17], 0x5A);
  ExpectSameTrack(got.objects[2].trackC, want.objects[2].trackC);
  EXPECT_EQ(got.trailer, 0x12345678u);
  // With DebugMode off, a successful load prints nothing.
  EXPECT_TRUE(console.empty());
}

TEST_F(SceneLoaderTest, SmallestSceneWithOneCamera) {
  Scene s;
  s.trackLength = 4;
  s.cameras = {FixedCamera(4)};
  SyncSceneCounts(s);
  std::vector<uint8_t> bytes = WriteSceneFile(s);
  // Four 4-byte numbers (track length, material count, camera count, object count) make 16. The
  // camera takes 4 for fov plus 4 steps of 12 + 12 + 4 bytes, 116 in all. The trailer adds 4,
  // giving 136.
  ASSERT_EQ(bytes.size(), 136u);
  dir.Write("cam.kvo", bytes);
  Scene got;
  ASSERT_TRUE(LoadScene(got, "cam.kvo"));
  EXPECT_EQ(got.cameraCount, 1);
  EXPECT_EQ(got.cameras[0].eyeTrack->size(), 4u);
  EXPECT_EQ(got.objectCount, 0);
}

TEST_F(SceneLoaderTest, DebugLineAndOneTickPerObject) {
  DebugMode = true;
  LoadingActive = true;
  FramePresenter = CountPresent;
  dir.Write("tunnel.kvo", WriteSceneFile(FullScene()));
  Scene got;
  ASSERT_TRUE(LoadScene(got, "tunnel.kvo"));
  EXPECT_EQ(console, "[\xFE]KVO: load scene:tunnel.kvo\r\n");
  EXPECT_EQ(presented, 3);
  // Progress moves one LoadStep per object, matching the three presented frames; materials and
  // cameras add nothing.
  EXPECT_EQ(LoadProgress, 3 * LoadStep);
}

// Scene arrays are held through shared pointers, so a loader that handed out the same arrays twice
// would let a change in one scene show in the other.
TEST_F(SceneLoaderTest, ReloadGivesIndependentCopies) {
  dir.Write("a.kvo", WriteSceneFile(SmallScene(1)));
  Scene one, two;
  ASSERT_TRUE(LoadScene(one, "a.kvo"));
  ASSERT_TRUE(LoadScene(two, "a.kvo"));
  (*one.objects[0].vertices)[0].x = 99;
  EXPECT_EQ((*two.objects[0].vertices)[0].x, 0);
}

// ---- malformed files -------------------------------------------------------------------------

void PutI32(std::vector<uint8_t> &b, size_t at, int32_t v) {
  // Lowest byte first, as the file stores it. Going through uint32_t makes the shift well defined
  // for negatives: -4 becomes FC FF FF FF.
  for (int i = 0; i < 4; ++i)
    b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

// Offsets in the file of SmallScene(1) (trackLength 4, two materials, one camera):
constexpr size_t kMaterials = 8, kCameraCount = 8 + 52, kObjectCount = kCameraCount + 4 + 116;
// With the sizes above, the object count is at 8 + 52 + 4 + 116 = 180, so the first object starts
// at 184.
constexpr size_t kVertexCount = kObjectCount + 4;
// Each of the 6 vertices takes 20 bytes: 12 for its position and 8 for its texture coordinate.
// That puts the face count at 308.
constexpr size_t kFaceCount = kVertexCount + 4 + 6 * 20;
constexpr size_t kFaces = kFaceCount + 4;
// Past 2 faces of three 4-byte indices, 6 colours of 12 bytes and the 3 one-byte track flags: 312
// + 24 + 72 + 3 = 411. These offsets hold only while SmallScene(1) keeps its shape.
constexpr size_t kMaterialIndex = kFaces + 2 * 12 + 6 * 12 + 3;

// One way to spoil a good file. Either edit may be null and is then skipped.
struct BadCase {
  const char *what;
  std::function<void(Scene &)> editScene;           // before writing
  std::function<void(std::vector<uint8_t> &)> edit; // after writing
  const char *fault;                                // part of the message
};

// The edits rely on the offsets above. A material record is 26 bytes, so kMaterials + 26 is the
// second one's name length. kFaces + 16 is face 1's second index: 12 bytes for face 0, then 4. The
// track length 0x40000000 checks the size arithmetic: 28 bytes per camera step times that is a
// multiple of 2^32, so a 32-bit product would wrap to 0 and seem to fit.
const BadCase kBadCases[] = {
    {"empty file", nullptr, [](auto &b) { b.clear(); }, "file ends early (track length)"},
    {"negative track length", nullptr, [](auto &b) { PutI32(b, 0, -4); },
     "negative track length -4"},
    {"negative material count", nullptr, [](auto &b) { PutI32(b, 4, -1); },
     "negative material count"},
    {"absurd material count", nullptr, [](auto &b) { PutI32(b, 4, 0x7FFFFFFF); },
     "material count 2147483647 needs more than"},
    {"material name too long", nullptr, [](auto &b) { b[kMaterials + 26] = 10; },
     "material 1: name length 10 above 9"},
    {"negative camera count", nullptr, [](auto &b) { PutI32(b, kCameraCount, -3); },
     "negative camera count"},
    {"absurd camera count", nullptr, [](auto &b) { PutI32(b, kCameraCount, 1000); },
     "camera count 1000"},
    {"absurd track length with a camera", nullptr, [](auto &b) { PutI32(b, 0, 0x40000000); },
     "camera count 1 needs more"},
    {"negative object count", nullptr, [](auto &b) { PutI32(b, kObjectCount, -1); },
     "negative object count"},
    {"absurd object count", nullptr, [](auto &b) { PutI32(b, kObjectCount, 0x10000000); },
     "object count 268435456"},
    {"negative vertex count", nullptr, [](auto &b) { PutI32(b, kVertexCount, -6); },
     "object 0: negative vertex count -6"},
    {"absurd vertex count", nullptr, [](auto &b) { PutI32(b, kVertexCount, 0x7FFFFFFF); },
     "object 0: vertex count 2147483647"},
    {"negative face count", nullptr, [](auto &b) { PutI32(b, kFaceCount, -2); },
     "object 0: negative face count"},
    {"face count beyond the file", nullptr, [](auto &b) { PutI32(b, kFaceCount, 50); },
     "object 0: face count 50"},
    {"face index equal to vertex count", nullptr, [](auto &b) { PutI32(b, kFaces + 16, 6); },
     "object 0 face 1: vertex index 6 outside 0..5"},
    {"negative face index", nullptr, [](auto &b) { PutI32(b, kFaces, -1); },
     "object 0 face 0: vertex index -1 outside 0..5"},
    {"material index equal to material count", nullptr,
     [](auto &b) { PutI32(b, kMaterialIndex, 2); }, "object 0: material 2 outside 0..1"},
    {"negative material index", nullptr, [](auto &b) { PutI32(b, kMaterialIndex, -1); },
     "object 0: material -1 outside 0..1"},
    {"object without any material", [](Scene &s) { s.materials.clear(); }, nullptr,
     "object 0: material 0, but the scene has no materials"},
    {"trailer missing", nullptr, [](auto &b) { b.resize(b.size() - 1); },
     "file ends early (trailer)"},
    {"position track cut short",
     [](Scene &s) {
       s.objects[0].hasPosition = true;
       s.objects[0].positionTrack = RampTrack(1);
     },
     nullptr, "object 0: file ends early (position track)"},
    {"colours cut short", [](Scene &s) { s.objects[0].colors = TriangleObject(1).colors; }, nullptr,
     "object 0: file ends early (colours)"},
    {"second object cut short", [](Scene &s) { s.objects.push_back(TriangleObject(1)); },
     [](auto &b) { b.resize(b.size() - 20); }, "object 1: file ends early"},
};

TEST_F(SceneLoaderTest, MalformedFilesAreRejectedWhole) {
  for (const BadCase &c : kBadCases) {
    // A fresh scene for each case, so that one edit can't carry over into the next.
    Scene source = SmallScene(1);
    if (c.editScene) {
      c.editScene(source);
      // Clearing the materials, for example, must also bring their count to 0, or the file would
      // announce records it doesn't hold.
      SyncSceneCounts(source);
    }
    std::vector<uint8_t> bytes = WriteSceneFile(source);
    if (c.edit)
      c.edit(bytes);
    dir.Write("bad.kvo", bytes);
    // Starts out filled, so the checks below prove that a failed load empties the scene instead of
    // leaving old contents.
    Scene got = SmallScene(2);
    std::string error;
    EXPECT_FALSE(LoadScene(got, "bad.kvo", &error)) << c.what;
    // rfind with position 0 can match only at the start, so the file name has to come first.
    EXPECT_EQ(error.rfind("bad.kvo: ", 0), 0u) << error;
    EXPECT_THAT(error, HasSubstr(c.fault)) << c.what;
    EXPECT_EQ(got.objectCount, 0) << c.what;
    EXPECT_TRUE(got.objects.empty() && got.cameras.empty() && got.materials.empty()) << c.what;
  }
}

TEST_F(SceneLoaderTest, EveryTruncationIsRejected) {
  // Every part of the format, kept small: one triangle per object, four track points.
  Scene scene = FullScene();
  scene.trackLength = 4;
  scene.cameras = {FixedCamera(4)};
  // The loop below loads the file once for each possible length, so its cost grows with the square
  // of the size. Cutting down the arrays keeps that small while each optional track stays present.
  for (SceneObject &o : scene.objects) {
    const SceneObject small = TriangleObject(1, o.material);
    o.vertices = small.vertices;
    o.texCoords = small.texCoords;
    o.colors = small.colors;
    o.faces = small.faces;
    for (Track *track : {&o.positionTrack, &o.trackC})
      if (*track)
        *track = RampTrack(4);
    if (o.trackB)
      o.trackB->resize(4 * 16);
  }
  // The arrays were swapped without touching the counts; object 1, for instance, went from 9
  // vertices to 3.
  SyncSceneCounts(scene);
  std::vector<uint8_t> bytes = WriteSceneFile(scene);
  {
    dir.Write("whole.kvo", bytes);
    Scene whole;
    // The uncut file has to load, otherwise the rejections below could come from a fault in the
    // scene and not from the cut.
    ASSERT_TRUE(LoadScene(whole, "whole.kvo"));
  }
  for (size_t size = 0; size < bytes.size(); ++size) {
    dir.Write("cut.kvo", std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(size)));
    Scene got;
    std::string error;
    ASSERT_FALSE(LoadScene(got, "cut.kvo", &error)) << size;
    ASSERT_THAT(error, HasSubstr("cut.kvo: ")) << size;
  }
}

TEST_F(SceneLoaderTest, MissingFileCannotOpen) {
  DebugMode = true;
  Scene got;
  std::string error;
  EXPECT_FALSE(LoadScene(got, "missing.kvo", &error));
  EXPECT_THAT(error, HasSubstr("missing.kvo: cannot open"));
  // The debug line is printed even though the open fails, so it can't depend on the file being
  // there.
  EXPECT_EQ(console, "[\xFE]KVO: load scene:missing.kvo\r\n");
  EXPECT_FALSE(LoadScene(got, "missing.kvo")); // no error text wanted
}

TEST_F(SceneLoaderTest, ExtraBytesAfterTheTrailerAreIgnored) {
  std::vector<uint8_t> bytes = WriteSceneFile(SmallScene(1));
  // The loader reads as far as the trailer and doesn't require the file to end there.
  bytes.insert(bytes.end(), {1, 2, 3});
  dir.Write("long.kvo", bytes);
  Scene got;
  EXPECT_TRUE(LoadScene(got, "long.kvo"));
  EXPECT_EQ(got.trailer, 0x12345678u);
}

} // namespace

namespace {

// The member is stored uncompressed (method 0) yet states nearly 2 GB. The expected message is
// "cannot read", not "not enough memory", which tells this refusal apart from a failed allocation.
TEST_F(SceneLoaderTest, MemberClaimingMoreThanItsDataIsRefusedBeforeAllocating) {
  dir.Write("lying.yip",
            OneMemberArchive("big.kvo", 0, WriteSceneFile(SmallScene(1)), 0x7FFFFFF0u));
  ASSERT_NE(zfsOpenArchive("lying.yip"), nullptr);
  Scene got;
  std::string error;
  EXPECT_FALSE(LoadScene(got, "big.kvo", &error));
  EXPECT_THAT(error, HasSubstr("big.kvo: cannot read"));
  EXPECT_EQ(got.objectCount, 0);
  // Open archives outlive the test, and a later LoadScene could find their members. The checks
  // after opening are EXPECTs, so a failed one still reaches this call.
  zfsCloseArchives();
}

// Memory that a file's sizes ask for and the machine can't give fails the load of that file,
// with a message naming it; it never ends the program.
TEST_F(SceneLoaderTest, MemoryThatCannotBeHadFailsTheLoad) {
  if (!MemoryLimitsWork())
    GTEST_SKIP() << "no memory limits under AddressSanitizer";
  // A 611 KB member may well inflate to the 600 MB it states, but not under a 400 MB limit.
  dir.Write("big.yip", OneMemberArchive("big.kvo", 8, std::vector<uint8_t>(611000), 600000000u));
  // Deflate (method 8) can shrink data about 1032 to 1, so 611000 bytes could hold up to some 630
  // million. The stated 600 million is therefore believable, and only the allocation can turn it
  // down.
  ASSERT_NE(zfsOpenArchive("big.yip"), nullptr);
  // Counts that the file can hold but whose records take far more room in memory: a camera
  // of track length 0 is 4 bytes of file, an object 15.
  auto counts = [](int32_t cameras, int32_t objects) {
    // The 12 bytes in front are track length, material count and camera count. With no materials
    // the camera count is at 8. An object without vertices or faces is two counts, three flags and
    // a material index: 4 + 4 + 3 + 4 = 15. The last 4 bytes are the trailer.
    std::vector<uint8_t> b(12 + size_t(cameras) * 4 + 4 + size_t(objects) * 15 + 4);
    PutI32(b, 8, cameras);
    PutI32(b, 12 + size_t(cameras) * 4, objects);
    return b;
  };
  dir.Write("cameras.kvo", counts(2000000, 0)); // 8 MB of file, over 100 MB of cameras
  dir.Write("objects.kvo", counts(0, 600000));  // 9 MB of file, over 90 MB of objects
  struct Case {
    const char *name;
    // Bytes the load may use. 400 << 20 is about 419 million, below the 600 million stated. 48 <<
    // 20 is about 50 million: room for the 8 or 9 MB file itself, but not for the records made
    // from it, so the failure comes at the step the message names.
    uint64_t headroom;
    const char *fault;
  };
  const Case cases[] = {
      {"big.kvo", 400u << 20, "big.kvo: not enough memory for the file (600000000 bytes)"},
      {"cameras.kvo", 48u << 20, "cameras.kvo: not enough memory for the cameras"},
      {"objects.kvo", 48u << 20, "objects.kvo: not enough memory for the objects"},
  };
  for (const Case &c : cases) {
    // The callback gives its verdict as a return value, 0 for the expected failure, and prints the
    // details itself; the expectation is made out here.
    const int result = RunUnderMemoryLimit(c.headroom, [&] {
      Scene got;
      std::string error;
      const bool loaded = LoadScene(got, c.name, &error);
      if (loaded || error.find(c.fault) == std::string::npos || got.objectCount != 0) {
        std::fprintf(stderr, "%s: loaded %d, error '%s'\n", c.name, int(loaded), error.c_str());
        return 1;
      }
      return 0;
    });
    EXPECT_EQ(result, 0) << c.name;
  }
  zfsCloseArchives();
}

#ifndef _WIN32 // failing_fstat.cpp
// A failure of the platform while asking for the file's size is reported as what it is, not
// as a file that ends early.
TEST_F(SceneLoaderTest, SizeQueryFailureIsReported) {
  dir.Write("a.kvo", WriteSceneFile(SmallScene(1)));
  Scene got;
  std::string error;
  FstatFailure = EIO;
  const bool loaded = LoadScene(got, "a.kvo", &error);
  // Put back before the checks, since the setting is global and would go on failing size queries
  // in whatever runs next.
  FstatFailure = 0;
  EXPECT_FALSE(loaded);
  EXPECT_THAT(error, HasSubstr("a.kvo: cannot read (Device read fault)"));
}
#endif

} // namespace
