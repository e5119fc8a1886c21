// Material textures, 256x256, picked by the material name's prefix. Additive styles (glow, ring,
// beam, nebula, stars, grid) are light on black; surface styles tile where they repeat.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/images/canvas.h"
#include "content/images/images.h"

using namespace vximg;

namespace {

// Several styles write 127.5, 255 and 256 out as literals, and the noise periods are chosen for
// this size, so changing it here alone breaks centring and tiling.
constexpr int kSize = 256;

struct Params {
  int variant;   // the digit suffix, 0 without one
  uint32_t seed; // from the whole name
  // May pass 1, as with 0.35 + 0.13 * 7 = 1.26; Hsv wraps it.
  float hue;     // a base hue in turns, moved by the variant
};

// Cellular noise on a grid of `cells` x `cells` that wraps: distances to the nearest two
// feature points (in cell units) and the nearest point's id.
struct Cell {
  // f1 <= f2, and the two are equal on the border between two cells. The styles therefore use f2 -
  // f1 as a distance-like value that is 0 on a crack and grows inside a cell.
  float f1, f2;
  uint32_t id;
};

// Looks at the cell holding the point and its eight neighbours. x and y are in cells, so the
// caller scales the texture to exactly `cells` units for the pattern to tile.
Cell TileVoronoi(float x, float y, int cells, uint32_t seed) {
  const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  Cell out{1e9f, 1e9f, 0};
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      const int gx = cx + i, gy = cy + j;
      const int wx = ((gx % cells) + cells) % cells, wy = ((gy % cells) + cells) % cells;
      // The hash takes the wrapped cell but the position keeps the unwrapped one. With 4 cells, gx
      // = -1 borrows the point of column 3 yet places it left of column 0, so distances stay right
      // across the seam.
      const float px = gx + Hash2(wx, wy, seed), py = gy + Hash2(wx, wy, seed ^ 0x9E37u);
      const float d = std::hypot(px - x, py - y);
      if (d < out.f1) {
        // The old nearest point becomes the second nearest, so this must happen before f1 is
        // overwritten.
        out.f2 = out.f1;
        out.f1 = d;
        out.id = static_cast<uint32_t>(wy * cells + wx);
      } else if (d < out.f2) {
        out.f2 = d;
      }
    }
  return out;
}

// Distance from the centre, 0 at the middle and 1 at the middle of an edge.
float Radius(int x, int y) {
  // 127.5 lies between the two middle pixels, which keeps the picture symmetric. A corner comes
  // out near 1.41, so a fade that ends at 1 leaves the corners black.
  const float dx = (x - 127.5f) / 128.0f, dy = (y - 127.5f) / 128.0f;
  return std::sqrt(dx * dx + dy * dy);
}

// Overwrites every pixel, so anything laid on top with Add or Set has to come after it. The canvas
// must be kSize on both sides, since Set does not check bounds.
template <typename F> void Fill(Canvas &c, F f) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      c.Set(x, y, f(x, y));
}

// Circular coordinates for noise that repeats with the texture: any function of these tiles.
const float kTau = 2.0f * kPi;

// A narrow white core, down to 1/e at a radius of about 0.18, sits on a wide tinted halo. The
// Smoothstep forces the halo to 0 at radius 1, so no square outline shows when the texture is
// added. The centre sums to well over 1 and relies on the roll-off in ToBytes.
void Glow(Canvas &c, const Params &p) {
  const Rgb tint = Hsv(p.hue, 0.55f, 1.0f);
  Fill(c, [&](int x, int y) {
    const float r = Radius(x, y);
    const float core = std::exp(-r * r * 30.0f);
    const float soft = std::exp(-r * 4.0f) * (1.0f - Smoothstep(0.7f, 1.0f, r));
    return Rgb{1, 1, 1} * core * 0.9f + tint * soft * 0.9f;
  });
}

void Ring(Canvas &c, const Params &p) {
  // Three to six rings: "ring2" gets 5, and variant 4 is back at 3.
  const int rings = 3 + p.variant % 4;
  Fill(c, [&](int x, int y) {
    const float r = Radius(x, y);
    Rgb col{0, 0, 0};
    for (int i = 0; i < rings; ++i) {
      // Spreads the rings evenly between 0.2 and 0.92. Three rings land at 0.32, 0.56 and 0.80;
      // even with six the outermost stays at 0.86, inside the dashed ring at 0.93.
      const float rr = 0.2f + 0.72f * (i + 0.5f) / rings;
      const float w = 0.012f + 0.01f * (i % 2);
      const float d = (r - rr) / w;
      // Each ring is drawn twice: a thin bright line here, then a fainter halo that needs four
      // widths to fall to 1/e.
      col = col + Hsv(p.hue + 0.08f * i, 0.6f, 1.0f) * (std::exp(-d * d) * 0.9f);
      col = col + Hsv(p.hue + 0.08f * i, 0.8f, 1.0f) * (std::exp(-std::fabs(d) * 0.25f) * 0.12f);
    }
    // Dashes on the outermost ring make rotation visible.
    const float ang = std::atan2(y - 127.5f, x - 127.5f);
    // Twelve dashes per turn. The factor must be a whole number, or the pattern would break where
    // atan2 jumps from pi to -pi.
    const float dash = Smoothstep(0.2f, 0.4f, std::sin(ang * 12.0f));
    const float d = (r - 0.93f) / 0.015f;
    col = col + Hsv(p.hue + 0.5f, 0.3f, 1.0f) * (std::exp(-d * d) * dash * 0.8f);
    return col * (1.0f - Smoothstep(0.95f, 1.0f, r));
  });
}

