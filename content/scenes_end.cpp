// The end scene: a control room with eight screens and a watching eye. The part pushes every
// vertex colour to white, so all light and shade live in the textures. Materials 3 to 10 are
// the screens whose textures the glitch swaps.
#include "content/geometry.h"
#include "content/scenes.h"

#include <cmath>

namespace {

constexpr float kW = 700, kBack = -500, kFront = 900, kH = 380;

// A quad from centre - halfU - halfV to centre + halfU + halfV; u runs along halfU (left to
// right as seen by the viewer it faces), v along halfV (upwards).
Mesh Panel(Vec3 centre, Vec3 halfU, Vec3 halfV, float uRepeat = 1, float vRepeat = 1) {
  Mesh m;
  int32_t a = m.Add(centre - halfU - halfV, 0, 0);
  int32_t b = m.Add(centre + halfU - halfV, uRepeat, 0);
  int32_t c = m.Add(centre + halfU + halfV, uRepeat, vRepeat);
  int32_t d = m.Add(centre - halfU + halfV, 0, vRepeat);
  m.Quad(a, b, c, d);
  return m;
}

} // namespace

Scene MakeEndScene() {
  Scene s;
  s.trackLength = kEndTrack;
  int floorMat = AddMaterial(s, "floor2");
  int metal = AddMaterial(s, "metal2");
  int panel = AddMaterial(s, "panel1");
  int screens[8];
  for (int i = 0; i < 8; ++i)
    screens[i] = AddMaterial(s, "screen" + std::to_string(i));
  int eye = AddMaterial(s, "glow3");

  float depth = kFront - kBack;
  // 0: floor, 1: ceiling, 2: walls.
  AddObject(s, Panel({0, (kFront + kBack) / 2, 0}, {kW, 0, 0}, {0, depth / 2, 0}, 6, 6), floorMat);
  AddObject(s, Panel({0, (kFront + kBack) / 2, kH}, {kW, 0, 0}, {0, -depth / 2, 0}, 5, 5), metal);
  {
    Mesh walls = Panel({0, kFront, kH / 2}, {-kW, 0, 0}, {0, 0, kH / 2}, 4, 1);
    walls.Append(Panel({0, kBack, kH / 2}, {kW, 0, 0}, {0, 0, kH / 2}, 4, 1));
    walls.Append(
        Panel({kW, (kFront + kBack) / 2, kH / 2}, {0, depth / 2, 0}, {0, 0, kH / 2}, 4, 1));
    walls.Append(
        Panel({-kW, (kFront + kBack) / 2, kH / 2}, {0, -depth / 2, 0}, {0, 0, kH / 2}, 4, 1));
    AddObject(s, walls, panel);
  }
  // 3..10: the screens on the far wall and the side walls, standing out of their bezels.
  Mesh bezels;
  for (int i = 0; i < 8; ++i) {
    Mesh m;
    if (i < 4) { // the big screens on the far wall, either side of the eye
      float x = (i < 2 ? -1 : 1) * (222.0f + 270.0f * (i % 2));
      m = Panel({x, kFront - 12, 215}, {120, 0, 0}, {0, 0, 95});
      bezels.Append(MakeBox({x - 134, kFront - 10, 106}, {x + 134, kFront, 324}, 0.004f));
    } else { // two on each side wall, facing the room
      float side = (i < 6) ? -1.0f : 1.0f;
      float y = 120.0f + 360.0f * (i % 2);
      m = Panel({side * (kW - 12), y, 200}, {0, -side * 150.0f, 0}, {0, 0, 100});
      float x0 = side < 0 ? -kW : kW - 10;
      bezels.Append(MakeBox({x0, y - 164, 86}, {x0 + 10, y + 164, 314}, 0.004f));
    }
    AddObject(s, m, screens[i]);
  }
  // 11: the eye on the far wall, 12: the console, 13: lamps and pillars.
  {
    Mesh m = MakeDisc({0, kFront - 3, 210}, {0, -1, 0}, 75, 48, {1, 1, 1}, {1, 1, 1});
    AddObject(s, m, eye);
  }
  {
    Mesh m = MakeBox({-320, 500, 0}, {320, 620, 90}, 0.004f);
    m.Append(MakeBox({-320, 560, 90}, {320, 640, 130}, 0.004f));
    m.Append(MakeBox({-60, 80, 0}, {60, 200, 70}, 0.004f));
    AddObject(s, m, panel);
  }
  {
    Mesh m;
    for (int i = 0; i < 4; ++i) {
      float x = (i % 2 ? 1 : -1) * (kW - 60), y = i < 2 ? kFront - 60 : kBack + 60;
      m.Append(MakeBox({x - 30, y - 30, 0}, {x + 30, y + 30, kH}, 0.004f));
    }
    for (int i = 0; i < 5; ++i)
      m.Append(MakeBox({-kW, kBack + 250.0f * i + 100, kH - 24}, {kW, kBack + 250.0f * i + 130, kH},
                       0.004f));
    m.Append(bezels);
    AddObject(s, m, metal);
  }

  AddCamera(
      s, 62,
      [](double t) {
        float k = static_cast<float>(t) / 62;
        return Vec3{-220 + 440 * Smooth(0, 1, k), -150 + 560 * k, 200 - 20 * k};
      },
      [](double t) {
        float k = static_cast<float>(t) / 62;
        return Vec3{350 * std::sin(k * 5.0f), kFront, 195 + 20 * std::sin(k * 9)};
      });
  FinishScene(s);
  return s;
}
