// The mirror scene: a hall of columns around a spire, standing on a floor that reflects it.
// The part mirrors every object in z about its own origin and leaves position tracks alone,
// so every origin and track lies in z = 0 with the geometry above it. Object 1 is the floor
// (material 1), which the part turns additive so the reflection shows through it.
#include "content/geometry.h"
#include "content/scenes.h"

#include <cmath>

namespace {

Light HallLight() {
  Light l;
  l.direction = {-0.5f, -0.6f, 0.8f};
  l.ambient = 0.32f;
  l.diffuse = 0.85f;
  l.lightColour = {1.0f, 0.92f, 0.8f};
  l.skyColour = {0.3f, 0.4f, 0.6f};
  return l;
}

// Darker near the floor, as if the light reached it less.
float FloorShade(float z) {
  return 0.5f + 0.5f * Smooth(0, 140, z);
}

Mesh Spire() {
  Mesh m = MakeCylinder({0, 0, 0}, 110, 16, 36, 48, true);
  m.Append(MakeCylinder({0, 0, 0}, 84, 36, 60, 48, true));
  // a fluted star prism turning as it rises, narrowing to a point
  m.Append(MakeGrid(
      64, 48,
      [](float u, float v) {
        float a = u * 2 * kPi, z = 60 + v * 380;
        float r = (44 + 14 * std::cos(6 * a)) * (1 - 0.92f * v * v);
        float turn = v * 1.6f;
        return Vec3{r * std::cos(a + turn), r * std::sin(a + turn), z};
      },
      2, 4));
  // a ring hovering round the spire
  m.Append(MakeTorus({0, 0, 300}, 95, 7, 64, 10));
  return m;
}

Mesh Column(Vec3 at) {
  Mesh m = MakeBox(at + Vec3{-48, -48, 0}, at + Vec3{48, 48, 24}, 0.01f);
  m.Append(MakeGrid(
      24, 12,
      [&](float u, float v) {
        float a = u * 2 * kPi;
        float r = 30 + 3 * std::pow(std::fabs(std::cos(6 * a)), 0.5f);
        return at + Vec3{r * std::cos(a), r * std::sin(a), 24 + v * 400};
      },
      1, 4));
  m.Append(MakeBox(at + Vec3{-52, -52, 424}, at + Vec3{52, 52, 446}, 0.01f));
  return m;
}

} // namespace

Scene MakeMirrorScene() {
  Scene s;
  s.trackLength = kMirrorTrack;
  int metal = AddMaterial(s, "metal1");
  int floorMat = AddMaterial(s, "floor1", 0, 0, 1, 1);
  int marble = AddMaterial(s, "marble1");
  int orb = AddMaterial(s, "nebula1", 0.5f); // glowing, added in both passes
  Light light = HallLight();

  // 0: the spire.
  {
    Mesh m = Spire();
    BakeLight(m, light, [](Vec3 p, Vec3) {
      // brushed gold, paler at the foot
      return Lerp({1.2f, 1.1f, 0.85f}, {1.7f, 1.25f, 0.55f}, Smooth(60, 440, p.z)) *
             FloorShade(p.z);
    });
    AddObject(s, m, metal);
  }
  // 1: the floor, a wide disc in z = 0 fading into the dark.
  {
    Mesh m = MakeGrid(64, 24, [](float u, float v) {
      float a = u * 2 * kPi, r = 2600 * v * v;
      return Vec3{r * std::cos(a), r * std::sin(a), 0};
    });
    for (size_t i = 0; i < m.pos.size(); ++i) {
      Vec3 p = m.pos[i];
      m.uv[i] = {p.x / 320, p.y / 320};
      float r = std::sqrt(p.x * p.x + p.y * p.y);
      // dark like polished stone: the part adds (0.2, 0.2, 0.25) to every vertex colour and
      // draws the floor additively, so this cancels most of it and the tiles only just show
      // over the reflection beneath
      float fade = 1 - Smooth(400, 2500, r);
      m.col[i] = Vec3{-0.2f, -0.2f, -0.25f} + Vec3{0.45f, 0.5f, 0.6f} * (0.25f + 0.75f * fade);
    }
    AddObject(s, m, floorMat);
  }
  // 2..9: the columns, each standing at its own origin (so its reflection hangs below it).
  for (int i = 0; i < 8; ++i) {
    float a = 2 * kPi * i / 8 + kPi / 8;
    Vec3 at = {720 * std::cos(a), 720 * std::sin(a), 0};
    Mesh m = Column({0, 0, 0});
    BakeLight(m, light, [](Vec3 p, Vec3) { return Vec3{0.95f, 0.92f, 0.88f} * FloorShade(p.z); });
    AddObject(s, m, marble, MakeStillTrack(s.trackLength, at));
  }
  // 10, 11: two orbs circling the spire on the plane, hovering above their origins.
  for (int i = 0; i < 2; ++i) {
    Mesh m = MakeSphere({0, 0, 190.0f + 130 * i}, 52.0f - 10 * i, 24, 16);
    m.Recolor([i](Vec3, Vec3 n, int32_t) {
      // brighter towards the rim, like a glowing haze seen through
      return Hsv(0.08f + 0.5f * i, 0.4f, 1.0f) * (0.6f + 0.4f * (1 - std::fabs(n.z)));
    });
    float radius = 330.0f + 40 * i, speed = (i ? -0.045f : 0.06f), phase = 2.0f * i;
    AddObject(s, m, orb, MakeTrack(s.trackLength, [=](double t) {
                float a = phase + speed * static_cast<float>(t);
                return Vec3{radius * std::cos(a), radius * std::sin(a), 0};
              }));
  }
  // 12: steps around the spire's foot.
  {
    Mesh m = MakeCylinder({0, 0, 0}, 175, 0, 8, 64, true);
    m.Append(MakeCylinder({0, 0, 0}, 148, 8, 16, 64, true));
    BakeLight(m, light, Vec3{0.8f, 0.8f, 0.85f});
    AddObject(s, m, marble);
  }
  // 13: a ring resting on the column tops, closing the hall above.
  {
    Mesh m = MakeGrid(
        96, 4,
        [](float u, float v) {
          float a = u * 2 * kPi, b = v * 2 * kPi;
          // a flat, squarish band: wide across, low in height
          float c = std::cos(b), sn = std::sin(b);
          float sq =
              1.0f / std::pow(std::pow(std::fabs(c), 4.0f) + std::pow(std::fabs(sn), 4.0f), 0.25f);
          float r = 720 + 58 * c * sq;
          return Vec3{r * std::cos(a), r * std::sin(a), 470 + 24 * sn * sq};
        },
        8, 1);
    BakeLight(m, light, Vec3{0.95f, 0.92f, 0.88f});
    AddObject(s, m, marble);
  }

  AddCamera(
      s, 60,
      [](double t) {
        float k = static_cast<float>(t);
        float a = -2.2f + 0.035f * k;
        float r = 680 - 2.0f * k;
        return Vec3{r * std::cos(a), r * std::sin(a), 380 - 1.5f * k};
      },
      [](double t) {
        float k = static_cast<float>(t);
        return Vec3{0, 0, 140 - 0.5f * k};
      });
  FinishScene(s);
  return s;
}
