// The side pictures: eleven opaque, colourful 256x256 images that slide in during the show,
// each a different kind of procedural imagery, each with a thin frame.
#include <cmath>

#include "content/images/canvas.h"
#include "content/images/images.h"

using namespace vximg;

namespace {

// Computes a picture pixel by pixel from nothing but an index. MakePicture creates a canvas, has
// one painter fill it, lays the frame over the outer four pixels and converts the result to bytes,
// so the frame has to follow the painter. The painters share only the canvas and a few helpers for
// palettes, fractals and soft edges. Inside some painters the order also matters, because later
// layers cover or read back earlier ones. Many centres and divisors are written out for 256
// pixels, so changing this size alone would not scale the pictures.
constexpr int kSize = 256;

// Cosine palette: smooth, saturated colour cycles from a few numbers.
Rgb Palette(float t, Rgb a, Rgb b, Rgb c, Rgb d) {
  const float tau = 2.0f * kPi;
  return {a.r + b.r * std::cos(tau * (c.r * t + d.r)), a.g + b.g * std::cos(tau * (c.g * t + d.g)),
          a.b + b.b * std::cos(tau * (c.b * t + d.b))};
}

// A gradient through fixed colour stops, wrapping round: t in turns.
Rgb Stops(float t, const Rgb *stops, int count) {
  // With six stops, t = 0.25 becomes 1.5: halfway from stop 1 to stop 2. The remainder below keeps
  // the index in range should rounding lift the product to count itself.
  t = Fract(t) * count;
  const int i = static_cast<int>(t) % count;
  const float f = t - std::floor(t);
  return Mix(stops[i], stops[(i + 1) % count], f * f * (3.0f - 2.0f * f));
}

// The old-school plasma: sines of position and distance, through a sunset palette, with
// faint contour lines that give it depth.
void Plasma(Canvas &c) {
  const Rgb stops[6] = {{0.05f, 0.03f, 0.25f}, {0.45f, 0.1f, 0.6f}, {0.95f, 0.2f, 0.5f},
                        {1.0f, 0.6f, 0.15f},   {1.0f, 0.95f, 0.6f}, {0.2f, 0.6f, 0.85f}};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float u = x / 256.0f, v = y / 256.0f;
      float s = std::sin(u * 12.0f + std::sin(v * 5.0f) * 1.5f) + std::sin(v * 10.0f + u * 4.0f) +
                std::sin(std::hypot(u - 0.3f, v - 0.7f) * 28.0f) +
                std::sin(std::hypot(u - 0.85f, v - 0.25f) * 20.0f);
      // Four sines sum to between -4 and 4, so this brings s into -1 to 1. The palette position s
      // * 0.9 + 0.5 can then leave 0 to 1, which is fine because Stops wraps.
      s *= 0.25f;
      Rgb col = Stops(s * 0.9f + 0.5f, stops, 6);
      // The high power leaves only thin lines where the sine is near its peaks, at s = ±1/6, ±1/2
      // and ±5/6.
      const float contour = std::pow(std::fabs(std::sin(s * 3.0f * kPi)), 40.0f);
      col = col * (0.85f + 0.15f * std::sin(s * 9.0f)) + Rgb{1.0f, 1.0f, 1.0f} * (contour * 0.25f);
      c.Set(x, y, col);
    }
}

void Tunnel(Canvas &c) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = (x - 140.0f) / 128.0f, dy = (y - 110.0f) / 128.0f;
      // The small offset keeps the division below finite at the vanishing point, where the
      // distance is zero.
      const float r = std::sqrt(dx * dx + dy * dy) + 1e-4f;
      // Perspective: distance down the tunnel is the inverse of the radius, so r = 0.35 gives
      // depth 1 and r = 0.07 gives depth 5.
      const float depth = 0.35f / r;
      const float ang = std::atan2(dy, dx) / (2.0f * kPi) + 0.5f;
      // Sixteen sectors is an even number, so the checks still alternate across the seam where the
      // angle jumps from 1 back to 0. An odd number would put two equal checks side by side there.
      const int cu = static_cast<int>(std::floor(ang * 16.0f));
      const int cv = static_cast<int>(std::floor(depth * 6.0f));
      const bool check = ((cu + cv) & 1) != 0;
      const Rgb hue = Hsv(0.55f + depth * 0.12f + (check ? 0.0f : 0.3f), 0.75f, 1.0f);
      // Light rings along the walls and darkness at the far end.
      const float ring = std::pow(std::fabs(std::cos(depth * 6.0f * kPi)), 30.0f);
      // Full brightness from r of about 0.45 outwards. Nearer the centre the rings crowd below
      // pixel size, and the fade hides that.
      const float fade = Clamp01(r * 2.2f);
      Rgb col = hue * (check ? 0.85f : 0.45f) + Rgb{1.0f, 0.9f, 0.7f} * ring * 0.5f;
      c.Set(x, y, col * fade + Rgb{0.3f, 0.1f, 0.4f} * (1.0f - fade) * 0.2f);
    }
}

