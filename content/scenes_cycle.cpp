// The colour-cycle sculpture: one mesh, seven colourings. Back faces are culled in that part,
// so every closed piece is wound counter-clockwise seen from outside. Object 10 is an outer
// shell that the part draws alone as a faint bluish glow.
#include "content/geometry.h"
#include "content/scenes.h"

#include <cmath>

namespace {

// The sculpture's pieces, built once per key; only the colours differ between keys.
struct Piece {
  Mesh mesh;
  int material;
  float hue; // offset of this piece in the palette
};

std::vector<Piece> Sculpture() {
  std::vector<Piece> pieces;
  // 0: the plinth.
  pieces.push_back({MakeCylinder({0, 0, 0}, 165, -110, -84, 64, true), 0, 0.5f});
  // 1: the twisted column, a rounded square in section turning as it rises.
  pieces.push_back({MakeGrid(48, 40,
                             [](float u, float v) {
                               float a = u * 2 * kPi;
                               float z = -84 + v * 250;
                               float twist = v * kPi * 1.5f;
                               float c = std::cos(a), sn = std::sin(a);
                               // superellipse radius for a soft square
                               float r = 34.0f / std::pow(std::pow(std::fabs(c), 4.0f) +
                                                              std::pow(std::fabs(sn), 4.0f),
                                                          0.25f);
                               r *= 1.0f - 0.35f * std::sin(v * kPi);
                               return Vec3{r * std::cos(a + twist), r * std::sin(a + twist), z};
                             }),
                    2, 0.0f});
  // Close the column: a cap on top, the bottom sits in the plinth.
  pieces.back().mesh.Append(MakeDisc({0, 0, 166}, {0, 0, 1}, 34, 48, {1, 1, 1}, {1, 1, 1}));
  // 2..9: eight leaning petals around the column.
  for (int i = 0; i < 8; ++i) {
    float a = 2 * kPi * i / 8 + kPi / 8;
    Vec3 out = {std::cos(a), std::sin(a), 0};
    Vec3 side = {-std::sin(a), std::cos(a), 0};
    Vec3 up = Normalize(Vec3{0, 0, 1} + out * 0.45f);
    Vec3 base = out * 95.0f + Vec3{0, 0, -70};
    float h = (i % 2) ? 150.0f : 190.0f;
    Mesh petal = MakeGrid(24, 20, [&](float u, float v) {
      float t = u * 2 * kPi, b = (v - 0.5f) * kPi;
      // an elongated drop: thin at the bottom, full above the middle
      float w = std::cos(b) * (0.55f + 0.45f * std::sin((v * 0.8f + 0.1f) * kPi));
      return base + up * (h * v) + out * (22.0f * w * std::cos(t)) +
             side * (34.0f * w * std::sin(t));
    });
    pieces.push_back({petal, (i % 2) ? 1 : 2, 0.12f * (i % 4)});
  }
  // 10: the outer shell, drawn only as a faint glow of the grid texture.
  pieces.push_back({MakeSphere({0, 0, 30}, 200, 40, 24), 0, 0.6f});
  // 11: a ring around the waist.
  pieces.push_back({MakeTorus({0, 0, 40}, 152, 9, 96, 12), 2, 0.3f});
  return pieces;
}

} // namespace

// Keys 0..6. Key 6 equals key 0, so the cycle, which jumps from the last key back to the
// first, flows on without a visible jump: the light circles once and the hues turn once.
Scene MakeCycleScene(int key) {
  Scene s;
  s.trackLength = kCycleTrack;
  AddMaterial(s, "cyc0", 0, 0, 3, 3); // 0 and 1 get the loading scene's texture
  AddMaterial(s, "cyc1", 0, 0, 2, 6);
  AddMaterial(s, "cyc2"); // texture 0: the colours alone

  int k = key % 6;
  float turn = static_cast<float>(k) / 6.0f;
  Light light;
  float la = 2 * kPi * turn + 0.6f;
  light.direction = {std::cos(la), std::sin(la), 0.8f};
  light.ambient = 0.18f;
  light.diffuse = 0.95f;
  light.lightColour = {1, 1, 1};
  light.skyColour = {0.15f, 0.15f, 0.2f};

  for (Piece &p : Sculpture()) {
    Mesh m = p.mesh;
    BakeLight(m, light, [&](Vec3 pos, Vec3) {
      float band = 0.8f + 0.2f * std::sin(2 * kPi * (pos.z / 90.0f - turn));
      float hue = turn + p.hue + pos.z / 900.0f;
      return Hsv(hue, 0.7f, 1.0f) * band;
    });
    // Built large, shown at half size: the part's flare (18 units, climbing y from -140 to
    // 100 at a height of 24 to 42) then sweeps from near the camera through the sculpture.
    m.Transform([](Vec3 q) { return q * 0.5f; });
    AddObject(s, m, p.material);
  }

  AddCamera(
      s, 55,
      [](double t) {
        float k2 = static_cast<float>(t);
        float a = -1.75f + 0.09f * k2;
        float r = 200 - 5 * k2;
        return Vec3{r * std::cos(a), r * std::sin(a), 88 - 5 * k2};
      },
      [](double t) {
        return Vec3{0, 0, 16 + static_cast<float>(t)};
      });
  FinishScene(s);
  return s;
}
