/*
 * Builds small, predictable engine data for tests and gives them a controlled place to run. Tracks
 * and objects get values computed from the index, so a wrong element can be recognised. ScratchDir
 * moves the whole process into a temporary folder, and ResetEngineForTest puts the engine's
 * globals back to a known start. RunUnderMemoryLimit runs a body in a child process with little
 * memory to spare; MemoryLimitsWork tells beforehand whether this build can do that.
 */
#include "engine/engine_fixtures.h"

#include "archive/zfs.h"
#include "engine/console.h"
#include "tests/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

Track RampTrack(int32_t count, Vec3 base) {
  Track track = MakeSharedArray<Vec3>(size_t(count));
  for (int32_t i = 0; i < count; ++i)
    (*track)[size_t(i)] = {base.x + float(i), base.y + 10.0f * float(i),
                           base.z + 100.0f * float(i)};
  return track;
}

SceneCamera FixedCamera(int32_t trackLength) {
  SceneCamera camera;
  camera.fov = 60;
  camera.eyeTrack = MakeSharedArray<Vec3>(size_t(trackLength));
  camera.targetTrack = MakeSharedArray<Vec3>(size_t(trackLength));
  camera.scalarTrack = MakeSharedArray<uint32_t>(size_t(trackLength));
  for (Vec3 &p : *camera.eyeTrack)
    p = {0, -100, 0};
  return camera;
}

// Triangles share no vertices: triangle 1 uses 3, 4 and 5. The positions all lie on one line, so
// they identify a vertex rather than form a surface. Colours pass 1 from vertex 3 on, which gets
// (0.4, 0.8, 1.2).
SceneObject TriangleObject(int32_t triangles, int32_t material) {
  SceneObject o;
  const int32_t n = 3 * triangles;
  o.vertexCount = n;
  o.vertices = MakeSharedArray<Vec3>(size_t(n));
  o.texCoords = MakeSharedArray<TexCoord>(size_t(n));
  o.colors = MakeSharedArray<Vec3>(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    float f = float(i);
    (*o.vertices)[size_t(i)] = {f, 2 * f, 3 * f};
    (*o.texCoords)[size_t(i)] = {f / 8, f / 16};
    (*o.colors)[size_t(i)] = {0.1f * (f + 1), 0.2f * (f + 1), 0.3f * (f + 1)};
  }
  o.faceCount = triangles;
  o.faces = MakeSharedArray<Face>(size_t(triangles));
  for (int32_t t = 0; t < triangles; ++t)
    (*o.faces)[size_t(t)] = {3 * t, 3 * t + 1, 3 * t + 2};
  o.material = material;
  return o;
}

SceneMaterial NamedMaterial(const std::string &name, float additive, TextureId id) {
  SceneMaterial m;
  SetMaterialName(m, name);
  m.additive = additive;
  m.textureId = id;
  return m;
}

Scene SmallScene(int32_t objects) {
  Scene s;
  s.trackLength = 4;
  s.materials = {NamedMaterial("stone", 0, 7), NamedMaterial("glow", 0.5f, 8)};
  s.cameras = {FixedCamera(4)};
  for (int32_t i = 0; i < objects; ++i)
    s.objects.push_back(TriangleObject(2));
  s.trailer = 0x12345678;
  SyncSceneCounts(s);
  return s;
}

ScratchDir::ScratchDir() {
  path_ = vxtest::MakeTempFolder("vx-engine-").string();
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  // The folder must be left before it is deleted, as Windows does not remove a current directory.
  // The error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string &name, const std::vector<uint8_t> &bytes) const {
  std::FILE *f = std::fopen((path_ + "/" + name).c_str(), "wb");
  if (!f)
    throw std::runtime_error("cannot write " + name);
  if (!bytes.empty())
    std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void ResetEngineForTest(std::string *console) {
  InitEngineState();
  ColorOffset = {};
  TextureRotation = {};
  CameraEye = CameraTarget = ObjectOffset = {};
  LoadingActive = false;
  LoadProgress = 0;
  LoadingScene = Scene{};
  FramePresenter = nullptr;
  SetConsoleCapture(console);
  zfsIOResult();
}

// The header's uncompressed size is stated, whatever data holds, so a test can claim more or fewer
// bytes than there are. The data goes in as given: for a compressing method the caller passes
// bytes already compressed.
std::vector<uint8_t> OneMemberArchive(const std::string &name, uint16_t method,
                                      const std::vector<uint8_t> &data, uint32_t stated) {
  std::vector<uint8_t> zip;
  auto u16 = [&](uint32_t v) {
    zip.push_back(uint8_t(v));
    zip.push_back(uint8_t(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  u32(0x04034B50);
  u16(20); // version
  u16(0);  // flags
  u16(method);
  u32(0); // time and date
  u32(0); // crc, never checked
  u32(uint32_t(data.size()));
  u32(stated);
  u16(uint16_t(name.size()));
  u16(0);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), data.begin(), data.end());
  u32(0x02014B50); // the central directory ends the scan
  return zip;
}

bool MemoryLimitsWork() {
#if defined(_WIN32)
  return false; // no address-space limit to set, and no fork
#elif defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves a huge address range for its shadow memory, which does not go
  // together with an address-space limit.
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

#ifndef _WIN32
// Returns the body's result, 128 plus the signal number if a signal ended the child (134 for
// SIGABRT), or -1 if fork or waitpid fails. 125 and 126 mean the limit could not be set up. Only
// the low 8 bits of a result get through, so 256 reads as 0.
int RunUnderMemoryLimit(uint64_t headroom, const std::function<int()> &body) {
  // Output still buffered at the fork would be copied into the child and written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0)
    return -1;
  if (child == 0) {
    // The first field of statm is the address space in pages.
    unsigned long pages = 0;
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%lu", &pages) != 1)
      _exit(125);
    std::fclose(statm);
    // The limit also counts what is already mapped, so the headroom goes on top: 5000 pages of
    // 4096 bytes plus 1000000 give 21480000.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(headroom);
    const rlimit r{limit, limit};
    if (setrlimit(RLIMIT_AS, &r) != 0)
      _exit(126);
    // An exception must not take the child back into the test runner: like an exception the
    // program leaves uncaught, it ends the child with SIGABRT.
    const int result = [&]() noexcept { return body(); }();
    std::fflush(nullptr);
    // _exit skips the exit handlers and static destructors inherited from the test runner. It does
    // not flush stdio either, hence the flush before it.
    _exit(result);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child)
    return -1;
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#else
// Gives the same -1 as a failed fork, so callers ask MemoryLimitsWork first.
int RunUnderMemoryLimit(uint64_t, const std::function<int()> &) {
  return -1;
}
#endif