void Beam(Canvas &c, const Params &p) {
  // All beams draw from one stream, so an extra draw inside the loop changes every beam after it.
  Rng rng(p.seed);
  Fill(c, [](int, int) { return Rgb{0, 0, 0}; });
  for (int b = 0; b < 9; ++b) {
    const float y0 = rng.Range(16, 240), width = rng.Range(1.0f, 6.0f);
    const float bright = rng.Range(0.4f, 1.0f);
    const Rgb col = Hsv(p.hue + rng.Range(-0.08f, 0.08f), rng.Range(0.2f, 0.7f), 1.0f);
    const uint32_t s = rng.Next();
    for (int y = 0; y < kSize; ++y) {
      const float d = (y - y0) / width;
      const float prof = std::exp(-d * d) + 0.25f * std::exp(-std::fabs(d) * 0.4f);
      // Beyond about twelve widths even the slow tail is under 0.002, so the whole row can be
      // skipped.
      if (prof < 0.002f)
        continue;
      for (int x = 0; x < kSize; ++x) {
        // Brightness flickers along the beam and repeats across the texture width.
        const float along = 0.4f + 0.6f * TileNoise(x / 32.0f, 0.5f, 8, s);
        // Adds rather than sets, so crossing beams brighten each other; the sum may pass 1 until
        // ToBytes.
        c.Add(x, y, col * (prof * along * bright));
      }
    }
  }
  // Black top and bottom rows: the beams fade out instead of wrapping.
  for (int y = 0; y < kSize; ++y) {
    // Zero on rows 0 and 255, full strength from row 12 to row 243.
    const float fade = Smoothstep(0.0f, 12.0f, y) * Smoothstep(0.0f, 12.0f, 255.0f - y);
    for (int x = 0; x < kSize; ++x)
      c.Set(x, y, c.Get(x, y) * fade);
  }
}

void Nebula(Canvas &c, const Params &p) {
  // Hand-picked pairs: free hue arithmetic lands on muddy greens too often.
  const float pairs[5][2] = {
      {0.85f, 0.62f}, {0.5f, 0.75f}, {0.04f, 0.9f}, {0.6f, 0.47f}, {0.78f, 0.96f}};
  // The pair is chosen by digit alone and p.hue is not used, so adding a sixth pair also means
  // changing the 5 here.
  const float *pair = pairs[p.variant % 5];
  const Rgb a = Hsv(pair[0], 0.85f, 1.0f), b = Hsv(pair[1], 0.75f, 1.0f);
  Fill(c, [&](int x, int y) {
    // Domain warp: the cloud is sampled where another noise pushes it, giving wisps.
    const float wx = TileFbm(x / 64.0f, y / 64.0f, 4, 4, p.seed + 11);
    const float wy = TileFbm(x / 64.0f, y / 64.0f, 4, 4, p.seed + 12);
    // Noise tiles when its period equals the cells across the texture: 256 / 32 = 8 here, 256 / 64
    // = 4 for the warp. The warp shifts the lookup by up to three cells and repeats with the
    // texture itself, so the bent cloud still closes.
    const float n = TileFbm(x / 32.0f + wx * 3.0f, y / 32.0f + wy * 3.0f, 8, 5, p.seed);
    const float m = TileFbm(x / 64.0f + 3.0f, y / 64.0f, 4, 4, p.seed + 7);
    // Noise under 0.38 turns fully black, and the power thins what is left: n = 0.58 gives 0.5,
    // then about 0.29. The fifth power below limits white to the densest knots.
    const float dens = std::pow(Smoothstep(0.38f, 0.78f, n), 1.8f);
    return Mix(a, b, Smoothstep(0.3f, 0.7f, m)) * (dens * 1.1f) +
           Rgb{1, 1, 1} * std::pow(dens, 5.0f) * 0.6f;
  });
  Rng rng(p.seed ^ 0xABCDu);
  for (int s = 0; s < 60; ++s) {
    const int x = rng.Below(kSize), y = rng.Below(kSize);
    c.Add(x, y, Rgb{1, 1, 1} * rng.Range(0.3f, 0.9f));
  }
}

void Stars(Canvas &c, const Params &p) {
  Rng rng(p.seed);
  Fill(c, [](int, int) { return Rgb{0, 0, 0}; });
  for (int s = 0; s < 260; ++s) {
    const float sx = rng.Range(0, 256), sy = rng.Range(0, 256);
    // Cubing makes most stars faint: a draw of 0.5 gives 0.30, while one near 1 gives 1.35. The
    // 0.15 keeps the weakest visible.
    const float b = std::pow(rng.Uniform(), 3.0f) * 1.2f + 0.15f;
    const Rgb col = Hsv(p.hue + rng.Range(-0.1f, 0.1f), rng.Range(0.0f, 0.4f), 1.0f) * b;
    const float rad = 0.6f + b * 1.2f;
    // At three radii the falloff is e^-9, so the square cut-off does not show. rad stays below
    // about 2.22 and r is at most 7, so adding kSize once is enough to make the wrapped
    // coordinates non-negative.
    const int r = static_cast<int>(std::ceil(rad * 3));
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int x = static_cast<int>(sx) + dx, y = static_cast<int>(sy) + dy;
        // Measured from the pixel's centre to the star's fractional position, so stars do not all
        // snap to the pixel grid.
        const float ex = x + 0.5f - sx, ey = y + 0.5f - sy;
        const float k = std::exp(-(ex * ex + ey * ey) / (rad * rad));
        // Wrap so the field tiles.
        c.Add((x + kSize) % kSize, (y + kSize) % kSize, col * k);
      }
  }
}

void Grid(Canvas &c, const Params &p) {
  const Rgb col = Hsv(p.hue, 0.7f, 1.0f);
  // Odd digits get 4 wide cells per side, even ones 8. Both steps divide 256, which is what lets
  // the grid tile.
  const int step = p.variant % 2 ? 64 : 32;
  Fill(c, [&](int x, int y) {
    // Distance to the nearest line, which lies between two pixels. With step 32, x = 0 and x = 31
    // both give 0.5, so a line straddles the texture's edge and its halves meet when the texture
    // repeats.
    const float dx = std::fabs(static_cast<float>((x + step / 2) % step) - step / 2 + 0.5f);
    const float dy = std::fabs(static_cast<float>((y + step / 2) % step) - step / 2 + 0.5f);
    const float d = std::min(dx, dy);
    const float line = std::exp(-d * d * 0.8f) + 0.3f * std::exp(-d * 0.35f);
    // Uses both distances together, so this white glow appears just where two lines cross.
    const float cross = std::exp(-(dx * dx + dy * dy) * 0.05f);
    return col * (line * 0.9f) + Rgb{1, 1, 1} * (cross * 0.6f);
  });
}

