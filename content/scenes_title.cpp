// The title scene: the name in great extruded letters standing in a mountain valley at dusk,
// two lights circling them. Objects 22 to 29 are the ghosts: the driver gives 22..25 the
// track of object 21 and 26..29 the track of object 4 at load time, so their geometry sits
// about their own origin. Material 8 becomes additive and material 13 is stretched to twice
// its size at load time.
#include "content/geometry.h"
#include "content/scenes.h"

#include <cmath>

namespace {

constexpr float kLetterScale = 1.3f; // letters are drawn on a 100 x 160 grid
constexpr float kLetterPitch = 168;  // from one letter's left edge to the next
constexpr float kStroke = 24, kDepth = 46;

struct Stroke {
  float x0, y0, x1, y1;
};

// Strokes of each letter on the 100 x 160 grid; the O is built as a ring instead.
std::vector<Stroke> LetterStrokes(char c) {
  switch (c) {
  case 'V':
    return {{4, 160, 50, 4}, {96, 160, 50, 4}};
  case 'R':
    return {{12, 0, 12, 160}, {0, 148, 62, 148}, {0, 82, 62, 82}, {52, 82, 98, 0}};
  case 'L':
    return {{12, 0, 12, 160}, {0, 12, 96, 12}};
  case 'A':
    return {{4, 0, 50, 160}, {96, 0, 50, 160}, {26, 62, 74, 62}};
  case 'N':
    return {{12, 0, 12, 160}, {12, 156, 88, 4}, {88, 0, 88, 160}};
  case 'I':
    return {{50, 0, 50, 160}, {18, 12, 82, 12}, {18, 148, 82, 148}};
  case 'X':
    return {{4, 0, 96, 160}, {4, 160, 96, 0}};
  default:
    return {};
  }
}

// An elliptical ring on the letter grid, extruded: outer, inner and both faces.
Mesh Ring(float cx, float cy, float rx, float ry, float width, float angle0, float angle1,
          int steps) {
  Mesh m;
  auto at = [&](float a, float grow, float y) {
    return Vec3{cx + (rx + grow) * std::cos(a), y, cy + (ry + grow) * std::sin(a)};
  };
  const float h = width / 2, d = kDepth / 2;
  // four bands around the section: outer, back, inner, front
  struct Band {
    float g0, y0, g1, y1;
  };
  const Band bands[4] = {{h, -d, h, d}, {h, d, -h, d}, {-h, d, -h, -d}, {-h, -d, h, -d}};
  for (const Band &b : bands) {
    Mesh band = MakeGrid(
        steps, 1,
        [&](float u, float v) {
          float a = angle0 + (angle1 - angle0) * u;
          return at(a, b.g0 + (b.g1 - b.g0) * v, b.y0 + (b.y1 - b.y0) * v);
        },
        3, 1);
    m.Append(band);
  }
  return m;
}

Mesh Letter(char c) {
  Mesh m;
  for (const Stroke &s : LetterStrokes(c)) {
    Vec3 a = {s.x0, 0, s.y0}, b = {s.x1, 0, s.y1};
    // lengthen a little so strokes overlap at their joints
    Vec3 d = Normalize(b - a) * (kStroke * 0.35f);
    m.Append(MakeBeam(a - d, b + d, kStroke, kDepth, {0, 1, 0}));
  }
  if (c == 'O')
    m.Append(Ring(50, 80, 38, 68, kStroke, 0, 2 * kPi, 48));
  if (c == 'R') // the bowl of the R
    m.Append(Ring(62, 115, 30, 33, kStroke, -kPi / 2, kPi / 2, 16));
  m.Transform([](Vec3 p) { return Vec3{p.x * kLetterScale, p.y, p.z * kLetterScale}; });
  return m;
}

// Valley floor near the letters, mountains all around.
float Ground(float x, float y) {
  float r = std::sqrt(x * x + (y - 300) * (y - 300));
  float rise = Smooth(1300, 5200, r);
  float ridges = 0.55f + 0.45f * Fbm3(x / 1800, y / 1800, 0.3f, 41, 5);
  float crag = Fbm3(x / 500, y / 500, 2.1f, 43, 3);
  // a basin under the pool, so the ground's ripples stay below the water
  float pool = std::sqrt(x * x + (y + 560) * (y + 560));
  float basin = 70 * (1 - Smooth(380, 480, pool));
  return -6 - basin + rise * (2600 * ridges + 300 * crag) +
         30 * Fbm3(x / 300, y / 300, 5.0f, 47, 2);
}

// A light: a ball lit from within. Every texture coordinate is the centre of its glow
// texture, the bright core (the rest of that texture is dark halo, which wrapped round a
// sphere would make it a dark ball), and its colour is warm white; the part's grey lift
// pushes it past full brightness. The light stays solid, so the letters and the gate hide it
// where they stand in front of it.
Mesh LightBall(float radius, int nu, int nv) {
  Mesh m = MakeSphere({0, 0, 0}, radius, nu, nv);
  for (size_t i = 0; i < m.pos.size(); ++i) {
    m.uv[i] = {0.5f, 0.5f};
    m.col[i] = {1.0f, 0.85f, 0.55f};
  }
  return m;
}

// Paths of the two lights that the ghosts follow.
Vec3 LightA(double t) {
  float a = static_cast<float>(t) * 0.085f;
  return {1050 * std::cos(a), 380 + 620 * std::sin(a), 340 + 110 * std::sin(2.3f * a)};
}

Vec3 LightB(double t) {
  float a = -static_cast<float>(t) * 0.11f + 1.7f;
  return {820 * std::cos(a), 300 + 420 * std::sin(a), 230 + 80 * std::sin(1.7f * a + 1)};
}

} // namespace