float EscapeTime(float zr, float zi, float cr, float ci, int maxIter) {
  int i = 0;
  for (; i < maxIter; ++i) {
    const float r2 = zr * zr, i2 = zi * zi;
    // Compares squares, so the limit is radius 16. That is far more than is needed to prove
    // escape, but the smooth count gets more accurate with a larger radius.
    if (r2 + i2 > 256.0f)
      break;
    // The imaginary part goes first because it needs the old zr; the real part then uses the
    // squares saved above.
    zi = 2.0f * zr * zi + ci;
    zr = r2 - i2 + cr;
  }
  if (i == maxIter)
    return -1.0f;
  // Smooth count so the bands blend.
  const float m = std::log(zr * zr + zi * zi) * 0.5f;
  return static_cast<float>(i) + 1.0f - std::log(m / std::log(2.0f)) / std::log(2.0f);
}

void Mandelbrot(Canvas &c) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Seahorse valley: spirals all over the square.
      const float cr = -0.74364f + (x - 128.0f) / 256.0f * 0.012f;
      // The square spans only 0.012 of the plane, about 0.00005 a pixel, which a float still
      // resolves at this magnitude.
      const float ci = 0.13182f + (y - 128.0f) / 256.0f * 0.012f;
      const float n = EscapeTime(0, 0, cr, ci, 700);
      if (n < 0) {
        c.Set(x, y, {0.02f, 0.0f, 0.06f});
        continue;
      }
      // The square root widens the bands as counts climb: the first colour cycle ends near n = 8,
      // while one starting at n = 100 lasts until about 165.
      c.Set(x, y,
            Palette(std::sqrt(n) * 0.35f, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
                    {1.0f, 1.0f, 1.0f}, {0.0f, 0.1f, 0.2f}));
    }
}

void Julia(Canvas &c) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Here the start point varies over -1.5 to 1.5 and c stays fixed, the reverse of Mandelbrot.
      const float zr = (x - 128.0f) / 256.0f * 3.0f, zi = (y - 128.0f) / 256.0f * 3.0f;
      const float n = EscapeTime(zr, zi, -0.8f, 0.156f, 300);
      if (n < 0) {
        c.Set(x, y, {1.0f, 0.85f, 0.35f});
        continue;
      }
      // Deep blue far from the set, through violet and cyan to white at its edge.
      const float t = Clamp01(std::sqrt(n / 90.0f));
      Rgb col = Mix(Rgb{0.03f, 0.03f, 0.18f}, Rgb{0.55f, 0.15f, 0.75f}, Smoothstep(0.0f, 0.45f, t));
      col = Mix(col, Rgb{0.2f, 0.85f, 1.0f}, Smoothstep(0.4f, 0.75f, t));
      col = Mix(col, Rgb{1.0f, 1.0f, 1.0f}, Smoothstep(0.75f, 1.0f, t));
      c.Set(x, y, col);
    }
}

// Sums six octaves of smoothed random heights, each twice as fine as the last and scaled by rough.
// Dividing by the summed weights keeps the result within the range of the hash values, whatever
// rough is.
float Ridge(float x, uint32_t seed, float rough) {
  // 1-D fractal line for mountain silhouettes.
  float s = 0, amp = 1, norm = 0;
  for (int o = 0; o < 6; ++o) {
    const float fx = std::floor(x);
    const float t = x - fx;
    const float a = Hash2(static_cast<int>(fx), 0, seed + o),
                b = Hash2(static_cast<int>(fx) + 1, 0, seed + o);
    const float st = t * t * (3 - 2 * t);
    s += amp * (a + (b - a) * st);
    norm += amp;
    amp *= rough;
    x *= 2.0f;
  }
  return s / norm;
}

