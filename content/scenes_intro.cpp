// The loading scene, the intro scene and the wire landscape behind the logo. All three are
// seen as light added on black, so their shapes are glows, sheets and lines.
#include "content/geometry.h"
#include "content/scenes.h"

#include <cmath>

const char *const kLoadingSharedMaterial = "grid1";

namespace {

float Ease(float x) {
  return Smooth(0, 1, x);
}

// A panel that flies from `from` to `to` between the times t0 and t1 and then rests.
std::function<Vec3(double)> FlyIn(Vec3 from, Vec3 to, float t0, float t1) {
  return [=](double t) {
    float k = Ease(static_cast<float>((t - t0) / (t1 - t0)));
    // A slight arc on the way in, so the pieces swoop instead of sliding.
    Vec3 p = Lerp(from, to, k);
    p.z += std::sin(k * kPi) * 180.0f;
    return p;
  };
}

} // namespace

// Drawn additively with every colour pushed to white while the loading runs from time 0 to
// 65: glowing grid panels and rings fly in and assemble around the camera's target.
Scene MakeLoadingScene() {
  Scene s;
  s.trackLength = kLoadingTrack;
  AddMaterial(s, kLoadingSharedMaterial); // reused by the intro and the colour-cycle scene
  int ring = AddMaterial(s, "ring1");
  int glow = AddMaterial(s, "glow1");
  int beam = AddMaterial(s, "beam1");
  Rng rng(11);

  // The core: a glow facing the camera's side, there from the start.
  AddObject(s, MakeSheet({0, 0, 20}, {260, 0, 0}, {0, 0, 260}, {1, 1, 1}), glow);
  AddObject(s, MakeSheet({0, 0, 20}, {0, 260, 0}, {0, 0, 260}, {1, 1, 1}), glow);

  // Twelve grid panels on a ring, each arriving at its own time.
  for (int i = 0; i < 12; ++i) {
    float a = 2 * kPi * i / 12;
    Vec3 outward = {std::cos(a), std::sin(a), 0};
    Vec3 tangent = {-std::sin(a), std::cos(a), 0};
    Mesh panel = MakeSheet({0, 0, 0}, tangent * 80.0f, {0, 0, 60}, {1, 1, 1});
    Vec3 home = outward * 280.0f + Vec3{0, 0, (i % 2 ? 70.0f : -50.0f)};
    Vec3 from = Normalize(Vec3{rng.Range(-1, 1), rng.Range(-1, 1), rng.Range(-0.5f, 1)}) *
                rng.Range(1400, 2200);
    float t0 = 2.0f + 3.6f * i, t1 = t0 + 12.0f;
    AddObject(s, panel, 0, MakeTrack(s.trackLength, FlyIn(from, home, t0, t1)));
  }
  // Three rings drop in around the core, one after another.
  const float radii[3] = {330, 190, 110};
  for (int i = 0; i < 3; ++i) {
    Mesh disc = MakeDisc({0, 0, 0}, {0, 0, 1}, radii[i], 48, {1, 1, 1}, {1, 1, 1});
    float t0 = 12.0f + 14.0f * i;
    AddObject(s, disc, ring,
              MakeTrack(s.trackLength,
                        FlyIn({0, 0, (i % 2 ? -1.0f : 1.0f) * 1600}, {0, 0, 0}, t0, t0 + 14)));
  }
  // Light beams rise last.
  for (int i = 0; i < 4; ++i) {
    float a = kPi / 4 + kPi / 2 * i;
    Vec3 d = {std::cos(a), std::sin(a), 0};
    Mesh b = MakeSheet({0, 0, 0}, Vec3{-d.y, d.x, 0} * 18.0f, {0, 0, 300}, {1, 1, 1});
    AddObject(s, b, beam,
              MakeTrack(s.trackLength, FlyIn(d * 300.0f + Vec3{0, 0, -1500}, d * 300.0f,
                                             44.0f + 3 * i, 56.0f + 3 * i)));
  }
  AddCamera(
      s, 60,
      [](double t) {
        float k = Ease(static_cast<float>(t / 65));
        float a = 0.9f + 0.05f * static_cast<float>(t);
        float r = 900 - 380 * k;
        return Vec3{r * std::cos(a), r * std::sin(a), 330 - 200 * k};
      },
      [](double t) {
        return Vec3{0, 0, 30 - 30 * Ease(static_cast<float>(t / 65))};
      });
  FinishScene(s);
  return s;
}

