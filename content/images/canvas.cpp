/*
 * Supplies the pixel, random, noise and colour maths behind the generated pictures. Painters work
 * on float values, and ToBytes is the last step that squeezes them into bytes. Noise is built in
 * layers: Hash2 gives a fixed value per lattice point, TileNoise2 blends the four around a
 * position, and TileFbm sums octaves of that. Blur bounces a mask between two buffers through
 * BoxPass. Apart from the state inside each Rng, which every draw advances, results depend on the
 * arguments alone.
 */
#include "content/images/canvas.h"

#include <cmath>

namespace vximg {

// The shoulder's slope at 0.8 is 0.2 * 5 = 1, so it joins the straight part without a kink. An
// input of 1.0 becomes about 0.926, byte 236, and larger values approach 255 without passing it.
std::vector<uint8_t> ToBytes(const Canvas &c) {
  std::vector<uint8_t> out(c.px.size());
  for (size_t i = 0; i < c.px.size(); ++i) {
    float v = c.px[i];
    if (!(v > 0.0f))
      v = 0.0f; // also catches NaN
    // Above 0.8 roll off towards 1 instead of clipping hard.
    if (v > 0.8f)
      v = 0.8f + 0.2f * (1.0f - std::exp(-(v - 0.8f) * 5.0f));
    out[i] = static_cast<uint8_t>(std::lround(v * 255.0f));
  }
  return out;
}

namespace {

// Keeps a running sum, so the cost per pixel does not grow with the radius. src and dst must be
// different buffers, because the sum still subtracts source values behind the pixel just written.
void BoxPass(const std::vector<float> &src, std::vector<float> &dst, int w, int h, int radius,
             bool horizontal) {
  const int len = horizontal ? w : h;
  const int lines = horizontal ? h : w;
  const float inv = 1.0f / static_cast<float>(2 * radius + 1);
  for (int line = 0; line < lines; ++line) {
    auto idx = [&](int i) {
      if (i < 0)
        i = 0;
      if (i >= len)
        i = len - 1;
      return horizontal ? static_cast<size_t>(line) * w + i : static_cast<size_t>(i) * w + line;
    };
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
      sum += src[idx(i)];
    for (int i = 0; i < len; ++i) {
      dst[idx(i)] = sum * inv;
      // Slides the window by one: with radius 1 at i = 0 it adds sample 2 and drops sample -1,
      // which idx clamps to 0.
      sum += src[idx(i + radius + 1)] - src[idx(i - radius)];
    }
  }
}

} // namespace

Mask Blur(const Mask &m, int radius, int passes) {
  Mask out = m;
  if (radius <= 0)
    return out;
  std::vector<float> tmp(out.a.size());
  for (int p = 0; p < passes; ++p) {
    BoxPass(out.a, tmp, m.width, m.height, radius, true);
    BoxPass(tmp, out.a, m.width, m.height, radius, false);
  }
  return out;
}

uint32_t Rng::Next() {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

float Rng::Uniform() {
  // 24 bits fit a float exactly, so the largest result is 16777215/16777216, still below 1.
  return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f);
}

float Rng::Range(float lo, float hi) {
  return lo + (hi - lo) * Uniform();
}

int Rng::Below(int n) {
  return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint32_t>(n));
}

uint32_t HashString(const char *s) {
  uint32_t h = 2166136261u; // FNV-1a
  for (; *s; ++s) {
    h ^= static_cast<uint8_t>(*s);
    h *= 16777619u;
  }
  return h;
}

float Hash2(int x, int y, uint32_t seed) {
  uint32_t h =
      seed ^ (static_cast<uint32_t>(x) * 0x27d4eb2du) ^ (static_cast<uint32_t>(y) * 0x165667b1u);
  h ^= h >> 15;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

float TileNoise(float x, float y, int period, uint32_t seed) {
  return TileNoise2(x, y, period, period, seed);
}

float TileNoise2(float x, float y, int periodX, int periodY, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const float tx = x - fx, ty = y - fy;
  // The second % handles negatives: -1 with period 4 gives -1 + 4 = 3.
  auto wrap = [](int v, int period) { return ((v % period) + period) % period; };
  const int x0 = wrap(static_cast<int>(fx), periodX), y0 = wrap(static_cast<int>(fy), periodY);
  const int x1 = wrap(x0 + 1, periodX), y1 = wrap(y0 + 1, periodY);
  const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
  const float a = Hash2(x0, y0, seed), b = Hash2(x1, y0, seed);
  const float c = Hash2(x0, y1, seed), d = Hash2(x1, y1, seed);
  return (a + (b - a) * sx) * (1.0f - sy) + (c + (d - c) * sx) * sy;
}

float TileFbm(float x, float y, int period, int octaves, uint32_t seed) {
  float sum = 0.0f, amp = 0.5f, norm = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * TileNoise(x, y, period, seed + 977u * static_cast<uint32_t>(o));
    norm += amp;
    amp *= 0.5f;
    x *= 2.0f;
    y *= 2.0f;
    // Doubles along with x and y, so each octave still closes on the same tile. At least one
    // octave is needed, or norm stays 0.
    period *= 2;
  }
  return sum / norm;
}

Rgb Hsv(float h, float s, float v) {
  h = Fract(h) * 6.0f;
  // Fract can round up to 1 for a tiny negative hue; % 6 then brings sector 6 back to 0, red.
  const int i = static_cast<int>(h) % 6;
  const float f = h - std::floor(h);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
  case 0:
    return {v, t, p};
  case 1:
    return {q, v, p};
  case 2:
    return {p, v, t};
  case 3:
    return {p, q, v};
  case 4:
    return {t, p, v};
  default:
    return {v, p, q};
  }
}

Rgb Mix(Rgb a, Rgb b, float t) {
  return a * (1.0f - t) + b * t;
}

float Clamp01(float v) {
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float Smoothstep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

float Fract(float v) {
  return v - std::floor(v);
}

} // namespace vximg
