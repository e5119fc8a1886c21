// The default data set: the structural checks hold on the generated scenes and catch each
// kind of fault, the archive is byte-for-byte reproducible, and every local header carries
// its sizes (no data descriptors) so the program's reader can walk the members.
#include "content/dataset.h"
#include "content/images/images.h"
#include "content/scene_writer.h"
#include "content/scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The data set is built once for all tests: building it is the slow part.
const DataSet &Data() {
  static const DataSet data = BuildDataSet();
  return data;
}

std::string JoinFaults(const std::vector<std::string> &faults) {
  std::string all;
  for (const std::string &f : faults)
    all += f + "\n";
  return all;
}

Scene &SceneOf(DataSet &data, const std::string &name) {
  for (NamedScene &s : data.scenes)
    if (s.name == name)
      return s.scene;
  ADD_FAILURE() << "no scene " << name;
  static Scene none;
  return none;
}

TEST(DataSet, PassesEveryStructuralCheck) {
  std::vector<std::string> faults = CheckDataSet(Data());
  EXPECT_TRUE(faults.empty()) << JoinFaults(faults);
  EXPECT_EQ(SceneLoadingTicks(Data()), 285);
  EXPECT_GE(Data().flares.size(), 51u);
}

// Each case breaks one thing the program relies on; the checks must name the scene.
struct BreakCase {
  const char *what;
  const char *scene; // expected at the start of a fault line
  std::function<void(DataSet &)> breakIt;
};

const BreakCase kBreakCases[] = {
    {"title track too short", "vorlanix.kvo",
     [](DataSet &d) {
       Scene &s = SceneOf(d, "vorlanix.kvo");
       s.trackLength = 3 * 171 + 3;
     }},
    {"intro with five objects", "d1.kvo",
     [](DataSet &d) {
       Scene &s = SceneOf(d, "d1.kvo");
       s.objects.resize(5);
       s.objectCount = 5;
     }},
    {"end scene with ten materials", "hal.kvo",
     [](DataSet &d) {
       Scene &s = SceneOf(d, "hal.kvo");
       for (SceneObject &o : s.objects)
         o.material = 0;
       s.materials.resize(10);
       s.materialCount = 10;
     }},
    {"face index past the vertices", "line.kvo",
     [](DataSet &d) {
       SceneObject &o = SceneOf(d, "line.kvo").objects[0];
       (*o.faces)[3].c = o.vertexCount;
     }},
    {"material index out of range", "mirror.kvo",
     [](DataSet &d) { SceneOf(d, "mirror.kvo").objects[0].material = 99; }},
    {"morph key with another vertex count", "5.kvo",
     [](DataSet &d) {
       SceneObject &o = SceneOf(d, "5.kvo").objects[1];
       o.vertices->pop_back();
       o.texCoords->pop_back();
       o.colors->pop_back();
       o.vertexCount -= 1;
     }},
    {"morph key colours without the mapping", "3.kvo",
     [](DataSet &d) { (*SceneOf(d, "3.kvo").objects[1].colors)[7].z += 0.25f; }},
    {"cycle key turned inside out", "s4.kvo",
     [](DataSet &d) {
       for (Face &f : *SceneOf(d, "s4.kvo").objects[2].faces)
         std::swap(f.b, f.c);
     }},
    {"mirror floor lifted off z = 0", "mirror.kvo",
     [](DataSet &d) { (*SceneOf(d, "mirror.kvo").objects[1].vertices)[5].z = 1; }},
    {"mirror object reaching below the floor", "mirror.kvo",
     [](DataSet &d) { (*SceneOf(d, "mirror.kvo").objects[3].vertices)[0].z = -5; }},
    {"title object 21 larger than object 4", "vorlanix.kvo",
     [](DataSet &d) {
       Scene &s = SceneOf(d, "vorlanix.kvo");
       std::swap(s.objects[4], s.objects[21]);
     }},
    {"ghost built away from its origin", "vorlanix.kvo",
     [](DataSet &d) {
       for (Vec3 &v : *SceneOf(d, "vorlanix.kvo").objects[24].vertices)
         v.x += 400;
     }},
    {"flare outside the tube", "flares.dat", [](DataSet &d) { d.flares[17].z += 900; }},
    {"one object too many", "loading display",
     [](DataSet &d) {
       Scene &s = SceneOf(d, "tunnel.kvo");
       s.objects.insert(s.objects.begin(), s.objects.front());
       s.objectCount += 1;
     }},
    {"loose material name", "1.kvo",
     [](DataSet &d) { SceneOf(d, "1.kvo").materials[0].nameLength = 12; }},
};

class BreakTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakTest, IsReported) {
  DataSet broken = Data();
  // Deep enough: the cases replace or edit arrays, so give the edited scenes own copies.
  for (NamedScene &s : broken.scenes)
    for (SceneObject &o : s.scene.objects) {
      o.vertices = std::make_shared<std::vector<Vec3>>(*o.vertices);
      o.texCoords = std::make_shared<std::vector<TexCoord>>(*o.texCoords);
      o.colors = std::make_shared<std::vector<Vec3>>(*o.colors);
      o.faces = std::make_shared<std::vector<Face>>(*o.faces);
    }
  GetParam().breakIt(broken);
  std::vector<std::string> faults = CheckDataSet(broken);
  ASSERT_FALSE(faults.empty()) << GetParam().what;
  bool named = false;
  for (const std::string &f : faults)
    named = named || f.rfind(GetParam().scene, 0) == 0;
  EXPECT_TRUE(named) << GetParam().what << ":\n" << JoinFaults(faults);
  EXPECT_TRUE(CheckDataSet(Data()).empty()) << "the shared data set was changed";
}

INSTANTIATE_TEST_SUITE_P(Faults, BreakTest, ::testing::ValuesIn(kBreakCases));

// Where the show's tracks reach: a scene's camera must see something at every time value
// it is drawn at, from inside the visible depth range (2 to 20000 units).
TEST(DataSet, CamerasStayInTheVisibleRange) {
  struct Case {
    const char *scene;
    float from, to;
  };
  const Case cases[] = {
      {"loading.kvo", 0, 65},        {"d1.kvo", 0, 44.37f}, {"line.kvo", 0, 26},
      {"s1.kvo", 0, 5.79f},          {"1.kvo", 3, 31.96f},  {"tunnel.kvo", 0, 87.13f},
      {"mirror.kvo", 0.83f, 59.17f}, {"hal.kvo", 0, 62},    {"vorlanix.kvo", 11, 171.23f}};
  for (const Case &c : cases) {
    const Scene &s = *FindScene(Data(), c.scene);
    for (float t = c.from; t <= c.to; t += 0.25f) {
      int seg = static_cast<int>(t);
      float f = t - seg;
      auto eval = [&](const Track &tr) {
        const Vec3 *p = &(*tr)[3 * seg];
        auto b = [f](float p0, float p1, float p2, float p3) {
          float g = 1 - f;
          return g * g * g * p0 + 3 * f * g * g * p1 + 3 * f * f * g * p2 + f * f * f * p3;
        };
        return Vec3{b(p[0].x, p[1].x, p[2].x, p[3].x), b(p[0].y, p[1].y, p[2].y, p[3].y),
                    b(p[0].z, p[1].z, p[2].z, p[3].z)};
      };
      ASSERT_LE(3 * seg + 3, s.trackLength - 1) << c.scene << " at " << t;
      Vec3 eye = eval(s.cameras[0].eyeTrack), target = eval(s.cameras[0].targetTrack);
      float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
      float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      EXPECT_GT(d, 2.0f) << c.scene << " at " << t;
      EXPECT_LT(d, 20000.0f) << c.scene << " at " << t;
      // gluLookAt with up = z cannot look straight up or down
      EXPECT_LT(std::fabs(dz) / d, 0.98f) << c.scene << " at " << t;
      if (std::string(c.scene) == "vorlanix.kvo") {
        // above the landscape (object 0): higher than its vertices around the eye
        float ground = -1e9f;
        for (const Vec3 &v : *s.objects[0].vertices)
          if (std::fabs(v.x - eye.x) < 250 && std::fabs(v.y - eye.y) < 250)
            ground = std::max(ground, v.z);
        EXPECT_GT(eye.z, ground + 20) << "the title camera goes under the ground at " << t;
      }
    }
  }
}

// The title scene's two lights (objects 4 and 21, whose paths the ghosts follow) shine: every
// texture coordinate of each falls where its material's texture is bright, and their colour
// (object 21 takes object 4's at load time) is a light one. A glow texture wrapped round a ball
// whole would show its dark halo and make a dark ball.
TEST(TitleScene, LightsAreBright) {
  const Scene *title = FindScene(Data(), "vorlanix.kvo");
  ASSERT_NE(title, nullptr);
  ASSERT_GT(title->objects.size(), 21u);
  for (int index : {4, 21}) {
    SCOPED_TRACE(index);
    const SceneObject &light = title->objects[index];
    const SceneMaterial &material = title->materials[light.material];
    const std::vector<uint8_t> texture = MakeMaterialTexture(material.Name());
    ASSERT_EQ(texture.size(), 256u * 256 * 3) << material.Name();
    int darkest = 255;
    for (const TexCoord &uv : *light.texCoords) {
      // As drawn: s = u, t = 1 - v, the first row of the image at t = 0, repeating.
      const double s = uv.u * material.uScale, t = 1 - uv.v * material.vScale;
      const int x = static_cast<int>(std::floor((s - std::floor(s)) * 256)) % 256;
      const int y = static_cast<int>(std::floor((t - std::floor(t)) * 256)) % 256;
      const uint8_t *texel = &texture[(static_cast<size_t>(y) * 256 + x) * 3];
      darkest = std::min(darkest, (texel[0] + texel[1] + texel[2]) / 3);
    }
    EXPECT_GE(darkest, 200) << material.Name();
  }
  for (const Vec3 &c : *title->objects[4].colors)
    EXPECT_GE(std::min({c.x, c.y, c.z}), 0.5f);
}

