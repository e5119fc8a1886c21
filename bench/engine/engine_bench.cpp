// The engine's two costs that matter:
// - loading: LoadScene on a large deflated archive member against one LoadPackedMember of the
//   same member (the floor: one inflate). The ratio should stay near 1.
// - drawing: DrawScene of a 50k-triangle scene against the GL recorder in counting mode, in ns
//   per triangle, next to the bare cost of the same GL calls made in a plain loop.
//
// Run: build/bin/vx_bench_engine   (needs the `zip` tool; prints figures, no pass/fail)
#include "archive/zfs.h"
#include "content/scene_writer.h"
#include "engine/engine.h"
#include "gl_recorder/gl_recorder.h"
#include "tools/common/command_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Best of `runs` timings of fn, in seconds.
double Best(int runs, const std::function<void()> &fn) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// `objects` meshes of `triangles` triangles each over a vertex grid, with noise in the
// coordinates so that the file deflates about as well as real exports do.
Scene BigScene(int objects, int trianglesPerObject) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  Scene s;
  s.trackLength = 31;
  SceneMaterial material;
  SetMaterialName(material, "rock");
  s.materials = {material};
  SceneCamera camera;
  camera.fov = 60;
  camera.eyeTrack = MakeSharedArray<Vec3>(31);
  camera.targetTrack = MakeSharedArray<Vec3>(31);
  camera.scalarTrack = MakeSharedArray<uint32_t>(31);
  for (Vec3 &p : *camera.eyeTrack)
    p = {0, -500, 100};
  s.cameras = {camera};
  const int side = 2 + static_cast<int>(std::sqrt(trianglesPerObject / 2.0));
  for (int k = 0; k < objects; ++k) {
    SceneObject o;
    const int n = side * side;
    o.vertices = MakeSharedArray<Vec3>(size_t(n));
    o.texCoords = MakeSharedArray<TexCoord>(size_t(n));
    o.colors = MakeSharedArray<Vec3>(size_t(n));
    for (int i = 0; i < n; ++i) {
      float x = float(i % side), y = float(i / side);
      (*o.vertices)[size_t(i)] = {x + noise(random), y + noise(random), noise(random) * 10};
      (*o.texCoords)[size_t(i)] = {x / float(side), y / float(side)};
      (*o.colors)[size_t(i)] = {0.5f + noise(random), 0.5f, 0.5f - noise(random)};
    }
    o.faces = MakeSharedArray<Face>(0);
    for (int y = 0; y + 1 < side; ++y)
      for (int x = 0; x + 1 < side; ++x) {
        int a = y * side + x;
        if (int(o.faces->size()) < trianglesPerObject)
          o.faces->push_back({a, a + 1, a + side});
        if (int(o.faces->size()) < trianglesPerObject)
          o.faces->push_back({a + 1, a + side + 1, a + side});
      }
    o.hasPosition = true;
    o.positionTrack = MakeSharedArray<Vec3>(31);
    s.objects.push_back(o);
  }
  SyncSceneCounts(s);
  return s;
}

int64_t Triangles(const Scene &s) {
  int64_t n = 0;
  for (const SceneObject &o : s.objects)
    n += o.faceCount;
  return n;
}

int64_t Vertices(const Scene &s) {
  int64_t n = 0;
  for (const SceneObject &o : s.objects)
    n += o.vertexCount;
  return n;
}

void LoadingBenchmark() {
  char dir[] = "/tmp/vx-bench-engine-XXXXXX";
  if (!mkdtemp(dir)) {
    std::printf("loading: no temporary directory\n");
    return;
  }
  const std::string old = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);

  const Scene scene = BigScene(10, 10000); // ~52k vertices, 100k triangles
  const std::vector<uint8_t> bytes = WriteSceneFile(scene);
  if (FILE *f = std::fopen("big.kvo", "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  if (std::system("zip -q -6 big.zip big.kvo") != 0) {
    std::printf("loading: the zip tool failed; skipped\n");
  } else {
    std::remove("big.kvo"); // so the archive member is read, not the disk file
    OpenDataArchive("big.zip");
    const auto zipped = std::filesystem::file_size("big.zip");
    Scene loaded;
    std::string error;
    if (!LoadScene(loaded, "big.kvo", &error)) {
      std::printf("loading: %s\n", error.c_str());
    } else {
      const int runs = 15;
      double member = Best(runs, [] { (void)LoadPackedMember("big.kvo"); });
      double load = Best(runs, [&] { LoadScene(loaded, "big.kvo"); });
      std::printf("loading: scene of %lld vertices, %lld triangles, %zu bytes, deflated to %llu\n",
                  static_cast<long long>(Vertices(scene)), static_cast<long long>(Triangles(scene)),
                  bytes.size(), static_cast<unsigned long long>(zipped));
      std::printf("  LoadPackedMember %.2f ms, LoadScene %.2f ms, ratio %.2f (best of %d)\n",
                  member * 1e3, load * 1e3, load / member, runs);
    }
    zfsCloseArchives();
  }
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

// The GL calls DrawScene makes per triangle, with constant data: what the driver costs alone.
void BareCalls(int64_t triangles) {
  for (int64_t i = 0; i < triangles; ++i) {
    glBegin(GL_POLYGON);
    for (int k = 0; k < 3; ++k) {
      glColor3f(0.5f, 0.5f, 0.5f);
      glTexCoord2f(0.25f, 0.75f);
      glVertex3f(1, 2, 3);
    }
    glEnd();
  }
}

void DrawingBenchmark() {
  const Scene scene = BigScene(10, 5000);
  const int64_t triangles = Triangles(scene);
  GlRecorderClear();
  GlRecorderSetCountOnly(true);
  const int runs = 30;
  double draw = Best(runs, [&] { DrawScene(scene, 3.5f); });
  double bare = Best(runs, [&] { BareCalls(triangles); });
  const uint64_t callsPerDraw = GlCallCount() / (2 * runs);
  GlRecorderSetCountOnly(false);
  std::printf("drawing: %lld triangles, about %llu GL calls per draw (count-only recorder)\n",
              static_cast<long long>(triangles), static_cast<unsigned long long>(callsPerDraw));
  std::printf("  DrawScene %.2f ns/triangle, the same GL calls alone %.2f ns/triangle, engine "
              "share %.2f ns/triangle (best of %d)\n",
              draw * 1e9 / double(triangles), bare * 1e9 / double(triangles),
              (draw - bare) * 1e9 / double(triangles), runs);
}

const char kUsage[] =
    "usage: vx_bench_engine\n"
    "Measures scene loading against one inflate of the member, and DrawScene's cost per\n"
    "triangle against the counting GL recorder (needs the zip tool).\n"
    "  -h, --help     print this help\n"
    "      --version  print the version\n";

} // namespace

int main(int argc, char **argv) {
  ToolCommandLine line{"vx_bench_engine", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv, {});
  ToolExpectOperands(line, 0, 0);
  InitEngineState();
  LoadingBenchmark();
  DrawingBenchmark();
  return 0;
}