// The intro: layered discs of light, beams and stars, added without depth test. Objects 0
// and 1 carry the loading texture and turn it; 1 and 2 vanish in the second half; 5 is never
// shown. The first 43 units pass in under ten seconds, the rest slowly.
Scene MakeIntroScene() {
  Scene s;
  s.trackLength = kIntroTrack;
  int tex = AddMaterial(s, "d1tex");    // gets the loading scene's texture
  int plain = AddMaterial(s, "d1glow"); // texture 0: the vertex colours alone
  Rng rng(21);

  // 0: the great disc, blue fading to black at the rim.
  {
    Mesh m = MakeDisc({0, 0, 0}, {0, 0, 1}, 900, 64, {0.35f, 0.45f, 1.0f}, {0, 0, 0});
    for (TexCoord &uv : m.uv)
      uv = {uv.u * 3, uv.v * 3};
    AddObject(s, m, tex);
  }
  // 1: a warmer disc above it, tilted.
  {
    Mesh m = MakeDisc({0, 0, 140}, {0.25f, -0.2f, 1}, 620, 64, {1.0f, 0.45f, 0.7f}, {0, 0, 0});
    for (TexCoord &uv : m.uv)
      uv = {uv.u * 2, uv.v * 2};
    AddObject(s, m, tex);
  }
  // 2: radial beams from the core.
  {
    Mesh m;
    for (int i = 0; i < 28; ++i) {
      float a = 2 * kPi * i / 28 + rng.Range(-0.05f, 0.05f);
      float len = rng.Range(500, 1100);
      Vec3 d = {std::cos(a), std::sin(a), rng.Range(-0.25f, 0.35f)};
      Vec3 side = Normalize(Cross(d, {0, 0, 1})) * rng.Range(6, 16);
      Vec3 c = Hsv(0.55f + rng.Range(-0.08f, 0.12f), 0.6f, 1.0f);
      int32_t a0 = m.Add(side * -1.0f, 0, 0, c), a1 = m.Add(side, 1, 0, c);
      int32_t b1 = m.Add(d * len + side * 0.3f, 1, 1, {0, 0, 0});
      int32_t b0 = m.Add(d * len - side * 0.3f, 0, 1, {0, 0, 0});
      m.Quad(a0, a1, b1, b0);
    }
    AddObject(s, m, plain);
  }
  // 3: stars all around.
  {
    Mesh m;
    for (int i = 0; i < 420; ++i) {
      Vec3 d = Normalize(Vec3{rng.Range(-1, 1), rng.Range(-1, 1), rng.Range(-1, 1)});
      Vec3 p = d * rng.Range(2500, 5000);
      Vec3 a = Normalize(Cross(d, {0.3f, 0.2f, 1})) * rng.Range(4, 12);
      Vec3 b = Cross(d, a);
      float br = rng.Range(0.3f, 1.0f);
      Vec3 c = Lerp({0.6f, 0.7f, 1.0f}, {1.0f, 0.9f, 0.7f}, rng.Unit()) * br;
      m.Append(MakeSheet(p, a, b, c));
    }
    AddObject(s, m, plain);
  }
  // 4: the core, three crossed glows.
  {
    Mesh m = MakeDisc({0, 0, 60}, {0, 0, 1}, 220, 32, {0.5f, 0.55f, 0.7f}, {0, 0, 0});
    m.Append(MakeDisc({0, 0, 60}, {1, 0, 0}, 150, 32, {0.3f, 0.35f, 0.6f}, {0, 0, 0}));
    m.Append(MakeDisc({0, 0, 60}, {0, 1, 0}, 150, 32, {0.3f, 0.35f, 0.6f}, {0, 0, 0}));
    AddObject(s, m, plain);
  }
  // 5: never shown.
  {
    Mesh m;
    m.Add({0, 0, 0}, 0, 0, {0, 0, 0});
    m.Add({1, 0, 0}, 1, 0, {0, 0, 0});
    m.Add({0, 1, 0}, 0, 1, {0, 0, 0});
    m.Tri(0, 1, 2);
    AddObject(s, m, plain);
  }
  // 6: thin rings of light around the core.
  {
    Mesh m;
    for (int r = 0; r < 5; ++r) {
      float radius = 260.0f + 120.0f * r, width = 10.0f + 4.0f * r;
      Vec3 c = Hsv(0.58f + 0.05f * r, 0.5f, 0.8f - 0.1f * r);
      Mesh ringMesh = MakeGrid(96, 1, [&](float u, float v) {
        float a = u * 2 * kPi;
        float rr = radius + (v - 0.5f) * width;
        return Vec3{rr * std::cos(a), rr * std::sin(a), 30.0f * std::sin(3 * a + r)};
      });
      ringMesh.Recolor([&](Vec3, Vec3, int32_t i) {
        float v = ringMesh.uv[i].v;
        return c * (1.0f - std::fabs(v - 0.5f) * 2);
      });
      m.Append(ringMesh);
    }
    AddObject(s, m, plain);
  }
  // 7: a nebula of soft coloured clouds in a slab around the core.
  {
    Mesh m;
    for (int i = 0; i < 46; ++i) {
      float a = rng.Range(0, 2 * kPi), r = rng.Range(300, 2600);
      Vec3 at = {r * std::cos(a), r * std::sin(a), rng.Range(-500, 250)};
      Vec3 n = Normalize(Vec3{rng.Range(-0.4f, 0.4f), rng.Range(-0.4f, 0.4f), 1});
      float hue = 0.62f + rng.Range(-0.12f, 0.2f);
      Vec3 c = Hsv(hue, 0.7f, rng.Range(0.05f, 0.13f));
      m.Append(MakeDisc(at, n, rng.Range(350, 900), 20, c, {0, 0, 0}));
    }
    AddObject(s, m, plain);
  }

  AddCamera(
      s, 60,
      [](double t) {
        // Fast sweep in over the first 43 units, then a slow drift while the logo rises.
        float k = static_cast<float>(t);
        float a = -1.9f + 0.028f * k;
        float r = 1700 - 18.0f * k;
        float z = 1100 - 17.0f * k;
        return Vec3{r * std::cos(a), r * std::sin(a), z};
      },
      [](double t) {
        return Vec3{0, 0, 40 + 2.0f * static_cast<float>(t)};
      });
  FinishScene(s);
  return s;
}