void Metal(Canvas &c, const Params &p) {
  // Darkish steel: scenes that push vertex colours to white show it unmodulated, and text
  // is added on top of it there.
  const Rgb tint = Mix(Rgb{0.46f, 0.48f, 0.53f}, Hsv(p.hue, 0.3f, 0.55f), 0.3f);
  // In each TileNoise2 call the periods match the scale, such as 256 / 64 = 4 across and 256 rows
  // down, so the brushing tiles both ways.
  Fill(c, [&](int x, int y) {
    // Brushed: fine noise stretched along x.
    const float streak = TileNoise2(x / 64.0f, y * 1.0f, 4, 256, p.seed) * 0.5f +
                         TileNoise2(x / 16.0f, y * 0.5f, 16, 128, p.seed + 1) * 0.3f +
                         Hash2(x / 8, y, p.seed + 2) * 0.2f;
    // One soft highlight band across the sheet.
    const float sheen = 0.75f + 0.35f * std::pow(0.5f + 0.5f * std::cos(kTau * y / 256.0f), 3.0f);
    // The cosine peaks at row 0 and is lowest at row 128, so the highlight sits on the seam and
    // carries on into the next copy. The factor on the tint runs from about 0.49 to 1.16.
    return tint * ((0.65f + 0.4f * streak) * sheen);
  });
}

void Rock(Canvas &c, const Params &p) {
  const Rgb dark = Mix(Rgb{0.22f, 0.19f, 0.17f}, Hsv(p.hue, 0.35f, 0.3f), 0.3f);
  const Rgb pale{0.68f, 0.64f, 0.58f};
  // A height field first, then light from the upper left across its slopes.
  std::vector<float> h(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float n = TileFbm(x / 32.0f, y / 32.0f, 8, 6, p.seed);
      // Folds the noise around its middle: 0.5 becomes a crest of 1, while 0 and 1 fall to 0. That
      // gives ridges instead of round hills.
      const float r = 1.0f - std::fabs(TileFbm(x / 64.0f, y / 64.0f, 4, 5, p.seed + 3) * 2 - 1);
      // The height noise also pushes the cell lookup, so cracks wander instead of running straight
      // between feature points.
      const Cell cell = TileVoronoi(x / 64.0f + n * 0.5f, y / 64.0f + n * 0.5f, 4, p.seed + 5);
      const float crack = Smoothstep(0.0f, 0.12f, cell.f2 - cell.f1);
      // On a crack the height drops to 60 percent, and the slopes this creates are what the
      // shading below picks up.
      h[y * kSize + x] = (n * 0.6f + r * r * 0.4f) * (0.6f + 0.4f * crack);
    }
  // Wraps the neighbours, so pixels on the border are shaded from the opposite edge and no seam
  // appears. It covers coordinates down to -kSize.
  auto H = [&](int x, int y) { return h[((y + kSize) % kSize) * kSize + (x + kSize) % kSize]; };
  Fill(c, [&](int x, int y) {
    const float dx = H(x + 1, y) - H(x - 1, y), dy = H(x, y + 1) - H(x, y - 1);
    // Flat ground gets 0.65. A slope sum of about 0.072 takes the light down to 0 and one of about
    // -0.039 takes it up to 1, so the factor 9 sets how harsh the relief looks.
    const float light = Clamp01(0.65f - (dx + dy) * 9.0f);
    const float v = H(x, y);
    const Rgb base = Mix(dark, pale, Smoothstep(0.25f, 0.75f, v));
    return base * (0.35f + 0.9f * light) * (0.88f + 0.12f * Hash2(x, y, p.seed));
  });
}

void Marble(Canvas &c, const Params &p) {
  const Rgb base{0.93f, 0.91f, 0.87f};
  const Rgb vein = Mix(Rgb{0.3f, 0.32f, 0.34f}, Hsv(p.hue, 0.5f, 0.45f), 0.5f);
  const Rgb cloudTint = Mix(Rgb{0.8f, 0.82f, 0.8f}, Hsv(p.hue + 0.5f, 0.25f, 0.85f), 0.5f);
  Fill(c, [&](int x, int y) {
    // Slow turbulence bends two diagonal families of veins; whole waves fit the square.
    const float t = TileFbm(x / 64.0f, y / 64.0f, 4, 5, p.seed);
    const float u = TileFbm(x / 32.0f, y / 32.0f, 8, 4, p.seed + 5);
    // The factor 2.0 puts two full waves across the square and must stay whole. The noise terms
    // only shift the phase and repeat with the texture.
    const float s1 = std::sin(kTau * (x + y) / 256.0f * 2.0f + t * 4.5f + u * 1.2f);
    const float s2 = std::sin(kTau * (x - y) / 256.0f * 2.0f + u * 5.0f);
    // 1 - |sin| peaks at each zero crossing, and the high power thins that peak to a line: at |s1|
    // = 0.1 it is already down to 0.35. The second family uses 24, so its veins are finer, and the
    // 0.3 keeps them weak.
    const float v1 = std::pow(1.0f - std::fabs(s1), 10.0f);
    const float v2 = std::pow(1.0f - std::fabs(s2), 24.0f) * 0.3f;
    const float cloud = Smoothstep(0.35f, 0.75f, TileFbm(x / 64.0f, y / 64.0f, 4, 3, p.seed + 9));
    const Rgb stone = Mix(base, cloudTint, cloud * 0.5f);
    // The two families can add up to 1.05 where they cross; without the clamp Mix would overshoot
    // the vein colour.
    return Mix(stone, vein, Clamp01(v1 * 0.75f + v2));
  });
}

void Floor(Canvas &c, const Params &p) {
  const Rgb tile = Mix(Rgb{0.16f, 0.17f, 0.2f}, Hsv(p.hue, 0.5f, 0.25f), 0.4f);
  Fill(c, [&](int x, int y) {
    const int tx = x / 64, ty = y / 64;
    // Dividing by 63 makes both ends exact: the first pixel of a tile gives 0 and the last gives
    // 1.
    const float lx = (x % 64) / 63.0f, ly = (y % 64) / 63.0f;
    const float edge = std::min(std::min(lx, 1 - lx), std::min(ly, 1 - ly)) * 64.0f;
    // Reads the other way round from its name: 0 in the joint, 1 on the tile. The outermost pixel
    // gives 0, the next about 0.27, and from the third on it is 1.
    const float grout = Smoothstep(0.5f, 2.0f, edge);
    // Four tiles per side is an even number, so the light and dark pattern also alternates across
    // the seam.
    const float checker = ((tx + ty) & 1) ? 1.0f : 0.75f;
    const float n = TileFbm(x / 32.0f, y / 32.0f, 8, 4, p.seed);
    // A faint gloss streak across each tile reads as a polished surface.
    const float gloss = std::exp(-std::pow((lx - ly) * 4.0f, 2.0f)) * 0.25f;
    const Rgb lit = tile * (checker * (0.8f + 0.3f * n)) + Rgb{0.2f, 0.22f, 0.28f} * gloss;
    const float bevel = Smoothstep(2.0f, 4.0f, edge) * 0.6f + 0.4f;
    // The first term vanishes in the joints, and the second fills them with a dim tint of the base
    // hue.
    return lit * grout * bevel + Hsv(p.hue, 0.6f, 0.35f) * (1.0f - grout) * 0.6f;
  });
}