uint32_t Le32(const std::vector<uint8_t> &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t> &b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

std::vector<uint8_t> ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A part of the archive for the archive tests: every scene, the flare table and a few
// pictures, stored and deflated. Drawing every picture is slow under the sanitizers, and the
// picture generator tests its own output.
bool InSample(const std::string &name) {
  return name.find(".kvo") != std::string::npos || name == "flares.dat" || name == "lens2.raw" ||
         name == "1.cry" || name == "4.gr" || name == "grid1.raw";
}

std::vector<Member> SampleMembers(const DataSet &data) {
  std::vector<Member> members;
  for (const MemberPlan &p : PlanMembers(data))
    if (InSample(p.name))
      members.push_back({p.name, p.make(), p.deflate});
  return members;
}

const std::vector<Member> &Members() {
  static const std::vector<Member> members = SampleMembers(Data());
  return members;
}

std::string TempPath(const char *name) {
  return ::testing::TempDir() + "/" + std::to_string(getpid()) + "_" + name;
}

TEST(Archive, NamesEveryFileTheProgramLoads) {
  std::map<std::string, int> seen;
  for (const MemberPlan &p : PlanMembers(Data()))
    seen[p.name] += 1;
  for (const auto &[name, count] : seen)
    EXPECT_EQ(count, 1) << name;
  std::vector<std::string> expected = {"lens2.raw", "end.raw", "vorlanix.raw", "flares.dat"};
  const char *ids = "123456789abcd";
  for (int i = 0; i < 13; ++i)
    expected.push_back(std::string(1, ids[i]) + ".gr");
  for (int i = 0; i < 11; ++i)
    expected.push_back(std::string(1, ids[i]) + ".cry");
  for (const NamedScene &s : Data().scenes)
    expected.push_back(s.name);
  for (const std::string &name : ScenesWithNamedTextures())
    for (const SceneMaterial &m : FindScene(Data(), name)->materials)
      expected.push_back(m.Name() + ".raw");
  for (const std::string &name : expected)
    EXPECT_EQ(seen.count(name), 1u) << name;
  for (const char *name : {"loading.kvo", "tunnel.kvo", "mirror.kvo", "d1.kvo", "line.kvo",
                           "s1.kvo", "s7.kvo", "1.kvo", "9.kvo", "hal.kvo", "vorlanix.kvo"})
    EXPECT_EQ(seen.count(name), 1u) << name;
}

TEST(Archive, SampledMembersHaveTheirSizes) {
  std::map<std::string, size_t> sizes;
  for (const Member &m : Members())
    sizes[m.name] = m.bytes.size();
  EXPECT_EQ(sizes["lens2.raw"], 256u * 256 * 3);
  EXPECT_EQ(sizes["1.cry"], 256u * 256 * 3);
  EXPECT_EQ(sizes["4.gr"], 256u * 32 * 3);
  EXPECT_EQ(sizes["grid1.raw"], 256u * 256 * 3);
  EXPECT_EQ(sizes["flares.dat"], Data().flares.size() * 12);
}

TEST(Archive, CarriesSizesAndAFixedStampInEveryLocalHeader) {
  std::string path = TempPath("full.yip");
  std::string error;
  ASSERT_TRUE(WriteArchive(path, Members(), &error)) << error;
  std::vector<uint8_t> bytes = ReadAll(path);
  std::remove(path.c_str());

  // Walk the local headers the way the program does: each size must be in the header.
  size_t at = 0, count = 0;
  bool stored = false, deflated = false;
  while (at + 30 <= bytes.size() && Le32(bytes, at) == 0x04034b50) {
    uint16_t flags = Le16(bytes, at + 6), method = Le16(bytes, at + 8);
    uint16_t time = Le16(bytes, at + 10), date = Le16(bytes, at + 12);
    uint32_t packed = Le32(bytes, at + 18), size = Le32(bytes, at + 22);
    uint16_t nameLength = Le16(bytes, at + 26), extra = Le16(bytes, at + 28);
    std::string name(bytes.begin() + at + 30, bytes.begin() + at + 30 + nameLength);
    ASSERT_LT(count, Members().size());
    EXPECT_EQ(name, Members()[count].name);
    EXPECT_EQ(flags & 8, 0) << name << ": data descriptor flag";
    EXPECT_EQ(size, Members()[count].bytes.size()) << name;
    EXPECT_EQ(method, Members()[count].deflate ? 8 : 0) << name;
    EXPECT_EQ(time, 0) << name;
    EXPECT_EQ(date, (20 << 9) | (1 << 5) | 1) << name << ": 1 January 2000";
    if (method == 0) {
      EXPECT_EQ(packed, size) << name;
    }
    stored = stored || method == 0;
    deflated = deflated || method == 8;
    at += 30 + nameLength + extra + packed;
    ++count;
  }
  EXPECT_EQ(count, Members().size());
  EXPECT_EQ(Le32(bytes, at), 0x02014b50u) << "the central directory follows the last member";
  EXPECT_TRUE(stored && deflated);
}

// Two archives of members built from scratch are the same bytes.
TEST(Archive, IsTheSameOnEveryRun) {
  DataSet again = BuildDataSet();
  std::vector<Member> second = SampleMembers(again);
  std::string a = TempPath("a.yip"), b = TempPath("b.yip");
  std::string error;
  ASSERT_TRUE(WriteArchive(a, Members(), &error)) << error;
  ASSERT_TRUE(WriteArchive(b, second, &error)) << error;
  std::vector<uint8_t> first = ReadAll(a);
  EXPECT_GT(first.size(), 1000000u);
  EXPECT_TRUE(first == ReadAll(b));
  std::remove(a.c_str());
  std::remove(b.c_str());
}

#ifdef VX_CONTENT_TOOL
// ---- the tool's own runs -----------------------------------------------------------------

// Runs a shell command; its exit status, or -1.
int Shell(const std::string &command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ToolFolder {
  std::string path = TempPath("content_tool");
  ToolFolder() { Shell("rm -rf '" + path + "' && mkdir -p '" + path + "/loose'"); }
  ~ToolFolder() { Shell("rm -rf '" + path + "'"); }
};

// A loose file whose name links to /dev/full: the link is replaced by the file, which holds
// the member's bytes, instead of the bytes going nowhere while the tool reports success.
TEST(ContentTool, ALooseFileIsWrittenWholeWhateverStoodAtItsName) {
  ToolFolder folder;
  const std::string loose = folder.path + "/loose";
  ASSERT_EQ(Shell("ln -s /dev/full '" + loose + "/flares.dat'"), 0);
  ASSERT_EQ(Shell(std::string("'") + VX_CONTENT_TOOL + "' '" + folder.path +
                  "/out' --no-music --loose '" + loose + "' > /dev/null"),
            0);
  std::vector<uint8_t> expected;
  for (const Member &m : Members())
    if (m.name == "flares.dat")
      expected = m.bytes;
  ASSERT_FALSE(expected.empty());
  // Never read through the link: /dev/full reads as zeros without end.
  struct stat st {};
  ASSERT_EQ(lstat((loose + "/flares.dat").c_str(), &st), 0);
  ASSERT_TRUE(S_ISREG(st.st_mode)) << "flares.dat is still the link";
  EXPECT_EQ(ReadAll(loose + "/flares.dat"), expected);
}

// On a full file system the run fails, names the file, and leaves no file cut short: the
// loose folder is a tiny file system of its own, filled up first (in a mount namespace of the
// test's own, so nothing outside sees it).
TEST(ContentTool, AFullFileSystemFailsTheRunAndLeavesNoCutFile) {
  ToolFolder folder;
  const std::string loose = folder.path + "/loose";
  if (Shell("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "no mount namespace can be made here";
  const std::string script = "mount -t tmpfs -o size=64k tmpfs '" + loose + "' || exit 9; " +
                             "head -c 65536 /dev/zero > '" + loose + "/filler' 2>/dev/null; '" +
                             VX_CONTENT_TOOL + "' '" + folder.path + "/out' --no-music --loose '" +
                             loose + "' > /dev/null 2> '" + folder.path +
                             "/stderr'; echo \\$? > '" + folder.path + "/status'; ls -A '" + loose +
                             "' > '" + folder.path + "/listing'";
  ASSERT_EQ(Shell("unshare -m sh -c \"" + script + "\""), 0);
  EXPECT_EQ(ReadText(folder.path + "/status"), "1\n");
  EXPECT_EQ(ReadText(folder.path + "/listing"), "filler\n");
  const std::string errors = ReadText(folder.path + "/stderr");
  EXPECT_NE(errors.find("vorlanix-content: " + loose + "/"), std::string::npos) << errors;
  EXPECT_NE(errors.find(": cannot write: No space left on device"), std::string::npos) << errors;
}
#endif

} // namespace