// Seen only as wire lines behind the logo: a valley landscape the camera glides over.
Scene MakeLineScene() {
  Scene s;
  s.trackLength = kLineTrack;
  int mat = AddMaterial(s, "line");
  auto height = [](float x, float y) {
    float valley = std::min(1.0f, std::fabs(x) / 900.0f);
    return 40.0f + 400.0f * valley * valley * (0.6f + 0.4f * Fbm3(x / 700, y / 700, 0.5f, 7, 3)) +
           90.0f * Fbm3(x / 300, y / 300, 1.5f, 9, 2);
  };
  // Coarse cells: every edge is drawn as two added lines, and far rows crowd together.
  Mesh terrain = MakeGrid(30, 34, [&](float u, float v) {
    // rows spread out with distance, against the crowding of perspective
    float x = (u - 0.5f) * 4200, y = -3300 + std::pow(v, 1.5f) * 5100;
    return Vec3{x, y, height(x, y)};
  });
  AddObject(s, terrain, mat);
  // Two great rings standing across the valley ahead.
  for (int i = 0; i < 2; ++i)
    AddObject(
        s,
        MakeGrid(
            40, 3,
            [i](float u, float v) {
              float a = u * 2 * kPi, b = v * 2 * kPi;
              float r = 480 - 60 * i + 25 * std::cos(b);
              return Vec3{r * std::cos(a), 600 + 900 * i + 25 * std::sin(b), 380 + r * std::sin(a)};
            }),
        mat);
  AddCamera(
      s, 60,
      [](double t) {
        float k = static_cast<float>(t);
        return Vec3{60 * std::sin(k * 0.08f), -3000 + 70 * k, 520 - 4 * k};
      },
      [](double t) {
        float k = static_cast<float>(t);
        return Vec3{0, -1400 + 70 * k, 300};
      });
  FinishScene(s);
  return s;
}