void Water(Canvas &c, const Params &p) {
  const Rgb deep = Mix(Rgb{0.02f, 0.15f, 0.3f}, Hsv(p.hue, 0.8f, 0.3f), 0.3f),
            shallow{0.1f, 0.5f, 0.6f};
  Fill(c, [&](int x, int y) {
    const float n = TileFbm(x / 32.0f, y / 32.0f, 8, 4, p.seed);
    // Adding n bends the cell borders into waves. n repeats with the texture and 8 cells of 32
    // pixels make up 256, so the bent pattern still tiles.
    const Cell cell = TileVoronoi(x / 32.0f + n * 0.8f, y / 32.0f + n * 0.8f, 8, p.seed + 1);
    // Caustics: bright wavy lines where the cells meet.
    const float caustic = std::pow(1.0f - Smoothstep(0.0f, 0.25f, cell.f2 - cell.f1), 2.0f);
    // The bright lines are added on top of the water colour, so they can pass 1 and are softened
    // in ToBytes.
    return Mix(deep, shallow, n) + Rgb{0.6f, 0.9f, 1.0f} * (caustic * 0.6f);
  });
}

void Lava(Canvas &c, const Params &p) {
  Fill(c, [&](int x, int y) {
    const float n = TileFbm(x / 32.0f, y / 32.0f, 8, 5, p.seed);
    // Six cells do not divide 256 evenly, which is fine here: the coordinate is scaled so that 256
    // pixels are exactly 6 cells.
    const Cell cell = TileVoronoi(x * 6.0f / 256.0f + n, y * 6.0f / 256.0f + n, 6, p.seed + 2);
    const float crack = 1.0f - Smoothstep(0.0f, 0.18f, cell.f2 - cell.f1);
    // Cracks alone reach 1.2 and clamp to 1. The noise term warms some plates as well: with n =
    // 0.9 and no crack, heat is 0.24, which mixes in about 7 percent of the hot colour.
    const float heat = Clamp01(crack * 1.2f + (n - 0.5f) * 0.6f);
    const Rgb crust = Rgb{0.12f, 0.07f, 0.06f} * (0.6f + 0.8f * n);
    // Squaring keeps yellow for the hottest spots and leaves the flanks of a crack red.
    const Rgb hot = Mix(Rgb{0.9f, 0.15f, 0.02f}, Rgb{1.0f, 0.85f, 0.3f}, heat * heat);
    return Mix(crust, hot * 1.3f, Smoothstep(0.15f, 0.7f, heat));
  });
}

void Ice(Canvas &c, const Params &p) {
  Fill(c, [&](int x, int y) {
    const float n = TileFbm(x / 32.0f, y / 32.0f, 8, 5, p.seed);
    // No noise is added to the lookup, unlike in Rock and Lava, so the cracks stay straight. p.hue
    // is not used either: names differ through the seed alone.
    const Cell cell = TileVoronoi(x * 5.0f / 256.0f, y * 5.0f / 256.0f, 5, p.seed + 4);
    const float crack = 1.0f - Smoothstep(0.0f, 0.05f, cell.f2 - cell.f1);
    const Rgb base = Mix(Rgb{0.55f, 0.75f, 0.9f}, Rgb{0.9f, 0.97f, 1.0f}, n);
    return Mix(base, Rgb{1, 1, 1}, crack * 0.8f) * (0.85f + 0.15f * Hash2(x, y, p.seed));
  });
}

void Wood(Canvas &c, const Params &p) {
  const Rgb light{0.75f, 0.5f, 0.28f}, dark{0.4f, 0.22f, 0.1f};
  Fill(c, [&](int x, int y) {
    const float n = TileFbm(x / 32.0f, y / 32.0f, 8, 4, p.seed);
    // Ten bands down the texture, bent by the noise. The 10 must stay whole for the bands to meet
    // at the top and bottom edges.
    const float rings = Fract(y / 256.0f * 10.0f + n * 1.5f);
    const float grain = TileNoise2(x / 4.0f, y * 1.0f, 64, 256, p.seed + 1) * 0.15f;
    // Rises slowly to 0.7 and falls fast from 0.8 to 1. It is 0 at both ends of a band, which
    // hides the jump that Fract makes from 1 back to 0.
    const float v = Smoothstep(0.0f, 0.7f, rings) * (1.0f - Smoothstep(0.8f, 1.0f, rings));
    return Mix(dark, light * (1.0f + 0.1f * std::sin(kTau * p.hue)), v) * (0.9f + grain);
  });
}

