// Mesh building for the default scenes: vector helpers, a deterministic random source,
// primitives with counter-clockwise outward faces, baked lighting, and conversion into the
// scene record. The engine has no lighting, so every shade is baked into vertex colours.
#pragma once

#include "engine/scene.h"

#include <cstdint>
#include <functional>
#include <vector>

// ---- vectors -----------------------------------------------------------------------------
inline Vec3 V(float x, float y, float z) {
  return Vec3{x, y, z};
}
inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(float s, Vec3 a) {
  return a * s;
}
inline Vec3 Mul(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(Vec3 a);
Vec3 Normalize(Vec3 a); // the zero vector stays zero
Vec3 Lerp(Vec3 a, Vec3 b, float t);
Vec3 Clamp01(Vec3 c);
// A colour from hue (0..1, wraps), saturation and value.
Vec3 Hsv(float h, float s, float v);
float Smooth(float e0, float e1, float x); // smoothstep

constexpr float kPi = 3.14159265358979f;

// ---- random ------------------------------------------------------------------------------
// A fixed-seed generator so every run builds the same scenes.
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next();
  float Unit();                    // 0 .. 1
  float Range(float lo, float hi); // lo .. hi
};

// Smooth value noise in 3D, about -1..1, for terrain and colour variation.
float Noise3(float x, float y, float z, uint32_t seed);
float Fbm3(float x, float y, float z, uint32_t seed, int octaves);

// ---- meshes ------------------------------------------------------------------------------
struct Mesh {
  std::vector<Vec3> pos;
  std::vector<TexCoord> uv;
  std::vector<Vec3> col;
  std::vector<Face> faces;

  int32_t Add(Vec3 p, float u, float v, Vec3 c = {1, 1, 1});
  void Tri(int32_t a, int32_t b, int32_t c) { faces.push_back(Face{a, b, c}); }
  // a, b, c, d counter-clockwise seen from the front.
  void Quad(int32_t a, int32_t b, int32_t c, int32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  void Append(const Mesh &other);
  void Translate(Vec3 d);
  void Transform(const std::function<Vec3(Vec3)> &f);
  void Recolor(const std::function<Vec3(Vec3 pos, Vec3 normal, int32_t index)> &f);
  void FlipFaces();
  std::vector<Vec3> VertexNormals() const; // area-weighted
  Vec3 Min() const;
  Vec3 Max() const;
};

// A grid of (nu + 1) x (nv + 1) vertices over f(u, v), u and v from 0 to 1, texture
// coordinates (u * uRepeat, v * vRepeat). Faces are counter-clockwise seen from the side that
// dP/du x dP/dv points to. Closed surfaces keep duplicate seam vertices so the mapping
// does not wrap backwards across the seam.
Mesh MakeGrid(int nu, int nv, const std::function<Vec3(float u, float v)> &f, float uRepeat = 1,
              float vRepeat = 1);

// An axis-aligned box with its own vertices per side (flat shading), faces outward.
Mesh MakeBox(Vec3 lo, Vec3 hi, float uvScale = 0);
// A box from a to b of the given width and depth (the depth runs along `depthAxis`).
Mesh MakeBeam(Vec3 a, Vec3 b, float width, float depth, Vec3 depthAxis);
// A closed cylinder along z from z0 to z1.
Mesh MakeCylinder(Vec3 base, float radius, float z0, float z1, int sides, bool caps);
Mesh MakeSphere(Vec3 centre, float radius, int nu, int nv);
Mesh MakeTorus(Vec3 centre, float major, float minor, int nu, int nv);
// A flat disc (triangle fan) in the plane through `centre` with normal `normal`, centre
// colour `inner` fading to `outer` at the rim; texture coordinates map the disc to 0..1.
Mesh MakeDisc(Vec3 centre, Vec3 normal, float radius, int sides, Vec3 inner, Vec3 outer);
// A flat quad for additive sheets; culling is off wherever they are drawn, so one side
// shows from both (a second, reversed copy would double the light).
Mesh MakeSheet(Vec3 centre, Vec3 axisU, Vec3 axisV, Vec3 colour);

// Baked light: colour = base * (ambient + diffuse * max(0, n.l)) + rim.
struct Light {
  Vec3 direction = {0.4f, -0.5f, 0.75f}; // towards the light
  float ambient = 0.35f;
  float diffuse = 0.75f;
  Vec3 lightColour = {1.0f, 0.95f, 0.85f};
  Vec3 skyColour = {0.25f, 0.35f, 0.55f}; // hemispheric fill from above
};
void BakeLight(Mesh &mesh, const Light &light,
               const std::function<Vec3(Vec3 pos, Vec3 normal)> &base);
void BakeLight(Mesh &mesh, const Light &light, Vec3 base);

// ---- scene assembly ----------------------------------------------------------------------
// A track of `length` points over f(time), time in segments: the points 3s lie on f(s) and
// the handles follow f's derivative, so the motion is smooth across segment joints.
Track MakeTrack(int length, const std::function<Vec3(double)> &f);
Track MakeStillTrack(int length, Vec3 p);

int32_t AddMaterial(Scene &scene, const std::string &name, float additive = 0,
                    TextureId textureId = 0, float uScale = 1, float vScale = 1);
int32_t AddObject(Scene &scene, const Mesh &mesh, int32_t material, Track position = nullptr);
void AddCamera(Scene &scene, float fov, const std::function<Vec3(double)> &eye,
               const std::function<Vec3(double)> &target);
// Makes counts agree and gives every scene a fixed trailer.
void FinishScene(Scene &scene);