void Landscape(Canvas &c) {
  // The lake value is the first row of water. The sky loop also paints below it, but the
  // reflection overwrites those rows at the end.
  const float sunX = 165, sunY = 62, lake = 196;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float v = y / lake;
      Rgb col = Mix(Rgb{0.12f, 0.1f, 0.42f}, Rgb{1.0f, 0.55f, 0.3f}, Smoothstep(0.0f, 0.9f, v));
      const float ds = std::hypot(x - sunX, y - sunY);
      col = col + Rgb{1.0f, 0.75f, 0.45f} * (std::exp(-ds / 28.0f) * 0.7f);
      if (ds < 16)
        col = Rgb{1.0f, 0.96f, 0.85f};
      // Thin clouds across the sky.
      const float cl = Smoothstep(0.55f, 0.8f, TileFbm(x / 48.0f, y / 12.0f, 16, 4, 0xC10u));
      col = Mix(col, Rgb{1.0f, 0.7f, 0.65f}, cl * 0.5f);
      c.Set(x, y, col);
    }
  // Ranges from far to near: pale in the haze far away, deep violet close by.
  const Rgb layers[5] = {{0.78f, 0.5f, 0.58f},
                         {0.6f, 0.34f, 0.52f},
                         {0.4f, 0.22f, 0.45f},
                         {0.24f, 0.13f, 0.33f},
                         {0.12f, 0.07f, 0.2f}};
  // Painted far to near, so each range covers the one behind it. Nearer ranges start lower (base
  // 120 up to 184), are less tall (64 down to 40) and have narrower features (70 down to 30
  // pixels).
  for (int l = 0; l < 5; ++l) {
    const float base = 120.0f + l * 16.0f;
    for (int x = 0; x < kSize; ++x) {
      const float hgt = Ridge(x / (70.0f - l * 10.0f) + l * 7.0f, 100u + l, 0.55f);
      const int top = static_cast<int>(base - hgt * (64.0f - l * 6.0f));
      for (int y = std::max(top, 0); y < lake; ++y) {
        // Darkens downwards from the crest, reaching 30 percent after 50 rows. It measures from
        // the unclamped top, so a peak cut off by the picture would keep its shading.
        const float shade = Clamp01((y - top) / 50.0f);
        c.Set(x, y, layers[l] * (1.0f - 0.3f * shade));
      }
    }
  }
  // A still lake mirrors everything above it, darker and rippled.
  for (int y = static_cast<int>(lake); y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float ripple = std::sin(y * 1.3f + std::sin(x * 0.08f) * 2.0f) * 1.5f;
      const int sx = std::min(std::max(x + static_cast<int>(ripple), 0), kSize - 1);
      // Row 196 mirrors row 195 and row 255 mirrors row 136. The sources all lie above the water,
      // so the canvas can be read while it is written, but the ranges must be finished first.
      const int sy = std::max(static_cast<int>(2 * lake - y - 1), 0);
      c.Set(x, y, c.Get(sx, sy) * 0.6f + Rgb{0.02f, 0.03f, 0.08f});
    }
}

// Coverage of a signed distance (negative inside) with a one-pixel soft edge.
float Cover(float d) {
  // Half a pixel inside gives 1, exactly on the edge 0.5, half a pixel outside 0.
  return Clamp01(0.5f - d);
}

// Blends over what is already there, so the order of calls decides which shape lies on top.
void Paint(Canvas &c, int x, int y, Rgb col, float a) {
  if (a > 0)
    c.Set(x, y, Mix(c.Get(x, y), col, a));
}