void Circuit(Canvas &c, const Params &p) {
  Rng rng(p.seed);
  const Rgb board = Mix(Rgb{0.02f, 0.18f, 0.1f}, Hsv(p.hue, 0.7f, 0.2f), 0.3f);
  Fill(c, [&](int x, int y) {
    return board * (0.8f + 0.2f * TileFbm(x / 32.0f, y / 32.0f, 8, 3, p.seed));
  });
  const Rgb copper{0.95f, 0.7f, 0.3f};
  // A trace runs at most 12 steps of 8 pixels and so leaves the square by about 100 pixels at
  // most. One added kSize is therefore enough before the %.
  auto plot = [&](int x, int y, Rgb col) { c.Set((x + kSize) % kSize, (y + kSize) % kSize, col); };
  // Traces walk on an 8-pixel grid, turning at right angles, ending in pads.
  for (int t = 0; t < 60; ++t) {
    int x = rng.Below(32) * 8, y = rng.Below(32) * 8;
    // 0 is right, 1 down, 2 left, 3 up; dir % 2 tells horizontal from vertical, and the trace is
    // thickened across its run.
    int dir = rng.Below(4);
    const int steps = 3 + rng.Below(10);
    for (int s = 0; s < steps; ++s) {
      for (int k = 0; k < 8; ++k) {
        for (int w = -1; w <= 0; ++w)
          plot(x + (dir % 2 == 0 ? 0 : w), y + (dir % 2 == 0 ? w : 0), copper * 0.8f);
        if (dir == 0)
          ++x;
        if (dir == 1)
          ++y;
        if (dir == 2)
          --x;
        if (dir == 3)
          --y;
      }
      // Turns about one time in three. Adding 1 or 3 modulo 4 is a quarter turn either way, so a
      // trace never doubles straight back on itself.
      if (rng.Below(3) == 0)
        dir = (dir + (rng.Below(2) ? 1 : 3)) % 4;
    }
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        // The pad is a copper disc; its centre pixel and the four beside it are dark, like a
        // drilled hole.
        if (d <= 3.2f)
          plot(x + dx, y + dy, d < 1.2f ? Rgb{0.05f, 0.05f, 0.05f} : copper);
      }
  }
  // Chips: dark blocks with legs.
  for (int k = 0; k < 4; ++k) {
    // Drawn after the traces, so chips cover them. The body always fits: x0 is at most 216 and w
    // at most 40, which ends at 256. Just the legs of a chip at the top can reach rows -3 to -1,
    // and plot wraps those.
    const int x0 = rng.Below(28) * 8, y0 = rng.Below(28) * 8, w = 24 + rng.Below(3) * 8,
              h = 16 + rng.Below(2) * 8;
    for (int y = y0 - 3; y < y0 + h + 3; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        const bool body = y >= y0 && y < y0 + h;
        if (body)
          plot(x, y, Rgb{0.08f, 0.08f, 0.09f} * (1.0f + 0.5f * (y == y0)));
        else if ((x - x0) % 4 < 2)
          plot(x, y, Rgb{0.8f, 0.8f, 0.82f});
      }
  }
}

void Letter(Canvas &c, const Params &p) {
  const Rgb top = Hsv(p.hue, 0.15f, 1.0f), bottom = Hsv(p.hue + 0.1f, 0.7f, 0.85f);
  Fill(c, [&](int x, int y) {
    const float v = y / 255.0f;
    // A slanted band along x + y / 2 = 160: it crosses the top row at x = 160 and the bottom row
    // near x = 32.
    const float sheen = std::exp(-std::pow((x + y * 0.5f - 160.0f) / 25.0f, 2.0f)) * 0.3f;
    const float n = TileFbm(x / 32.0f, y / 32.0f, 8, 3, p.seed) * 0.1f;
    return Mix(top, bottom, v) * (0.9f + n) + Rgb{1, 1, 1} * sheen;
  });
}

void Sky(Canvas &c, const Params &p) {
  // The sine and cosine keep the palette sky-like for whatever hue comes in: the top stays within
  // 0.57 to 0.67 and the horizon within 0.02 to 0.10.
  const Rgb zenith = Hsv(0.62f + 0.05f * std::sin(kTau * p.hue), 0.8f, 0.35f);
  const Rgb horizon = Hsv(0.06f + 0.04f * std::cos(kTau * p.hue), 0.6f, 1.0f);
  Fill(c, [&](int x, int y) {
    const float v = y / 255.0f;
    // The power holds the zenith colour longer: halfway down, the mix is only about a third
    // horizon.
    const Rgb base = Mix(zenith, horizon, std::pow(v, 1.6f));
    const float cloud = Smoothstep(0.5f, 0.8f, TileFbm(x / 32.0f, y / 32.0f, 8, 5, p.seed));
    // Scaled by v, so clouds are absent on the top row and strongest at the horizon.
    return Mix(base, Mix(Rgb{0.9f, 0.75f, 0.8f}, Rgb{1, 0.9f, 0.7f}, v), cloud * 0.6f * v);
  });
}

void TunnelWall(Canvas &c, const Params &p) {
  const Rgb steel = Mix(Rgb{0.42f, 0.44f, 0.5f}, Hsv(p.hue, 0.4f, 0.5f), 0.4f);
  const Rgb light = Hsv(p.hue + 0.5f, 0.55f, 1.0f);
  Fill(c, [&](int x, int y) {
    // The wall repeats every 64 pixels both ways: rows 0 to 13 are the rib, rows 14 to 63 the
    // plate.
    const int lx = x % 64, ly = y % 64;
    const float n = TileFbm(x / 32.0f, y / 32.0f, 8, 4, p.seed);
    Rgb col;
    if (ly < 14) {
      // A raised rib: rounded, with a highlight on its upper side.
      const float t = (ly + 0.5f) / 14.0f;
      col = steel * (0.35f + 0.75f * std::sin(kPi * t)) * (0.9f + 0.2f * n);
      col = col + Rgb{1, 1, 1} * (std::exp(-std::pow((t - 0.3f) / 0.08f, 2.0f)) * 0.25f);
    } else {
      // A recessed plate between ribs, in the rib's shadow near its top.
      const float shadow = Smoothstep(14.0f, 24.0f, static_cast<float>(ly));
      col = steel * (0.3f + 0.25f * n) * (0.45f + 0.55f * shadow);
      if (lx == 0 || lx == 63)
        col = col * 0.35f;
      // Bolts in the plate corners.
      const int bx = lx < 32 ? 6 : 57, by = ly < 40 ? 20 : 57;
      // Each quarter of the plate is tested against its own bolt alone, which is why the centre is
      // picked from lx and ly first.
      const float bd = std::hypot(lx - bx + 0.0f, ly - by + 0.0f);
      if (bd < 2.5f)
        col = steel * (0.9f - 0.15f * (lx - bx) - 0.15f * (ly - by));
      // Every other plate carries a lamp strip.
      if (((x / 64 + y / 64) & 1) == 0) {
        const float d = std::fabs(ly - 39.5f);
        // The strip starts 8 pixels in from either side, so it is still dark where the bolts sit
        // and does not light them.
        const float along = Smoothstep(8.0f, 12.0f, std::min(lx, 63 - lx) + 0.0f);
        col = col + light * (along * (std::exp(-d * d * 0.3f) * 1.1f + std::exp(-d * 0.3f) * 0.2f));
      }
    }
    return col;
  });
}

