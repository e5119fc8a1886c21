// Scenes built in code for the engine's tests, and a scratch directory to put files in.
#pragma once

#include "content/scene_writer.h"
#include "engine/engine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A track of `count` points; point i is (i, 10 i, 100 i) plus `base`.
Track RampTrack(int32_t count, Vec3 base = {});

// One camera looking from (0, -100, 0) at the origin along the whole track, fov 60.
SceneCamera FixedCamera(int32_t trackLength);

// One object: `triangles` triangles over 3 × triangles vertices, vertex i at (i, 2 i, 3 i),
// texture coordinate (i / 8, i / 16), colour (0.1, 0.2, 0.3) scaled by (i + 1).
SceneObject TriangleObject(int32_t triangles, int32_t material = 0);

// Material "m<index>" with the given additive value, texture id 100 + index, scales 1.
SceneMaterial NamedMaterial(const std::string &name, float additive = 0, TextureId id = 0);

// trackLength 4, materials "stone" (opaque, texture 7) and "glow" (additive 0.5, texture 8),
// one camera, `objects` objects of two triangles using material 0; counts synced.
Scene SmallScene(int32_t objects = 1);

// A fresh temporary directory made current for the test's lifetime (restored afterwards), so
// files written there are found by the archive file system as disk files.
class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  void Write(const std::string &name, const std::vector<uint8_t> &bytes) const;
  const std::string &path() const { return path_; }

private:
  std::string path_;
  std::string previous_;
};

// Engine variables back to their start-up values, console captured into *console (may be
// null), loading display inactive.
void ResetEngineForTest(std::string *console = nullptr);

// A ZIP archive of one member whose local header states `stated` uncompressed bytes, with
// `data` (data.size() compressed bytes) behind it and a central directory signature after.
std::vector<uint8_t> OneMemberArchive(const std::string &name, uint16_t method,
                                      const std::vector<uint8_t> &data, uint32_t stated);

// False under AddressSanitizer, which reserves more address space than any limit leaves and
// ends the process when an allocation fails instead of reporting it.
bool MemoryLimitsWork();

// Runs `body` in a forked child whose address space may grow by `headroom` bytes beyond what
// it holds already. Returns body's result, or 128 + the signal that ended the child (an
// exception out of body ends it with SIGABRT).
int RunUnderMemoryLimit(uint64_t headroom, const std::function<int()> &body);

// engine_test only: while non-zero, every fstat of the test program fails with this errno,
// a platform failure that no real file shows on demand.
extern int FstatFailure;
