// The tunnel: a ribbed tube along a long winding path, mostly along +x, which the camera flies
// through. Every material gets the morph scene's first texture; the materials differ in how
// they repeat it. The flares float inside the tube along the camera's path.
#include "content/geometry.h"
#include "content/scenes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kStartX = -900, kEndX = 16600; // well past where the camera stops
constexpr float kRibSpacing = 320;

Vec3 PathAt(double x) {
  double y = 900 * std::sin(x / 2300) + 330 * std::sin(x / 870 + 1.0);
  double z = 480 * std::sin(x / 3100 + 0.5) + 140 * std::sin(x / 1150);
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

struct Frame {
  Vec3 centre, tangent, side, up;
};

Frame FrameAt(float x) {
  Frame f;
  f.centre = PathAt(x);
  f.tangent = Normalize(PathAt(x + 1.0) - PathAt(x - 1.0));
  f.side = Normalize(Cross(f.tangent, {0, 0, 1}));
  f.up = Cross(f.side, f.tangent);
  return f;
}

// The wall's radius: a wide chamber half-way, gentle swelling elsewhere.
float WallRadius(float x, float angle) {
  float chamber = Smooth(5600, 6200, x) * (1 - Smooth(7000, 7600, x));
  return 245 + 25 * std::sin(x / 520) + 170 * chamber + 8 * std::cos(5 * angle + x / 300);
}

// Hue drifts along the way: cold blue, violet, ember, then green-cyan towards the end.
Vec3 SectionColour(float x) {
  float k = (x - kStartX) / (kEndX - kStartX);
  float hue = 0.6f + 0.55f * k + 0.05f * std::sin(x / 700);
  return Hsv(hue, 0.55f, 1.0f);
}

Mesh Wall(float x0, float x1) {
  int along = std::max(2, static_cast<int>((x1 - x0) / 90));
  Mesh m = MakeGrid(28, along, [&](float u, float v) {
    float x = x0 + (x1 - x0) * v, a = u * 2 * kPi;
    Frame f = FrameAt(x);
    float r = WallRadius(x, a);
    return f.centre + (f.side * std::cos(a) + f.up * std::sin(a)) * r;
  });
  for (size_t i = 0; i < m.pos.size(); ++i) {
    float a = m.uv[i].u * 2 * kPi;
    float x = x0 + (x1 - x0) * m.uv[i].v;
    m.uv[i] = {m.uv[i].u, x / 400};
    float rib = std::fmod(x - kStartX, kRibSpacing) / kRibSpacing;
    float nearRib = std::min(rib, 1 - rib) * kRibSpacing;
    float occlusion = 0.6f + 0.4f * Smooth(0, 110, nearRib);
    float stripe = 0.75f + 0.45f * std::pow(0.5f + 0.5f * std::cos(3 * a + x / 260), 3.0f);
    float top = 0.85f + 0.25f * std::sin(a);
    // a lit strip along the floor
    float floorLight = std::exp(-std::pow((a - 1.5f * kPi) / 0.25f, 2.0f)) * 0.8f;
    Vec3 c = SectionColour(x) * (occlusion * stripe * top) + Vec3{1, 0.9f, 0.7f} * floorLight;
    m.col[i] = Clamp01(c);
  }
  return m;
}

Mesh Rib(float x) {
  Frame f = FrameAt(x);
  Mesh m = MakeGrid(
      24, 6,
      [&](float u, float v) {
        float a = u * 2 * kPi, b = v * 2 * kPi;
        float r = WallRadius(x, a) - 26 + 24 * std::cos(b);
        return f.centre + (f.side * std::cos(a) + f.up * std::sin(a)) * r +
               f.tangent * (22 * std::sin(b));
      },
      6, 1);
  Vec3 warm = Lerp(SectionColour(x), {1, 0.85f, 0.6f}, 0.5f);
  for (size_t i = 0; i < m.pos.size(); ++i) {
    float b = m.uv[i].v * 2 * kPi;
    float inner = 0.5f - 0.5f * std::cos(b); // the inner edge catches the light
    m.col[i] = Clamp01(warm * (0.35f + 0.75f * inner));
  }
  return m;
}

// Cones from the chamber wall towards the centre, stopping well short of the flight path.
Mesh Spikes(float x) {
  Frame f = FrameAt(x);
  Mesh m;
  int k = static_cast<int>(x / 160);
  for (int i = 0; i < 5; ++i) {
    float a = 2 * kPi * i / 5 + 0.6f * k;
    Vec3 dir = f.side * std::cos(a) + f.up * std::sin(a);
    Vec3 base = f.centre + dir * (WallRadius(x, a) + 10);
    Vec3 tip = f.centre + dir * 215.0f;
    Vec3 s1 = f.tangent, s2 = Cross(dir, f.tangent);
    Mesh cone = MakeGrid(
        8, 1,
        [&](float u, float v) {
          float b = u * 2 * kPi;
          return Lerp(base, tip, v) + (s1 * std::cos(b) + s2 * std::sin(b)) * (38 * (1 - v));
        },
        2, 3);
    for (size_t j = 0; j < cone.pos.size(); ++j)
      cone.col[j] = Lerp(SectionColour(x) * 0.5f, {1, 0.9f, 0.75f}, cone.uv[j].v / 3);
    m.Append(cone);
  }
  return m;
}

// A beam across the tube along a chord 150 units from its centre line.
Mesh Strut(float x) {
  Frame f = FrameAt(x);
  int k = static_cast<int>(x / 160);
  float a = 0.9f * k;
  Vec3 n = f.side * std::cos(a) + f.up * std::sin(a); // from the centre to the chord
  Vec3 along = Cross(n, f.tangent);
  Vec3 mid = f.centre + n * 150.0f;
  float half = std::sqrt(std::max(0.0f, 270.0f * 270 - 150.0f * 150));
  Mesh m = MakeBeam(mid - along * half, mid + along * half, 18, 18, f.tangent);
  Vec3 c = Lerp(SectionColour(x), {1, 1, 1}, 0.3f);
  for (size_t j = 0; j < m.pos.size(); ++j)
    m.col[j] = c * (0.6f + 0.4f * std::fabs(std::sin(m.uv[j].v * 3)));
  return m;
}

} // namespace

