// The morph scenes: object 1 in nine shapes of one parametric grid with the same vertex order,
// so the part can blend any two of them vertex by vertex. The keys' blue and green colour
// channels hold the texture mapping (u, v); the part maps the blended object with them. The
// other objects are seen only as wire lines: a cage and rings around the stage.
#include "content/geometry.h"
#include "content/scenes.h"

#include <cmath>

const char *const kMorphSharedMaterial = "tunnel1";

namespace {

constexpr int kNu = 64, kNv = 40; // (65 x 41 vertices), the same for every shape
constexpr float kSize = 120;

Vec3 Sph(float a, float b, float r) {
  return {r * std::cos(a) * std::cos(b), r * std::sin(a) * std::cos(b), r * std::sin(b)};
}

float SignPow(float x, float e) {
  return std::copysign(std::pow(std::fabs(x), e), x);
}

// Point of shape `key` at (u, v), both 0..1; u runs around, v from bottom to top (or along).
Vec3 Shape(int key, float u, float v) {
  float a = u * 2 * kPi;
  float b = (v - 0.5f) * kPi; // latitude for sphere-like shapes
  float c = v * 2 * kPi;      // angle around the tube for torus-like shapes
  switch (key) {
  case 0: // sphere
    return Sph(a, b, kSize);
  case 1: { // torus
    float r = 92 + 44 * std::cos(c);
    return {r * std::cos(a), r * std::sin(a), 44 * std::sin(c)};
  }
  case 2: { // superquadric cube
    float e = 0.25f;
    return Vec3{SignPow(std::cos(b), e) * SignPow(std::cos(a), e),
                SignPow(std::cos(b), e) * SignPow(std::sin(a), e), SignPow(std::sin(b), e)} *
           (kSize * 0.8f);
  }
  case 3: { // twisted torus with a flat, turning section
    float tw = c + 2 * a;
    float ex = 48 * std::cos(c), ez = 24 * std::sin(c);
    float rx = ex * std::cos(tw - c) - ez * std::sin(tw - c);
    float rz = ex * std::sin(tw - c) + ez * std::cos(tw - c);
    float r = 85 + rx;
    return {r * std::cos(a), r * std::sin(a), rz};
  }
  case 4: { // spiky star
    float spikes = std::pow(std::fabs(std::cos(4 * a) * std::cos(3 * b)), 6.0f);
    return Sph(a, b, 80 + 70 * spikes);
  }
  case 5: { // spiral shell
    // three whorls, widening and dropping as they wind outwards
    // (u, the finer direction, runs along the spiral here)
    float turns = 6 * kPi * u;
    float grow = std::exp(0.12f * turns) * 7.3f;
    float r = grow * (1.1f + std::cos(c));
    return Vec3{r * std::cos(turns), r * std::sin(turns),
                120 - 2.2f * grow + 1.1f * grow * std::sin(c)};
  }
  case 6: { // trefoil knot tube: u (the finer direction) along the knot, v around the tube
    float t = u * 2 * kPi;
    auto knot = [](float t2) {
      return Vec3{std::sin(t2) + 2 * std::sin(2 * t2), std::cos(t2) - 2 * std::cos(2 * t2),
                  -std::sin(3 * t2)} *
             44.0f;
    };
    Vec3 p = knot(t);
    Vec3 d = Normalize(knot(t + 0.001f) - knot(t - 0.001f));
    Vec3 n = Normalize(Cross(d, {0, 0, 1}));
    Vec3 bn = Cross(d, n);
    return p + (n * std::cos(c) + bn * std::sin(c)) * 22.0f;
  }
  case 7: { // blossom: a sphere swelling into lobes
    float r = kSize * (0.75f + 0.25f * std::sin(5 * a) * std::cos(b) * std::cos(b) +
                       0.12f * std::cos(6 * b));
    return Sph(a, b, r);
  }
  default: { // 8: a spinning top of rings, wave along its height
    float r = kSize * std::cos(b) * (0.55f + 0.45f * std::cos(6 * b) * std::cos(6 * b));
    return {r * std::cos(a + b), r * std::sin(a + b), kSize * 0.95f * std::sin(b)};
  }
  }
}

Mesh MorphObject(int key) {
  Mesh m = MakeGrid(kNu, kNv, [key](float u, float v) { return Shape(key, u, v); });
  // The mapping travels in the colours: blue = u, green = v; red carries a little shade.
  for (size_t i = 0; i < m.pos.size(); ++i)
    m.col[i] = {0.5f + 0.5f * Normalize(m.pos[i]).z, m.uv[i].v, m.uv[i].u};
  return m;
}

// The cage and the stage around the shape, seen only as lines.
Mesh Cage() {
  Mesh m;
  // thin three-sided posts: as lines, each shows as a slim lattice
  for (int i = 0; i < 8; ++i) {
    float a = 2 * kPi * i / 8 + kPi / 8;
    Vec3 p = {260 * std::cos(a), 260 * std::sin(a), 0};
    m.Append(MakeCylinder(p, 5, -200, 230, 3, false));
  }
  m.Append(MakeTorus({0, 0, 230}, 260, 6, 48, 4));
  m.Append(MakeTorus({0, 0, -200}, 260, 6, 48, 4));
  return m;
}

Mesh Stage() {
  return MakeGrid(16, 16, [](float u, float v) {
    float x = (u - 0.5f) * 1200, y = (v - 0.5f) * 1200;
    return Vec3{x, y, -200 - 0.0004f * (x * x + y * y) * 0.2f};
  });
}

Mesh Rings() {
  Mesh m;
  for (int i = 0; i < 3; ++i) {
    Mesh r = MakeTorus({0, 0, 0}, 175.0f + 14 * i, 3, 40, 3);
    float tilt = 0.5f + 0.45f * i;
    r.Transform([tilt, i](Vec3 p) {
      float c = std::cos(tilt), s = std::sin(tilt);
      Vec3 q = {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
      float ca = std::cos(i * 2.1f), sa = std::sin(i * 2.1f);
      return Vec3{q.x * ca - q.y * sa, q.x * sa + q.y * ca, q.z};
    });
    m.Append(r);
  }
  return m;
}

} // namespace

// Key 0..8; "1.kvo" (key 0) is also the drawn scene, so it carries the cage and the camera.
Scene MakeMorphScene(int key) {
  Scene s;
  s.trackLength = kMorphTrack;
  int wire = AddMaterial(s, kMorphSharedMaterial); // the tunnel's texture; lines here
  int shape = AddMaterial(s, "morph1");
  if (key == 0) {
    AddObject(s, Cage(), wire);
    AddObject(s, MorphObject(key), shape);
    AddObject(s, Rings(), wire);
    AddObject(s, Stage(), wire);
  } else {
    // The keys are never drawn; object 0 only keeps object 1 at its index.
    Mesh marker = MakeBox({-1, -1, -1}, {1, 1, 1});
    AddObject(s, marker, wire);
    AddObject(s, MorphObject(key), shape);
  }
  AddCamera(
      s, 55,
      [](double t) {
        float k = static_cast<float>(t);
        float a = -1.2f + 0.055f * k;
        float r = 430 - 2 * k;
        return Vec3{r * std::cos(a), r * std::sin(a), 110 + 80 * std::sin(k * 0.11f)};
      },
      [](double) {
        return Vec3{0, 0, 0};
      });
  FinishScene(s);
  return s;
}
