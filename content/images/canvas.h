// Small float canvas and noise helpers shared by the picture generators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vximg {

struct Rgb {
  float r, g, b;
};

inline Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator*(Rgb a, float k) {
  return {a.r * k, a.g * k, a.b * k};
}
inline Rgb operator*(Rgb a, Rgb b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b};
}

// Linear light values, 0 = black, 1 = full; clamped only when turned into bytes.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<float> px;

  Canvas(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h * 3, 0.0f) {}
  Rgb Get(int x, int y) const {
    const float *p = &px[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  void Set(int x, int y, Rgb c) {
    float *p = &px[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  void Add(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width || y >= height)
      return;
    float *p = &px[(static_cast<size_t>(y) * width + x) * 3];
    p[0] += c.r;
    p[1] += c.g;
    p[2] += c.b;
  }
};

// A one-channel coverage image (text masks, shapes), 0..1.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<float> a;

  Mask() = default;
  Mask(int w, int h) : width(w), height(h), a(static_cast<size_t>(w) * h, 0.0f) {}
  float Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
      return 0.0f;
    return a[static_cast<size_t>(y) * width + x];
  }
  float &At(int x, int y) { return a[static_cast<size_t>(y) * width + x]; }
};

// Bytes for the raw file: clamp to 0..1, soft shoulder above 0.8 so bright cores do not band.
std::vector<uint8_t> ToBytes(const Canvas &c);

// Separable box blur repeated `passes` times (three passes look Gaussian); edges clamp.
Mask Blur(const Mask &m, int radius, int passes);

// Fixed-seed generator (splitmix64): the same numbers on every run and every platform.
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed) {}
  uint32_t Next();
  float Uniform();                 // 0 <= u < 1
  float Range(float lo, float hi); // lo <= u < hi
  int Below(int n);                // 0 .. n-1
};

uint32_t HashString(const char *s);
float Hash2(int x, int y, uint32_t seed); // 0..1, a lattice value

// Value noise that repeats every `period` lattice cells, so textures tile; 0..1.
float TileNoise(float x, float y, int period, uint32_t seed);
// The same with separate periods across and down, for stretched patterns.
float TileNoise2(float x, float y, int periodX, int periodY, uint32_t seed);
// Sum of octaves of TileNoise; x and y in cells of the first octave; 0..1.
float TileFbm(float x, float y, int period, int octaves, uint32_t seed);

Rgb Hsv(float h, float s, float v); // h in turns (wraps), s and v 0..1
Rgb Mix(Rgb a, Rgb b, float t);
float Clamp01(float v);
float Smoothstep(float e0, float e1, float x);
float Fract(float v);

constexpr float kPi = 3.14159265358979f;

} // namespace vximg