Vec3 TunnelCentre(double x) {
  return PathAt(x);
}

double TunnelCameraX(double time) {
  return -300 + 150 * time;
}

// objectCount: wall pieces with their ribs, and one last static piece of light strips (the
// flares are placed in the frame of the last object drawn, so it must not move).
Scene MakeTunnelScene(int objectCount) {
  Scene s;
  s.trackLength = kTunnelTrack;
  AddMaterial(s, "tunwall", 0, 0, 6, 1);
  AddMaterial(s, "tunwide", 0, 0, 10, 1.5f);
  AddMaterial(s, "tunrib", 0, 0, 3, 2);
  AddMaterial(s, "tunglow", 0.5f, 0, 8, 2);

  int pieces = objectCount - 1;
  float len = (kEndX - kStartX) / pieces;
  for (int i = 0; i < pieces; ++i) {
    float x0 = kStartX + len * i, x1 = x0 + len;
    Mesh m = Wall(x0, x1);
    float first = std::ceil((x0 - kStartX) / kRibSpacing) * kRibSpacing + kStartX;
    for (float x = first; x < x1; x += kRibSpacing)
      m.Append(Rib(x));
    // Features that change the flight: spikes reaching in from the chamber's walls, then a
    // stretch of struts across the tube, clear of the centre where the camera flies.
    for (float x = std::ceil(x0 / 160) * 160; x < x1; x += 160) {
      if (x > 6000 && x < 7300)
        m.Append(Spikes(x));
      if (x > 9300 && x < 11200 && static_cast<int>(x / 160) % 2 == 0)
        m.Append(Strut(x));
    }
    int material = (x0 > 5400 && x1 < 7800) ? 1 : (i % 5 == 4 ? 2 : 0);
    AddObject(s, m, material);
  }
  // Light strips along the ceiling, added on top.
  Mesh strips;
  for (int k = 0; k < 2; ++k) {
    float a0 = kPi / 2 + (k ? 0.35f : -0.35f);
    Mesh strip = MakeGrid(
        1, 240,
        [&](float u, float v) {
          float x = kStartX + (kEndX - kStartX) * v;
          Frame f = FrameAt(x);
          float a = a0 + (u - 0.5f) * 0.08f;
          float r = WallRadius(x, a) - 4;
          return f.centre + (f.side * std::cos(a) + f.up * std::sin(a)) * r;
        },
        1, 40);
    for (size_t i = 0; i < strip.pos.size(); ++i)
      strip.col[i] = SectionColour(strip.pos[i].x) * 0.6f;
    strips.Append(strip);
  }
  AddObject(s, strips, 3);

  AddCamera(
      s, 70,
      [](double t) {
        double x = TunnelCameraX(t);
        Frame f = FrameAt(static_cast<float>(x));
        // a slow corkscrew around the centre line
        float a = static_cast<float>(t) * 0.09f;
        return f.centre + (f.side * std::cos(a) + f.up * std::sin(a)) * 35.0f;
      },
      [](double t) { return PathAt(TunnelCameraX(t) + 420); });
  FinishScene(s);
  return s;
}

std::vector<Vec3> MakeTunnelFlares() {
  std::vector<Vec3> flares;
  for (int i = 0; i < 51; ++i) {
    double t = 2.5 + i * (84.0 / 50);
    Frame f = FrameAt(static_cast<float>(TunnelCameraX(t)));
    float a = 2.4f * i;
    flares.push_back(f.centre + f.side * (55 * std::cos(a)) + f.up * (40 * std::sin(a)));
  }
  return flares;
}