void PlasmaTex(Canvas &c, const Params &p) {
  const float ph = p.hue;
  Fill(c, [&](int x, int y) {
    const float u = kTau * x / 256.0f, v = kTau * y / 256.0f;
    // Whole-number frequencies keep it seamless.
    const float s = std::sin(u * 2 + ph * 6) + std::sin(v * 3 + u) +
                    std::sin((u + v) * 2 + ph * 3) +
                    std::sin(std::sin(u) * 3 + std::cos(v * 2) * 2);
    // s is a sum of four sines and stays within -4 to 4, so the hue swings by at most 0.6 either
    // way and the value stays between 0.3 and 1. p.hue shifts phases and colour but no frequency,
    // so each name still tiles.
    return Hsv(s * 0.15f + ph, 0.85f, 0.65f + 0.35f * std::sin(s * 2.0f));
  });
}

void Morph(Canvas &c, const Params &p) {
  Fill(c, [&](int x, int y) {
    const int cx = x / 32, cy = y / 32;
    const float lx = (x % 32) / 31.0f - 0.5f, ly = (y % 32) / 31.0f - 0.5f;
    // The hue steps once round the circle across the texture, so the wrap is an ordinary step.
    const float hue = p.hue + cx / 8.0f + cy / 16.0f;
    const bool odd = ((cx + cy) & 1) != 0;
    // Neighbouring cells take opposite hues and different brightness, so the checker stays clear
    // in colour and in grey.
    Rgb col = Hsv(hue + (odd ? 0.5f : 0.0f), 0.8f, odd ? 0.95f : 0.55f);
    const float r = std::sqrt(lx * lx + ly * ly);
    const float dot = 1.0f - Smoothstep(0.22f, 0.26f, r);
    col = Mix(col, Hsv(hue + 0.25f, 0.3f, 1.0f), dot * 0.8f);
    const float edge = std::max(std::fabs(lx), std::fabs(ly));
    col = col * (1.0f - 0.5f * Smoothstep(0.44f, 0.5f, edge));
    return col;
  });
}

// Declared early because kStyles names both functions and their bodies come after it.
void Panel(Canvas &c, const Params &p);
void Screen(Canvas &c, const Params &p);

struct Style {
  const char *prefix;
  void (*make)(Canvas &, const Params &);
  float hue;
};

// Searched from the top, and the first prefix that matches wins. No entry here begins with another
// one; if that changes, the longer prefix has to come first. A new style needs a line here to be
// reachable.
const Style kStyles[] = {
    {"glow", Glow, 0.58f},     {"ring", Ring, 0.55f},         {"beam", Beam, 0.6f},
    {"nebula", Nebula, 0.75f}, {"stars", Stars, 0.6f},        {"grid", Grid, 0.85f},
    {"panel", Panel, 0.55f},   {"screen", Screen, 0.35f},     {"metal", Metal, 0.6f},
    {"rock", Rock, 0.08f},     {"marble", Marble, 0.4f},      {"floor", Floor, 0.62f},
    {"water", Water, 0.55f},   {"lava", Lava, 0.05f},         {"ice", Ice, 0.55f},
    {"wood", Wood, 0.08f},     {"circuit", Circuit, 0.35f},   {"letter", Letter, 0.55f},
    {"sky", Sky, 0.6f},        {"tunnel", TunnelWall, 0.58f}, {"plasma", PlasmaTex, 0.0f},
    {"morph", Morph, 0.0f},
};

// Panels: bevelled plates with lit strips and indicator lights, for machine rooms.
void Panel(Canvas &c, const Params &p) {
  Rng rng(p.seed);
  const Rgb plate = Mix(Rgb{0.3f, 0.32f, 0.36f}, Hsv(p.hue, 0.3f, 0.4f), 0.3f);
  Fill(c, [&](int x, int y) {
    return plate * (0.8f + 0.25f * TileFbm(x / 32.0f, y / 32.0f, 8, 3, p.seed));
  });
  // Split the square into plates, each with a bevel.
  struct R {
    // x1 and y1 are one past the last pixel, so a neighbour's x0 equals this x1.
    int x0, y0, x1, y1;
  };
  R rects[16];
  int count = 1;
  rects[0] = {0, 0, 256, 256};
  // Splits a random plate across its longer side until there are nine. It cannot stall: with eight
  // or fewer plates the largest covers at least 8192 pixels, so one with a side of 48 or more is
  // always left to pick.
  while (count < 9) {
    const int i = rng.Below(count);
    R r = rects[i];
    const bool vert = (r.x1 - r.x0) > (r.y1 - r.y0);
    const int len = vert ? r.x1 - r.x0 : r.y1 - r.y0;
    if (len < 48)
      continue;
    // Cuts fall on multiples of 16 and leave at least 16 pixels on both sides. A length of 48
    // allows two places, 16 or 32 from the start.
    const int cut = (vert ? r.x0 : r.y0) + 16 + rng.Below(len / 16 - 1) * 16;
    if (cut <= (vert ? r.x0 : r.y0) + 8 || cut >= (vert ? r.x1 : r.y1) - 8)
      continue;
    R a = r, b = r;
    if (vert)
      a.x1 = b.x0 = cut;
    else
      a.y1 = b.y0 = cut;
    // One half replaces the old plate and the other goes to the end, so the plates keep covering
    // the square without gaps or overlaps.
    rects[i] = a;
    rects[count++] = b;
  }
  const Rgb lamp = Hsv(p.hue, 0.7f, 1.0f), warm{1.0f, 0.55f, 0.15f};
  for (int i = 0; i < count; ++i) {
    const R r = rects[i];
    const float shade = 0.75f + 0.4f * rng.Uniform();
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) {
        // Pixels to the nearest edge: 0 is the dark seam, 1 and 2 the bevel, which is bright on
        // the top and left and dark on the other sides.
        const int d = std::min(std::min(x - r.x0, y - r.y0), std::min(r.x1 - 1 - x, r.y1 - 1 - y));
        Rgb col = c.Get(x, y) * shade;
        if (d == 0)
          col = Rgb{0.05f, 0.05f, 0.06f};
        else if (d < 3)
          col = col * ((x - r.x0 < 3 || y - r.y0 < 3) ? 1.5f : 0.55f);
        c.Set(x, y, col);
      }
    // Chooses strip, lights or slots. A strip needs more than 30 pixels of width; a narrower plate
    // that drew 0 ends up with vent slots.
    const int kind = rng.Below(3);
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (kind == 0 && w > 30) {
      // A glowing strip along the plate.
      const int sy = r.y0 + h / 2;
      for (int y = sy - 6; y <= sy + 6; ++y)
        for (int x = r.x0 + 8; x < r.x1 - 8; ++x) {
          const float d = (y - sy) / 2.0f;
          c.Add(x, y, lamp * (std::exp(-d * d) * 1.1f + std::exp(-std::fabs(d)) * 0.2f));
        }
    } else if (kind == 1) {
      // Rows of indicator lights.
      for (int ly = r.y0 + 10; ly < r.y1 - 8; ly += 12)
        for (int lx = r.x0 + 10; lx < r.x1 - 8; lx += 12) {
          // One light in four is warm; of the rest two in three are lit and one is off, so overall
          // a quarter warm, half lit and a quarter grey.
          const Rgb col = rng.Below(4) == 0 ? warm : (rng.Below(3) ? lamp : Rgb{0.2f, 0.2f, 0.2f});
          for (int y = ly - 4; y <= ly + 4; ++y)
            for (int x = lx - 4; x <= lx + 4; ++x) {
              const float d2 = static_cast<float>((x - lx) * (x - lx) + (y - ly) * (y - ly));
              c.Add(x, y, col * (std::exp(-d2 * 0.35f) * 0.9f));
            }
        }
    } else {
      // Vent slots.
      for (int y = r.y0 + 8; y < r.y1 - 8; ++y)
        for (int x = r.x0 + 8; x < r.x1 - 8; ++x)
          if ((y - r.y0) % 6 < 2)
            c.Set(x, y, c.Get(x, y) * 0.3f);
    }
    // Rivets in the corners.
    const int corners[4][2] = {
        {r.x0 + 5, r.y0 + 5}, {r.x1 - 6, r.y0 + 5}, {r.x0 + 5, r.y1 - 6}, {r.x1 - 6, r.y1 - 6}};
    // Drawn last, over whatever fitting the plate has. Plates with a side of just 16 pixels get
    // none. The shade runs from 1.0 at the upper left of a rivet to 0.4 at the lower right,
    // matching the bevel.
    for (const auto &k : corners)
      for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
          if (x * x + y * y <= 4 && w > 16 && h > 16)
            c.Set(k[0] + x, k[1] + y, Rgb{0.7f, 0.72f, 0.75f} * (0.7f + 0.15f * (-x - y)));
  }
}