// A poster of plain shapes in primary colours on paper.
void Shapes(Canvas &c) {
  const Rgb paper{0.95f, 0.91f, 0.8f}, red{0.88f, 0.18f, 0.12f}, blue{0.12f, 0.27f, 0.7f};
  const Rgb yellow{0.98f, 0.78f, 0.12f}, black{0.08f, 0.08f, 0.1f};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Measures from pixel centres, which keeps the soft edges even on both sides of a shape.
      const float fx = x + 0.5f, fy = y + 0.5f;
      const float grain = 0.97f + 0.03f * Hash2(x, y, 77u);
      c.Set(x, y, paper * grain);
      // A blue quarter disc out of the lower left corner.
      Paint(c, x, y, blue, Cover(std::hypot(fx - 0, fy - 256) - 120));
      // The big red sun.
      Paint(c, x, y, red, Cover(std::hypot(fx - 150, fy - 100) - 62));
      // A yellow triangle pointing up, overlapping both.
      const float tri = std::max(std::max(fy - 214, (fx - 112) * 0.87f - (fy - 120) * 0.5f - 0),
                                 -(fx - 112) * 0.87f - (fy - 120) * 0.5f - 0);
      // The triangle is the largest of three half-plane distances, so a point is inside only if it
      // is inside all three. Its tip is at (112, 120) and its base on row 214, reaching about 54
      // pixels to each side.
      Paint(c, x, y, yellow, Cover(tri + 40 * 0.0f) * (fy > 120 ? 1.0f : Cover(120 - fy)));
      // Black bars and a thin rule.
      Paint(c, x, y, black, Cover(std::max(std::fabs(fx - 205) - 7, std::fabs(fy - 150) - 80)));
      // A box uses the same maximum, of the distances past its half width and half height: here
      // 220 by 3 pixels around (128, 232).
      Paint(c, x, y, black, Cover(std::max(std::fabs(fx - 128) - 110, std::fabs(fy - 232) - 1.5f)));
      Paint(c, x, y, black, Cover(std::max(std::fabs(fx - 60) - 40, std::fabs(fy - 40) - 10)));
      // A row of small circles.
      for (int k = 0; k < 3; ++k)
        Paint(c, x, y, k % 2 ? red : black, Cover(std::hypot(fx - (36 + k * 26), fy - 82) - 8));
      // A ring around the sun.
      Paint(c, x, y, black, Cover(std::fabs(std::hypot(fx - 150, fy - 100) - 76) - 1.2f));
    }
}

void Synthwave(Canvas &c) {
  const float horizon = 150.0f;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      Rgb col;
      if (y < horizon) {
        const float t = y / horizon;
        col = Mix(Rgb{0.05f, 0.02f, 0.2f}, Rgb{0.85f, 0.2f, 0.55f}, t * t);
        const float dx = x - 128.0f, dy = y - 110.0f;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Striped sun, the gaps widening towards its foot.
        if (d < 60.0f) {
          // From row 80 down, the gaps take a growing share of every nine rows: 0.45 at row 110,
          // and everything from row 147, so the sun is gone just above the horizon.
          const float gap = (y - 80.0f) / 30.0f;
          const bool stripe = y > 80 && Fract(y / 9.0f) < Clamp01(gap * 0.45f);
          if (!stripe)
            col = Mix(Rgb{1.0f, 0.9f, 0.3f}, Rgb{1.0f, 0.25f, 0.5f}, Clamp01((y - 50) / 60.0f));
        }
        col = col + Rgb{1.0f, 0.3f, 0.6f} * (std::exp(-std::fabs(y - horizon) / 8.0f) * 0.4f);
      } else {
        // Floor distance is the inverse of the rows below the horizon: 30 on row 150, about 0.28
        // on row 255. The added 1 prevents a division by zero on the first row.
        const float z = 30.0f / (y - horizon + 1.0f);
        const float u = (x - 128.0f) * z / 20.0f;
        // Both values approach 0.5 next to whole numbers, which is where the grid lines run.
        const float gu = std::fabs(Fract(u) - 0.5f), gv = std::fabs(Fract(z * 2.0f) - 0.5f);
        const float line = std::max(Smoothstep(0.44f, 0.5f, gu), Smoothstep(0.42f, 0.5f, gv));
        // The lines fade in from a tenth on row 150 to full strength at row 159, since the far
        // grid is too dense to draw cleanly.
        col = Mix(Rgb{0.06f, 0.0f, 0.12f}, Rgb{0.2f, 1.0f, 1.0f}, line * Clamp01(3.0f / z));
      }
      c.Set(x, y, col);
    }
}