Scene MakeTitleScene() {
  Scene s;
  s.trackLength = kTitleTrack;
  int rock = AddMaterial(s, "rock1", 0, 0, 1, 1);        // 0
  int sky = AddMaterial(s, "sky1");                      // 1
  int letter = AddMaterial(s, "letter1");                // 2
  int metal = AddMaterial(s, "metal3");                  // 3
  int glow = AddMaterial(s, "glow4");                    // 4: the first light
  int ghostRing = AddMaterial(s, "ring2");               // 5
  int ghostCloud = AddMaterial(s, "nebula3");            // 6
  int ice = AddMaterial(s, "ice1");                      // 7
  int beam = AddMaterial(s, "beam2", 0.5f);              // 8: additive
  int marble = AddMaterial(s, "marble2");                // 9
  int stars = AddMaterial(s, "stars1", 0.5f);            // 10
  int glow2 = AddMaterial(s, "glow12");                  // 11: the second light
  int water = AddMaterial(s, "water1", 0, 0, 4, 4);      // 12
  int nebula = AddMaterial(s, "nebula2", 0.5f, 0, 1, 1); // 13: stretched at load time
  int plate = AddMaterial(s, "panel2");                  // 14

  Light dusk;
  dusk.direction = {-0.8f, -0.25f, 0.5f}; // low sun from the left, over the viewer's shoulder
  dusk.lightColour = {1.0f, 0.6f, 0.35f};
  dusk.skyColour = {0.25f, 0.3f, 0.6f};
  dusk.ambient = 0.12f;
  dusk.diffuse = 0.95f;

  // 0: the landscape.
  {
    Mesh m = MakeGrid(96, 96, [](float u, float v) {
      float x = (u - 0.5f) * 17000, y = (v - 0.5f) * 17000 + 2500;
      return Vec3{x, y, Ground(x, y)};
    });
    for (size_t i = 0; i < m.pos.size(); ++i)
      m.uv[i] = {m.pos[i].x / 500, m.pos[i].y / 500};
    BakeLight(m, dusk, [](Vec3 p, Vec3 n) {
      float h = Smooth(200, 2600, p.z);
      float steep = 1 - Smooth(0.55f, 0.9f, n.z);
      Vec3 grass = {0.25f, 0.32f, 0.3f}, stone = {0.55f, 0.5f, 0.52f}, snow = {1, 1, 1.05f};
      Vec3 c = Lerp(grass, stone, std::max(h * 1.6f, steep));
      c = Lerp(c, snow, Smooth(1700, 2500, p.z) * (1 - steep * 0.8f));
      float r = std::sqrt(p.x * p.x + (p.y - 300) * (p.y - 300));
      return c * (0.55f + 0.45f * Smooth(400, 1600, r)); // the valley lies in shadow
    });
    AddObject(s, m, rock);
  }
  // 1: the sky dome, dusk glow at the horizon, deep blue above.
  {
    Mesh m = MakeGrid(
        48, 16,
        [](float u, float v) {
          float a = u * 2 * kPi, b = v * kPi / 2 * 1.02f - 0.03f;
          return Vec3{9800 * std::cos(a) * std::cos(b), 2500 + 9800 * std::sin(a) * std::cos(b),
                      -300 + 6500 * std::sin(b)};
        },
        3, 1);
    m.Recolor([](Vec3 p, Vec3, int32_t) {
      float h = Smooth(-300, 5000, p.z);
      float sunward =
          0.5f + 0.5f * Dot(Normalize(Vec3{p.x, p.y - 2500, 0}), Normalize({-0.6f, 0.7f, 0}));
      Vec3 horizon = Lerp({0.5f, 0.3f, 0.45f}, {1.0f, 0.55f, 0.3f}, sunward * sunward);
      return Lerp(horizon, {0.05f, 0.07f, 0.22f}, std::pow(h, 0.6f));
    });
    AddObject(s, m, sky);
  }
  // 2: a still pool in front of the letters.
  {
    Mesh m = MakeDisc({0, -560, 2}, {0, 0, 1}, 430, 48, {0.35f, 0.4f, 0.6f}, {0.12f, 0.12f, 0.2f});
    AddObject(s, m, water);
  }
  // 3: the plinth the letters stand on.
  {
    float half = kLetterPitch * 4 + 60;
    Mesh m = MakeBox({-half, -110, -40}, {half, 110, 0}, 0.004f);
    m.Append(MakeBox({-half + 30, -80, 0}, {half - 30, 80, 14}, 0.004f));
    BakeLight(m, dusk, Vec3{0.7f, 0.72f, 0.8f});
    AddObject(s, m, plate);
  }
  // 4: the first light, circling wide.
  AddObject(s, LightBall(34, 24, 16), glow, MakeTrack(s.trackLength, LightA));
  // 5..12: the letters.
  const char *name = "VORLANIX";
  for (int i = 0; i < 8; ++i) {
    Mesh m = Letter(name[i]);
    m.Translate({(i - 4) * kLetterPitch + (kLetterPitch - 100 * kLetterScale) / 2, 0, 14});
    BakeLight(m, dusk, [i](Vec3 p, Vec3) {
      float up = Smooth(0, 220, p.z);
      Vec3 base = Lerp({0.35f, 0.45f, 0.9f}, {0.95f, 0.95f, 1.0f}, up);
      return Lerp(base, Hsv(0.55f + 0.04f * i, 0.4f, 1.0f), 0.3f);
    });
    AddObject(s, m, letter);
  }
  // 13..18: six obelisks around the valley.
  for (int i = 0; i < 6; ++i) {
    float a = 0.35f + 0.49f * i; // behind the letters, seen past them
    Vec3 at = {1500 * std::cos(a), 300 + 1500 * std::sin(a), 0};
    at.z = Ground(at.x, at.y) - 10;
    Mesh m = MakeGrid(4, 1, [&](float u, float v) {
      float aa = u * 2 * kPi + kPi / 4;
      float r = 70 * (1 - 0.45f * v);
      return at + Vec3{r * std::cos(aa), r * std::sin(aa), v * (520 + 60 * (i % 3))};
    });
    Mesh tip = MakeGrid(4, 1, [&](float u, float v) {
      float aa = u * 2 * kPi + kPi / 4;
      float r = 70 * 0.55f * (1 - v);
      return at + Vec3{r * std::cos(aa), r * std::sin(aa), 520 + 60 * (i % 3) + v * 70};
    });
    m.Append(tip);
    BakeLight(m, dusk, [](Vec3 p, Vec3) {
      return Vec3{0.8f, 0.78f, 0.75f} * (0.6f + 0.4f * Smooth(0, 400, p.z));
    });
    AddObject(s, m, marble);
  }
  // 19: crystals breaking through the valley floor.
  {
    Mesh m;
    Rng rng(191);
    for (int i = 0; i < 14; ++i) {
      // behind and beside the letters, never between them and the camera
      float a = rng.Range(-0.35f, kPi + 0.35f), r = rng.Range(850, 1350);
      Vec3 at = {r * std::cos(a), 300 + r * std::sin(a), 0};
      at.z = Ground(at.x, at.y) - 20;
      float h = rng.Range(90, 260), w = rng.Range(20, 45);
      Vec3 lean = {rng.Range(-0.3f, 0.3f), rng.Range(-0.3f, 0.3f), 1};
      Mesh c = MakeGrid(6, 2, [&](float u, float v) {
        float aa = u * 2 * kPi;
        float rr = v < 0.5f ? w : w * (1 - (v - 0.5f) * 2);
        float z = v < 0.5f ? v * 2 * h : h + (v - 0.5f) * 2 * h * 0.3f;
        return at + Vec3{rr * std::cos(aa), rr * std::sin(aa), 0} + lean * z;
      });
      m.Append(c);
    }
    BakeLight(m, dusk, Vec3{0.6f, 0.85f, 1.0f});
    AddObject(s, m, ice);
  }
  // 20: a gate ring behind the letters.
  {
    Mesh m = MakeTorus({0, 0, 0}, 760, 30, 96, 12);
    m.Transform([](Vec3 p) { return Vec3{p.x, 420 + p.z, 250 + p.y * 0.9f}; });
    BakeLight(m, dusk, Vec3{0.9f, 0.85f, 0.8f});
    AddObject(s, m, metal);
  }
  // 21: the second light, smaller (it borrows object 4's colours at load time).
  AddObject(s, LightBall(24, 12, 8), glow2, MakeTrack(s.trackLength, LightB));
  // 22..25: ghosts of the second light, growing shells about their origin.
  for (int i = 0; i < 4; ++i) {
    Mesh m = MakeSphere({0, 0, 0}, 55.0f + 38 * i, 20, 12);
    m.Transform([i](Vec3 p) { return Vec3{p.x, p.y, p.z * (0.6f + 0.15f * i)}; });
    AddObject(s, m, ghostRing);
  }
  // 26..29: ghosts of the first light, rings at different angles.
  for (int i = 0; i < 4; ++i) {
    Mesh m = MakeTorus({0, 0, 0}, 80.0f + 30 * i, 14.0f + 4 * i, 40, 10);
    float tilt = 0.7f * i;
    m.Transform([tilt](Vec3 p) {
      float c = std::cos(tilt), sn = std::sin(tilt);
      return Vec3{p.x, p.y * c - p.z * sn, p.y * sn + p.z * c};
    });
    AddObject(s, m, ghostCloud);
  }
  // 30: shafts of light rising from the plinth (additive, drawn after the solid things).
  {
    Mesh m;
    for (int i = 0; i < 9; ++i) {
      float x = (i - 4) * kLetterPitch;
      Vec3 c = Hsv(0.58f + 0.03f * i, 0.5f, 0.45f);
      Mesh sheet = MakeGrid(1, 1, [&](float u, float v) {
        return Vec3{x + (u - 0.5f) * 40 * (1 + v), 60 - 30 * v, 14 + v * 900};
      });
      for (size_t k = 0; k < sheet.pos.size(); ++k)
        sheet.col[k] = c * (1 - sheet.uv[k].v);
      m.Append(sheet);
    }
    AddObject(s, m, beam);
  }
  // 31: a nebula across the sky.
  {
    Mesh m = MakeGrid(8, 4, [](float u, float v) {
      float a = -0.3f + u * 2.2f, b = 0.25f + v * 0.6f;
      return Vec3{8800 * std::cos(a) * std::cos(b), 2500 + 8800 * std::sin(a) * std::cos(b),
                  6000 * std::sin(b)};
    });
    for (size_t k = 0; k < m.pos.size(); ++k) {
      float edge = std::sin(m.uv[k].u * kPi) * std::sin(m.uv[k].v * kPi);
      m.col[k] = Vec3{0.7f, 0.5f, 0.9f} * edge;
    }
    AddObject(s, m, nebula);
  }
  // 32: stars on the upper sky.
  {
    Mesh m = MakeGrid(
        24, 6,
        [](float u, float v) {
          float a = u * 2 * kPi, b = 0.35f + v * 1.2f;
          return Vec3{9300 * std::cos(a) * std::cos(b), 2500 + 9300 * std::sin(a) * std::cos(b),
                      6200 * std::sin(b)};
        },
        8, 3);
    m.Recolor([](Vec3 p, Vec3, int32_t) { return Vec3{1, 1, 1} * Smooth(1500, 5000, p.z); });
    AddObject(s, m, stars);
  }
  // 33: halos on the obelisk tips.
  {
    Mesh m;
    for (int i = 0; i < 6; ++i) {
      Mesh top;
      top.pos = *s.objects[13 + i].vertices;
      Vec3 hi = top.Max();
      Vec3 c = {(top.Min().x + hi.x) / 2, (top.Min().y + hi.y) / 2, hi.z + 10};
      m.Append(MakeSheet(c, {90, 0, 0}, {0, 0, 90}, {1.0f, 0.7f, 0.4f}));
      m.Append(MakeSheet(c, {0, 90, 0}, {0, 0, 90}, {1.0f, 0.7f, 0.4f}));
    }
    AddObject(s, m, beam);
  }

  AddCamera(
      s, 58,
      [](double t) {
        // From the front, swinging to one side and the other, nearer and higher in the middle.
        float u = static_cast<float>((t - 11) / 160);
        float a = -kPi / 2 + 0.75f * std::sin(2 * kPi * u * 1.25f);
        float r = 2000 - 950 * std::sin(kPi * std::min(1.0f, std::max(0.0f, u)));
        float z = 220 + 420 * (0.5f - 0.5f * std::cos(2 * kPi * u * 1.5f));
        Vec3 eye = {r * std::cos(a), 200 + r * std::sin(a), z};
        // keep well above the ground, easing over rises instead of bumping into them
        float clear = Ground(eye.x, eye.y) + 160;
        eye.z = clear + 40 * std::log1p(std::exp((eye.z - clear) / 40));
        return eye;
      },
      [](double t) {
        float u = static_cast<float>((t - 11) / 160);
        return Vec3{260 * std::sin(2 * kPi * u * 2), 0, 150 + 60 * std::sin(2 * kPi * u)};
      });
  FinishScene(s);
  return s;
}