// Displays: ten different screens, one per digit, glowing through scan lines.
void Screen(Canvas &c, const Params &p) {
  Rng rng(p.seed);
  // The digit picks both the display and its phosphor hue, a tenth of a turn apart; p.hue is not
  // used. "screen" and "screen0" show the same kind with different seeds.
  const int kind = p.variant % 10;
  const Rgb phos = Hsv(0.12f + 0.1f * kind, 0.75f, 1.0f);
  Fill(c, [](int, int) { return Rgb{0.01f, 0.02f, 0.03f}; });
  // Adds a soft round spot. Overlapping spots build up brightness, and parts outside the canvas
  // are dropped by Add, so curves may run over the edge.
  auto dot = [&](float x, float y, Rgb col, float rad) {
    const int r = static_cast<int>(rad * 2.5f) + 1;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
        const float ex = px + 0.5f - x, ey = py + 0.5f - y;
        c.Add(px, py, col * std::exp(-(ex * ex + ey * ey) / (rad * rad)));
      }
  };
  switch (kind) {
  case 0: // oscilloscope
    // 1024 spots over 224 pixels of width, more than four per pixel, so steep parts of the curve
    // stay closed.
    for (int x = 0; x < 1024; ++x) {
      const float t = x / 1024.0f;
      dot(16 + t * 224, 128 + std::sin(t * 22.0f) * 60 * std::sin(t * 3.1f), phos, 1.6f);
    }
    break;
  case 1: // radar sweep with contacts
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const float dx = x - 128.0f, dy = y - 128.0f, r = std::sqrt(dx * dx + dy * dy);
        float a = std::atan2(dy, dx) / kTau + 0.5f;
        // The eighth power gives a bright edge with a fading tail: just before a = 0.1 it is near
        // 1, a tenth of a turn earlier 0.43, and it restarts from 0 past the edge.
        const float trail = std::pow(Fract(a - 0.1f), 8.0f);
        const float rings = std::exp(-std::pow(std::fmod(r, 28.0f) - 14.0f, 2.0f) * 0.05f) * 0.0f +
                            (std::fabs(std::fmod(r, 28.0f)) < 1.0f ? 0.25f : 0.0f);
        if (r < 110)
          c.Add(x, y, phos * (trail * 0.8f + rings));
      }
    for (int k = 0; k < 6; ++k)
      dot(rng.Range(60, 196), rng.Range(60, 196), Rgb{1, 1, 1}, 2.5f);
    break;
  case 2: // bar graph
    for (int b = 0; b < 12; ++b) {
      // Bars are 30 to 209 pixels high. Their colour depends on the row and not on the bar, so all
      // share one scale from green at the foot to nearly red at the top.
      const int h = 30 + rng.Below(180);
      for (int y = 236 - h; y < 236; ++y)
        for (int x = 20 + b * 19; x < 34 + b * 19; ++x)
          c.Add(x, y, Hsv(0.33f - 0.33f * (236 - y) / 220.0f, 0.8f, 0.9f));
    }
    break;
  case 3: // text listing
    for (int row = 0; row < 22; ++row) {
      int x = 16 + rng.Below(3) * 12;
      const int y = 14 + row * 11;
      while (x < 230) {
        // A word is 2 to 8 made-up letters. Each is a 4 by 7 block with about 65 percent of its
        // pixels lit, and the row and k in the seed make the letters differ.
        const int word = 2 + rng.Below(7);
        for (int k = 0; k < word && x < 236; ++k, x += 6)
          for (int yy = y; yy < y + 7; ++yy)
            for (int xx = x; xx < x + 4; ++xx)
              if (Hash2(xx, yy, static_cast<uint32_t>(row * 131 + k)) > 0.35f)
                c.Add(xx, yy, phos * 0.9f);
        x += 6;
        if (rng.Below(4) == 0)
          break;
      }
    }
    break;
  case 4: // function plot on a grid
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (x % 32 == 16 || y % 32 == 16)
          c.Add(x, y, phos * 0.18f);
    for (int x = 0; x < 1024; ++x) {
      const float t = x / 1024.0f;
      dot(t * 256, 200 - 160 * t * t + 20 * std::sin(t * 40), Rgb{1.0f, 0.4f, 0.3f}, 1.4f);
      dot(t * 256, 80 + 50 * std::cos(t * 9), phos, 1.4f);
    }
    break;
  case 5: // a red watching eye
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // 1 means 100 pixels from the centre: a tight yellow pupil, a red glow around it and a
        // grey rim at about 105 pixels.
        const float r = std::hypot(x - 128.0f, y - 128.0f) / 100.0f;
        Rgb col = Rgb{1.0f, 0.1f, 0.05f} * std::exp(-r * r * 6.0f) * 1.3f;
        col = col + Rgb{1.0f, 0.9f, 0.4f} * std::exp(-r * r * 120.0f);
        col =
            col + Rgb{0.5f, 0.5f, 0.55f} * (std::exp(-std::pow((r - 1.05f) * 30.0f, 2.0f)) * 0.6f);
        c.Add(x, y, col);
      }
    break;
  case 6: // spectrum analyser
    for (int b = 0; b < 32; ++b) {
      // Bands weaken to the right: the first can reach 208 pixels, the last at most 29. The 8
      // keeps at least two segments lit in each.
      const int h = static_cast<int>(200.0f * std::exp(-b / 14.0f) * rng.Range(0.5f, 1.0f)) + 8;
      for (int y = 236 - h; y < 236; y += 4)
        for (int yy = y; yy < y + 3; ++yy)
          for (int x = 12 + b * 7; x < 17 + b * 7; ++x)
            c.Add(x, yy, Hsv(0.6f - 0.6f * (236 - yy) / 230.0f, 0.85f, 1.0f));
    }
    break;
  case 7: // wireframe globe, the far side dimmer
    for (int k = 0; k < 720; ++k) {
      const float a = k / 720.0f * kTau;
      for (int l = 0; l < 7; ++l) {
        // Each l adds one parallel, from -67.5 to 67.5 degrees in steps of 22.5, and one meridian.
        // Depth is left out of the projection; its sign merely picks the brightness.
        const float lat = (l - 3) * kPi / 8.0f, lon = l * kPi / 7.0f + 0.3f;
        const float z1 = std::cos(lat) * std::sin(a);
        dot(128 + 100 * std::cos(lat) * std::cos(a), 128 - 100 * std::sin(lat),
            phos * (z1 > 0 ? 0.7f : 0.2f), 1.0f);
        const float x2 = std::cos(a) * std::cos(lon), z2 = std::cos(a) * std::sin(lon);
        dot(128 + 100 * x2, 128 - 100 * std::sin(a), phos * (z2 > 0 ? 0.7f : 0.2f), 1.0f);
      }
    }
    break;
  case 8: // heart monitor
    for (int x = 0; x < 1024; ++x) {
      const float t = Fract(x / 1024.0f * 3.0f);
      float v = 0;
      // The three pieces join up: 0 to 60, down to -38, back to 0. Changing one slope or time
      // bound means adjusting the next piece, or the line tears.
      if (t > 0.4f && t < 0.45f)
        v = (t - 0.4f) * 1200;
      else if (t >= 0.45f && t < 0.52f)
        v = 60 - (t - 0.45f) * 1400;
      else if (t >= 0.52f && t < 0.56f)
        v = -38 + (t - 0.52f) * 950;
      v += 8 * std::exp(-std::pow((t - 0.75f) * 20, 2.0f));
      // Rows count downwards, so subtracting v makes the beat point up.
      dot(x / 4.0f, 140 - v, phos, 1.5f);
    }
    break;
  default: // static with a dim test card
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const float n = Hash2(x, y, p.seed);
        const Rgb bar = Hsv(x / 256.0f * 0.85f, 0.7f, 0.5f);
        // Colour bars fill rows 0 to 159 and the noise covers the whole screen.
        c.Add(x, y, bar * (y < 160 ? 0.8f : 0.0f) + Rgb{1, 1, 1} * n * 0.35f);
      }
    break;
  }
  // Scan lines, a glass glow and a dark bezel that frames every display.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float scan = (y % 3 == 2) ? 0.55f : 1.0f;
      const float dx = (x - 127.5f) / 128.0f, dy = (y - 127.5f) / 128.0f;
      // The fourth power leaves the middle almost flat: the factor is about 0.5 at the middle of
      // an edge and close to 0 in a corner.
      const float vign = 1.0f - 0.5f * (dx * dx * dx * dx + dy * dy * dy * dy);
      // The faint glow is added after the dimming, so scan lines and corners keep a trace of the
      // phosphor colour.
      Rgb col = c.Get(x, y) * (scan * vign) + phos * 0.04f;
      // The outer 8 pixels are replaced, not blended, which also cuts off drawing that ran too
      // far. This pass must stay last.
      const int d = std::min(std::min(x, y), std::min(255 - x, 255 - y));
      if (d < 8)
        col = Rgb{0.12f, 0.12f, 0.14f} * (d < 2 ? 0.5f : 1.0f);
      c.Set(x, y, col);
    }
}

} // namespace

