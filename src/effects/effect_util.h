// Small helpers shared by the parts of the show (not part of the effects' interface).
#pragma once

#include "engine/scene.h"

#include <cmath>
#include <cstdint>

namespace effects {

// (p - start) as a 32-bit real. The difference is formed in integers first: positions above
// 2^24 would lose their low bits as floats, the difference does not.
inline float Since(uint32_t p, uint32_t start) {
  return static_cast<float>(static_cast<int64_t>(p) - static_cast<int64_t>(start));
}

// x truncated towards zero, as an integer; clamped to a range no part time can leave, so a
// wild position can't make the conversion undefined.
inline int32_t Truncate(float x) {
  if (!(x > -1e9f))
    return x < 0 ? -1000000000 : 0; // also NaN
  if (x > 1e9f)
    return 1000000000;
  return static_cast<int32_t>(x);
}

// A non-negative remainder, so a negative time still picks a valid key.
inline int32_t Wrap(int32_t k, int32_t n) {
  return ((k % n) + n) % n;
}

inline SceneObject *ObjectAt(Scene &scene, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= scene.objects.size())
    return nullptr;
  return &scene.objects[index];
}

inline SceneMaterial *MaterialAt(Scene &scene, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= scene.materials.size())
    return nullptr;
  return &scene.materials[index];
}

// A flare: the bound texture on the quad from (left, 0, top) to (right, 0, bottom) in the plane
// y = 0, in the current colour.
void FlareQuad(float left, float right, float top, float bottom);

// Projection, model-view and texture matrices to the identity, in that order, leaving the
// texture matrix current: flat quads then take normalised device coordinates.
void ResetMatrices();

} // namespace effects