void Metaballs(Canvas &c) {
  // Position and radius come from one random stream, so adding or reordering draws changes the
  // balls that follow.
  Rng rng(0xB411u);
  float bx[7], by[7], br[7];
  for (int i = 0; i < 7; ++i) {
    bx[i] = rng.Range(50, 206);
    by[i] = rng.Range(50, 206);
    br[i] = rng.Range(18, 40);
  }
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float f = 0;
      for (int i = 0; i < 7; ++i) {
        const float dx = x - bx[i], dy = y - by[i];
        // A lone ball reaches 1 at about its own radius, and the added 1 avoids dividing by zero
        // at its centre. Fields add up, so a point where two balls give 0.6 each is inside, and
        // close balls merge.
        f += br[i] * br[i] / (dx * dx + dy * dy + 1.0f);
      }
      Rgb col = Mix(Rgb{0.02f, 0.08f, 0.15f}, Rgb{0.1f, 0.25f, 0.35f}, y / 256.0f);
      if (f > 1.0f) {
        const float k = Clamp01((f - 1.0f) * 0.5f);
        col = Mix(Rgb{1.0f, 0.3f, 0.1f}, Rgb{1.0f, 0.95f, 0.4f}, k);
      } else {
        // Outside, f is at most 1, so the fourth power confines the glow to the neighbourhood of
        // the surface.
        col = col + Rgb{0.9f, 0.3f, 0.5f} * (std::pow(f, 4.0f) * 0.8f);
      }
      c.Set(x, y, col);
    }
}

void Kaleidoscope(Canvas &c) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = (x - 127.5f) / 128.0f, dy = (y - 127.5f) / 128.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      float a = std::atan2(dy, dx);
      const float seg = kPi / 6.0f;
      // Folds the full turn into a 30 degree wedge, mirrored at each border: 50 and 70 degrees
      // both become 20. Adding a full turn first keeps fmod from returning a negative remainder.
      a = std::fabs(std::fmod(a + 2.0f * kPi, 2.0f * seg) - seg);
      const float u = r * std::cos(a) * 4.0f, v = r * std::sin(a) * 4.0f;
      const float n = TileFbm(u + 3.0f, v + 5.0f, 64, 4, 0x6A1u);
      // Each band brightens over its first half, stays bright, then drops sharply where the next
      // begins.
      const float bands = Fract(n * 5.0f + r * 1.5f);
      Rgb col = Hsv(n * 1.6f + r * 0.4f, 0.85f, 0.35f + 0.65f * Smoothstep(0.0f, 0.5f, bands));
      col = col * (1.0f - 0.5f * Smoothstep(0.9f, 1.4f, r));
      c.Set(x, y, col);
    }
}