// Paints one texture per call: splits off the digits, looks for a style and falls back to plasma.
// "ring2" gives variant 2 and hue 0.55 + 0.26 = 0.81.
std::vector<uint8_t> MakeMaterialTexture(const std::string &name) {
  Canvas c(kSize, kSize);
  // Trailing digits pick the variant: "screen7" -> 7.
  size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
    --end;
  // At most four digits are read, so the number stays small however long the suffix is.
  const int variant = end < name.size() ? std::atoi(name.substr(end, 4).c_str()) : 0;
  // The digits are hashed too, so "rock1" and "rock2" differ in pattern as well as hue.
  Params p{variant, HashString(name.c_str()), 0.0f};
  for (const Style &s : kStyles) {
    // Only the start has to match, so text between prefix and digits is ignored except in the
    // seed. A name shorter than the prefix, or an empty one, does not match.
    if (name.compare(0, std::strlen(s.prefix), s.prefix) == 0) {
      p.hue = s.hue + 0.13f * variant;
      s.make(c, p);
      return ToBytes(c);
    }
  }
  // With no style there is no base hue, so one is drawn from the seed; the same name always gets
  // the same colours.
  p.hue = Hash2(0, 0, p.seed);
  PlasmaTex(c, p);
  return ToBytes(c);
}
