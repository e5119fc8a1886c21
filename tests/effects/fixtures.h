// Small generated scenes and a reader that turns the recorded GL calls into a list of draws.
#pragma once

#include "engine/scene.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Points per track: enough for every part time (up to about 171) without clamping.
inline constexpr int32_t kFixtureTrackLength = 3 * 200 + 1;

// A scene whose object i is one triangle with vertices (marker + i, 0|1, 0|0|1), black vertex
// colours and material 0. Camera 0 looks from (time, -100, 0) at (time, 0, 0): its track is a
// straight line whose x equals the time, so the recorded gluLookAt shows the time of a draw.
Scene MakeScene(int marker, int objects, int materials, int32_t trackLength = kFixtureTrackLength);

// A track of n points, all (x, y, z).
Track ConstantTrack(int32_t n, float x, float y, float z);

// Sets every vertex colour of every object.
void PaintScene(Scene &scene, float red, float green, float blue);

// The GL switches a batch was drawn with.
struct Switches {
  bool blend = false, depthTest = false, depthWrites = true, cullFace = false;
  double blendSrc = 1, blendDst = 0; // GL_ONE, GL_ZERO
};

// One drawn primitive batch, read back from the recorder.
struct Draw {
  std::string kind; // "scene" (DrawScene), "single" (single-object renderers), "wire", "quad"
  int marker = 0;   // x of the first vertex: identifies scene and object of the fixtures
  std::array<double, 4> colour{}; // of the first vertex
  double time = 0;                // x of the eye of the last gluLookAt before it
  Switches state;                 // at its glBegin (replayed from the recorded calls)
};

// The batches recorded since the last GlRecorderClear, one entry per object (consecutive
// batches of the same kind and marker are merged).
std::vector<Draw> RecordedDraws();
// "scene 103", "single 122", ... for quick comparisons.
std::vector<std::string> DrawNames(const std::vector<Draw> &draws);

// Advances a copy of the generator from `state` through `count` Random(n) calls with the given
// n, returning the values; the program's generator is left alone.
std::vector<int32_t> ReplayRandom(uint32_t state, const std::vector<int32_t> &ns);

// Puts every scene of DemoAssets (and LoadingScene) into a shape that passes CheckDemoAssets,
// with the title scene set up for the ghost part, 51 flares and a full logo image.
void MakeValidDemoAssets();