void Planet(Canvas &c) {
  Rng rng(0x91A7u);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Space full of coloured gas, so the picture never reads as a hole in the screen.
      const float n = TileFbm(x / 32.0f, y / 32.0f, 8, 5, 0x5E7u);
      const float m = TileFbm(x / 64.0f, y / 64.0f, 4, 3, 0x77u);
      const Rgb gas = Mix(Rgb{0.75f, 0.15f, 0.55f}, Rgb{0.15f, 0.35f, 0.9f}, m);
      c.Set(x, y, Rgb{0.03f, 0.02f, 0.08f} + gas * (Smoothstep(0.3f, 0.75f, n) * 0.9f));
    }
  // Stars go on before the planet, whose disc overwrites those behind it.
  for (int s = 0; s < 150; ++s) {
    const int x = rng.Below(kSize), y = rng.Below(kSize);
    const float b = rng.Range(0.4f, 1.0f);
    c.Add(x, y, Rgb{b, b, b});
  }
  const float cx = 110, cy = 140, rad = 85;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = (x - cx) / rad, dy = (y - cy) / rad;
      const float d2 = dx * dx + dy * dy;
      if (d2 < 1.0f) {
        // Height of the unit sphere's surface towards the viewer: 1 at the centre, 0 at the rim.
        // The test above keeps the root's argument positive.
        const float dz = std::sqrt(1.0f - d2);
        // Light from the upper right.
        const float lit = Clamp01(dx * 0.6f - dy * 0.5f + dz * 0.62f);
        const float n =
            TileFbm(dx / (dz + 0.6f) * 3.0f + 8, dy / (dz + 0.6f) * 3.0f + 8, 16, 5, 0x1A4Du);
        Rgb ground = n > 0.52f
                         ? Mix(Rgb{0.2f, 0.55f, 0.2f}, Rgb{0.7f, 0.6f, 0.4f}, (n - 0.52f) * 4.0f)
                         : Mix(Rgb{0.02f, 0.1f, 0.4f}, Rgb{0.1f, 0.35f, 0.7f}, n * 1.8f);
        ground = ground * (0.08f + lit);
        // Nearly nothing over most of the disc and strong at the rim, which gives a thin band of
        // air, brighter on the lit side.
        const float rim = std::pow(1.0f - dz, 3.0f);
        c.Set(x, y, ground + Rgb{0.4f, 0.7f, 1.0f} * (rim * (0.3f + lit)));
      } else {
        // Loses about 63 percent of its strength with every 1/18 of the radius, roughly 4.7
        // pixels.
        const float halo = std::exp(-(std::sqrt(d2) - 1.0f) * 18.0f);
        c.Add(x, y, Rgb{0.3f, 0.6f, 1.0f} * (halo * 0.6f));
      }
    }
}

void Voronoi(Canvas &c) {
  Rng rng(0xC311u);
  const int n = 40;
  float px[n], py[n];
  Rgb col[n];
  for (int i = 0; i < n; ++i) {
    px[i] = rng.Range(0, 256);
    py[i] = rng.Range(0, 256);
    col[i] = Hsv(rng.Uniform(), rng.Range(0.6f, 0.95f), rng.Range(0.6f, 1.0f));
  }
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float d1 = 1e9f, d2 = 1e9f;
      int best = 0;
      for (int i = 0; i < n; ++i) {
        const float dx = x - px[i], dy = y - py[i];
        const float d = dx * dx + dy * dy;
        if (d < d1) {
          // The old nearest point becomes second nearest, so it must be saved before d1 is
          // replaced.
          d2 = d1;
          d1 = d;
          best = i;
        } else if (d < d2) {
          d2 = d;
        }
      }
      // Zero on the border between two cells and growing inwards. The roots are needed because a
      // difference of squared distances would make the lead's width vary with the spacing of the
      // points.
      const float edge = std::sqrt(d2) - std::sqrt(d1);
      const float lead = Smoothstep(1.0f, 3.5f, edge);
      // Glass brightest at its middle, dark lead between the panes.
      const float glow = 0.65f + 0.35f * Clamp01(edge / 20.0f);
      c.Set(x, y, col[best] * (glow * lead) + Rgb{0.05f, 0.04f, 0.03f} * (1.0f - lead));
    }
}

void Frame(Canvas &c) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Distance to the nearest side: 0 and 3 are dark lines, 1 and 2 the light band between them.
      const int d = std::min(std::min(x, y), std::min(kSize - 1 - x, kSize - 1 - y));
      if (d == 0 || d == 3)
        c.Set(x, y, Rgb{0.05f, 0.05f, 0.07f});
      else if (d < 3)
        c.Set(x, y, Rgb{0.92f, 0.9f, 0.85f});
    }
}

} // namespace

std::vector<uint8_t> MakePicture(int index) {
  Canvas c(kSize, kSize);
  switch (index) {
  case 0:
    Plasma(c);
    break;
  case 1:
    Tunnel(c);
    break;
  case 2:
    Mandelbrot(c);
    break;
  case 3:
    Landscape(c);
    break;
  case 4:
    Shapes(c);
    break;
  case 5:
    Julia(c);
    break;
  case 6:
    Synthwave(c);
    break;
  case 7:
    Metaballs(c);
    break;
  case 8:
    Kaleidoscope(c);
    break;
  case 9:
    Planet(c);
    break;
  // Index 10 lands here, and so does any value outside 0 to 9, so a bad index still yields a full
  // picture.
  default:
    Voronoi(c);
    break;
  }
  Frame(c);
  return ToBytes(c);
}
