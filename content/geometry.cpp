/*
 * Makes procedural geometry and puts it into scenes, from repeatable noise and colour helpers up
 * to finished objects and cameras. The shape makers fill a Mesh whose positions, texture
 * coordinates and colours are parallel arrays, with faces wound counter-clockwise seen from
 * outside. Normals are derived from that winding, and BakeLight turns them into fixed vertex
 * colours, so a mesh should have its final shape and orientation before it is lit. AddObject then
 * copies the mesh into the scene, and AddCamera samples motion functions into tracks of the
 * scene's trackLength, which must be set first.
 */
#include "content/geometry.h"

#include "content/scene_writer.h"

#include <algorithm>
#include <cmath>

float Length(Vec3 a) {
  return std::sqrt(Dot(a, a));
}

Vec3 Normalize(Vec3 a) {
  float l = Length(a);
  // A zero vector comes back unchanged instead of dividing by zero; MakeBeam relies on this to
  // notice a missing axis.
  return l > 0 ? a * (1.0f / l) : a;
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * t;
}

Vec3 Clamp01(Vec3 c) {
  // The order of the comparisons also turns a NaN component into 0.
  auto f = [](float x) { return std::min(1.0f, std::max(0.0f, x)); };
  return {f(c.x), f(c.y), f(c.z)};
}

Vec3 Hsv(float h, float s, float v) {
  // Hue is a fraction of a turn and wraps, so -0.25 acts as 0.75. Hue 0 gives red, since r clamps
  // to 1 and g and b to 0; hue 1/3 gives green.
  h = h - std::floor(h);
  float r = std::fabs(h * 6 - 3) - 1;
  float g = 2 - std::fabs(h * 6 - 2);
  float b = 2 - std::fabs(h * 6 - 4);
  Vec3 rgb = Clamp01({r, g, b});
  return Lerp({1, 1, 1}, rgb, s) * v;
}

// Eases from 0 at e0 to 1 at e1 with flat ends. The edges may be given in falling order: e0 = 1,
// e1 = 0, x = 0.25 gives t = 0.75 and a result of about 0.84.
float Smooth(float e0, float e1, float x) {
  float t = std::min(1.0f, std::max(0.0f, (x - e0) / (e1 - e0)));
  return t * t * (3 - 2 * t);
}

// A state of 0 stays 0 through every shift and yields only zeros, so the generator must start from
// another value.
uint32_t Rng::Next() {
  // xorshift64*
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return static_cast<uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 32);
}

float Rng::Unit() {
  // Keeps 24 bits, which a float holds exactly, so the largest result is 16777215/16777216 and 1
  // is never returned.
  return static_cast<float>(Next() >> 8) / 16777216.0f;
}

float Rng::Range(float lo, float hi) {
  return lo + (hi - lo) * Unit();
}

namespace {

// Repeatable value for one lattice point, from -1 to 1. The rotations between the coordinates make
// their order count, so (1, 2, 3) and (3, 2, 1) are mixed differently.
float Hash3(int x, int y, int z, uint32_t seed) {
  uint32_t h = seed * 0x27d4eb2du;
  h ^= static_cast<uint32_t>(x) * 0x85ebca6bu;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<uint32_t>(y) * 0xc2b2ae35u;
  h = (h << 11) | (h >> 21);
  h ^= static_cast<uint32_t>(z) * 0x165667b1u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return static_cast<float>(h & 0xffffff) / 8388607.5f - 1.0f;
}

} // namespace

float Noise3(float x, float y, float z, uint32_t seed) {
  // Floor, not a plain cast, keeps cells equal across zero: -0.3 lies in cell -1 at fraction 0.7,
  // where a cast would pick cell 0.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y)),
      zi = static_cast<int>(std::floor(z));
  float fx = x - xi, fy = y - yi, fz = z - zi;
  // The weight has zero slope at 0 and 1, so neighbouring cells join without a crease.
  auto s = [](float t) { return t * t * (3 - 2 * t); };
  float sx = s(fx), sy = s(fy), sz = s(fz);
  float c[2][2][2];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k)
        c[i][j][k] = Hash3(xi + i, yi + j, zi + k, seed);
  auto l = [](float a, float b, float t) { return a + (b - a) * t; };
  float x00 = l(c[0][0][0], c[1][0][0], sx), x10 = l(c[0][1][0], c[1][1][0], sx);
  float x01 = l(c[0][0][1], c[1][0][1], sx), x11 = l(c[0][1][1], c[1][1][1], sx);
  return l(l(x00, x10, sy), l(x01, x11, sy), sz);
}

// Dividing by the summed weights keeps the result within the range of Noise3; three octaves weigh
// 0.5 + 0.25 + 0.125 = 0.875. At least one octave is needed, or this is 0/0.
float Fbm3(float x, float y, float z, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave has its own seed, and the 2.03 step keeps the finer lattices from lining up with
    // the coarser ones.
    sum += amp * Noise3(x, y, z, seed + i * 101u);
    norm += amp;
    x *= 2.03f;
    y *= 2.03f;
    z *= 2.03f;
    amp *= 0.5f;
  }
  return sum / norm;
}

int32_t Mesh::Add(Vec3 p, float u, float v, Vec3 c) {
  pos.push_back(p);
  uv.push_back(TexCoord{u, v});
  col.push_back(c);
  return static_cast<int32_t>(pos.size() - 1);
}

void Mesh::Append(const Mesh &other) {
  // Must be read before the insertions, because the appended faces count from the old end of the
  // arrays. The other mesh must not be this one, as a vector cannot insert its own range.
  int32_t base = static_cast<int32_t>(pos.size());
  pos.insert(pos.end(), other.pos.begin(), other.pos.end());
  uv.insert(uv.end(), other.uv.begin(), other.uv.end());
  col.insert(col.end(), other.col.begin(), other.col.end());
  for (Face f : other.faces)
    faces.push_back(Face{f.a + base, f.b + base, f.c + base});
}

void Mesh::Translate(Vec3 d) {
  for (Vec3 &p : pos)
    p = p + d;
}

void Mesh::Transform(const std::function<Vec3(Vec3)> &f) {
  for (Vec3 &p : pos)
    p = f(p);
}

void Mesh::Recolor(const std::function<Vec3(Vec3, Vec3, int32_t)> &f) {
  std::vector<Vec3> n = VertexNormals();
  for (size_t i = 0; i < pos.size(); ++i)
    col[i] = f(pos[i], n[i], static_cast<int32_t>(i));
}

// Swapping two corners reverses the winding, and with it the normals that VertexNormals and
// BakeLight work from.
void Mesh::FlipFaces() {
  for (Face &f : faces)
    std::swap(f.b, f.c);
}

std::vector<Vec3> Mesh::VertexNormals() const {
  std::vector<Vec3> n(pos.size());
  for (Face f : faces) {
    // Left unnormalised on purpose: its length is twice the triangle's area, so large faces weigh
    // more in the average. Only faces sharing an index are blended, so duplicated vertices keep an
    // edge hard.
    Vec3 c = Cross(pos[f.b] - pos[f.a], pos[f.c] - pos[f.a]);
    n[f.a] = n[f.a] + c;
    n[f.b] = n[f.b] + c;
    n[f.c] = n[f.c] + c;
  }
  for (Vec3 &v : n)
    v = Normalize(v);
  return n;
}

Vec3 Mesh::Min() const {
  Vec3 m = pos.empty() ? Vec3{} : pos[0];
  for (Vec3 p : pos)
    m = {std::min(m.x, p.x), std::min(m.y, p.y), std::min(m.z, p.z)};
  return m;
}

Vec3 Mesh::Max() const {
  Vec3 m = pos.empty() ? Vec3{} : pos[0];
  for (Vec3 p : pos)
    m = {std::max(m.x, p.x), std::max(m.y, p.y), std::max(m.z, p.z)};
  return m;
}

// Samples f over the unit square; the front side is where du x dv points. Both counts must be at
// least 1. The last column and row have their own vertices even where a closed shape meets itself,
// so the texture can run through to its end. With nu = 4 and nv = 2 there are 15 vertices, and
// at(1, 2) is 11.
Mesh MakeGrid(int nu, int nv, const std::function<Vec3(float, float)> &f, float uRepeat,
              float vRepeat) {
  Mesh m;
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      float u = static_cast<float>(i) / nu, v = static_cast<float>(j) / nv;
      m.Add(f(u, v), u * uRepeat, v * vRepeat);
    }
  auto at = [nu](int i, int j) { return static_cast<int32_t>(j * (nu + 1) + i); };
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      m.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
  return m;
}

Mesh MakeBox(Vec3 lo, Vec3 hi, float uvScale) {
  Mesh m;
  // Each side: origin corner and two edge vectors whose cross product points outward.
  Vec3 d = hi - lo;
  struct Side {
    Vec3 o, a, b;
  };
  const Side sides[6] = {
      {{lo.x, lo.y, lo.z}, {d.x, 0, 0}, {0, 0, d.z}},  // -y
      {{hi.x, hi.y, lo.z}, {-d.x, 0, 0}, {0, 0, d.z}}, // +y
      {{hi.x, lo.y, lo.z}, {0, d.y, 0}, {0, 0, d.z}},  // +x
      {{lo.x, hi.y, lo.z}, {0, -d.y, 0}, {0, 0, d.z}}, // -x
      {{lo.x, lo.y, hi.z}, {d.x, 0, 0}, {0, d.y, 0}},  // +z
      {{lo.x, hi.y, lo.z}, {d.x, 0, 0}, {0, -d.y, 0}}, // -z
  };
  for (const Side &s : sides) {
    // A positive uvScale means repeats per unit of length, so an edge of 40 at 0.05 repeats twice;
    // otherwise each side shows the texture once.
    float ua = uvScale > 0 ? Length(s.a) * uvScale : 1;
    float vb = uvScale > 0 ? Length(s.b) * uvScale : 1;
    // Four fresh vertices per side, 24 in all, keep the normals of adjoining sides apart.
    int32_t a = m.Add(s.o, 0, 0);
    int32_t b = m.Add(s.o + s.a, ua, 0);
    int32_t c = m.Add(s.o + s.a + s.b, ua, vb);
    int32_t e = m.Add(s.o + s.b, 0, vb);
    m.Quad(a, b, c, e);
  }
  return m;
}

// Builds a box along local y and maps it onto the line from a to b. The ends must differ: without
// a direction every vertex collapses onto a.
Mesh MakeBeam(Vec3 a, Vec3 b, float width, float depth, Vec3 depthAxis) {
  Vec3 len = b - a;
  Vec3 dir = Normalize(len);
  // Removes the part of depthAxis that runs along the beam, leaving a perpendicular depth
  // direction.
  Vec3 dAxis = Normalize(depthAxis - dir * Dot(depthAxis, dir));
  if (Length(dAxis) < 0.5f) // depth axis along the beam: any perpendicular will do
    dAxis = Normalize(Cross(dir, std::fabs(dir.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0}));
  Vec3 side = Normalize(Cross(dir, dAxis));
  Mesh m = MakeBox({-width / 2, 0, -depth / 2}, {width / 2, Length(len), depth / 2});
  // Local x -> side, local y -> dir, local z -> depth axis; det > 0 keeps the winding.
  Vec3 ex = side, ey = dir, ez = Cross(side, dir);
  // Negating two axes is a half turn about the beam, so the faces stay outward.
  if (Dot(ez, dAxis) < 0)
    ez = ez * -1.0f, ex = ex * -1.0f;
  m.Transform([&](Vec3 p) { return a + ex * p.x + ey * p.y + ez * p.z; });
  // Texture along the beam.
  for (size_t i = 0; i < m.pos.size(); ++i) {
    // Adding the width and depth offsets lets u cross one full repeat on the broad and the narrow
    // sides alike. Along the beam, a width of 10 and a length of 80 give four repeats.
    Vec3 q = m.pos[i] - a;
    m.uv[i] = TexCoord{Dot(q, ex) / width + 0.5f + Dot(q, ez) / depth,
                       Dot(q, ey) / std::max(width, depth) * 0.5f};
  }
  return m;
}

// Needs z0 below z1 for the wall to face outward. The caps bring their own rim vertices, so the
// shading breaks sharply at the edge.
Mesh MakeCylinder(Vec3 base, float radius, float z0, float z1, int sides, bool caps) {
  Mesh m = MakeGrid(sides, 1, [&](float u, float v) {
    float a = u * 2 * kPi;
    return base + Vec3{radius * std::cos(a), radius * std::sin(a), z0 + (z1 - z0) * v};
  });
  if (caps) {
    m.Append(MakeDisc(base + Vec3{0, 0, z1}, {0, 0, 1}, radius, sides, {1, 1, 1}, {1, 1, 1}));
    m.Append(MakeDisc(base + Vec3{0, 0, z0}, {0, 0, -1}, radius, sides, {1, 1, 1}, {1, 1, 1}));
  }
  return m;
}

Mesh MakeSphere(Vec3 centre, float radius, int nu, int nv) {
  return MakeGrid(nu, nv, [&](float u, float v) {
    // The first and last rows shrink to the poles, where one triangle of each quad has practically
    // no area and adds next to nothing to the normals.
    float a = u * 2 * kPi, b = (v - 0.5f) * kPi;
    return centre +
           Vec3{std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)} * radius;
  });
}

Mesh MakeTorus(Vec3 centre, float major, float minor, int nu, int nv) {
  // u around the main ring, v around the tube; v runs so that du x dv points outward.
  return MakeGrid(nu, nv, [&](float u, float v) {
    float a = u * 2 * kPi, b = v * 2 * kPi;
    float r = major + minor * std::cos(b);
    return centre + Vec3{r * std::cos(a), r * std::sin(a), minor * std::sin(b)};
  });
}

Mesh MakeDisc(Vec3 centre, Vec3 normal, float radius, int sides, Vec3 inner, Vec3 outer) {
  Mesh m;
  Vec3 n = Normalize(normal);
  // The helper axis must not be parallel to the normal, or the cross product below would vanish.
  // Since a x b equals n, the fan is counter-clockwise seen from the side the normal points to.
  Vec3 t = std::fabs(n.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
  Vec3 a = Normalize(Cross(t, n)), b = Cross(n, a);
  int32_t c = m.Add(centre, 0.5f, 0.5f, inner);
  for (int i = 0; i <= sides; ++i) {
    float ang = 2 * kPi * i / sides;
    float ca = std::cos(ang), sa = std::sin(ang);
    m.Add(centre + (a * ca + b * sa) * radius, 0.5f + 0.5f * ca, 0.5f + 0.5f * sa, outer);
  }
  for (int i = 0; i < sides; ++i)
    m.Tri(c, c + 1 + i, c + 2 + i);
  return m;
}

// The axes are half extents, so the sheet is twice as long as each of them; it faces along axisU x
// axisV.
Mesh MakeSheet(Vec3 centre, Vec3 axisU, Vec3 axisV, Vec3 colour) {
  Mesh m;
  int32_t a = m.Add(centre - axisU - axisV, 0, 0, colour);
  int32_t b = m.Add(centre + axisU - axisV, 1, 0, colour);
  int32_t c = m.Add(centre + axisU + axisV, 1, 1, colour);
  int32_t d = m.Add(centre - axisU + axisV, 0, 1, colour);
  m.Quad(a, b, c, d);
  return m;
}

// Replaces the mesh's colours rather than tinting them. The light direction points from the
// surface towards the light.
void BakeLight(Mesh &mesh, const Light &light, const std::function<Vec3(Vec3, Vec3)> &base) {
  Vec3 l = Normalize(light.direction);
  mesh.Recolor([&](Vec3 p, Vec3 n, int32_t) {
    float diff = std::max(0.0f, Dot(n, l));
    // Sky light depends on the upward tilt: 1 facing up, 0.5 for a wall, 0 facing down.
    float sky = 0.5f + 0.5f * n.z;
    Vec3 lit = light.lightColour * (light.diffuse * diff) + light.skyColour * (0.6f * sky) +
               Vec3{1, 1, 1} * light.ambient;
    return Clamp01(Mul(base(p, n), lit));
  });
}

void BakeLight(Mesh &mesh, const Light &light, Vec3 base) {
  BakeLight(mesh, light, [base](Vec3, Vec3) { return base; });
}

// Turns f into cubic Bezier control points: every third point is f at a whole time, and the two
// between lie a third of the slope away from their nearer knot. For f(t) = 6t the first four are
// 0, 2, 4, 6. The slope is a central difference, so f must also be defined slightly before 0 and
// past the end.
Track MakeTrack(int length, const std::function<Vec3(double)> &f) {
  Track t = MakeSharedArray<Vec3>(length);
  const double h = 1e-3;
  auto deriv = [&](double s) {
    Vec3 a = f(s - h), b = f(s + h);
    return (b - a) * static_cast<float>(1.0 / (2 * h));
  };
  for (int i = 0; i < length; ++i) {
    int s = i / 3, k = i % 3;
    Vec3 p;
    if (k == 0)
      p = f(s);
    else if (k == 1)
      p = f(s) + deriv(s) * (1.0f / 3);
    else
      p = f(s + 1) - deriv(s + 1) * (1.0f / 3);
    (*t)[i] = p;
  }
  return t;
}

Track MakeStillTrack(int length, Vec3 p) {
  return std::make_shared<std::vector<Vec3>>(length, p);
}

// Returns the index to pass to AddObject.
int32_t AddMaterial(Scene &scene, const std::string &name, float additive, TextureId textureId,
                    float uScale, float vScale) {
  SceneMaterial m;
  SetMaterialName(m, name);
  m.additive = additive;
  m.textureId = textureId;
  m.uScale = uScale;
  m.vScale = vScale;
  scene.materials.push_back(m);
  scene.materialCount = static_cast<int32_t>(scene.materials.size());
  return scene.materialCount - 1;
}

// Copies the mesh, so the caller may alter or reuse it afterwards, but shares the position track.
// CheckDataSet expects that track to have the scene's trackLength.
int32_t AddObject(Scene &scene, const Mesh &mesh, int32_t material, Track position) {
  SceneObject o;
  o.vertices = std::make_shared<std::vector<Vec3>>(mesh.pos);
  o.texCoords = std::make_shared<std::vector<TexCoord>>(mesh.uv);
  o.colors = std::make_shared<std::vector<Vec3>>(mesh.col);
  o.faces = std::make_shared<std::vector<Face>>(mesh.faces);
  o.vertexCount = static_cast<int32_t>(mesh.pos.size());
  o.faceCount = static_cast<int32_t>(mesh.faces.size());
  o.material = material;
  if (position) {
    o.hasPosition = true;
    o.positionTrack = position;
  }
  scene.objects.push_back(o);
  scene.objectCount = static_cast<int32_t>(scene.objects.size());
  return scene.objectCount - 1;
}

void AddCamera(Scene &scene, float fov, const std::function<Vec3(double)> &eye,
               const std::function<Vec3(double)> &target) {
  SceneCamera c;
  c.fov = fov;
  c.eyeTrack = MakeTrack(scene.trackLength, eye);
  c.targetTrack = MakeTrack(scene.trackLength, target);
  // Sized like the other two tracks, because CheckCommon rejects a camera whose tracks differ from
  // trackLength.
  c.scalarTrack = MakeSharedArray<uint32_t>(scene.trackLength);
  scene.cameras.push_back(c);
  scene.cameraCount = static_cast<int32_t>(scene.cameras.size());
}

void FinishScene(Scene &scene) {
  SyncSceneCounts(scene);
  scene.trailer = 0;
}
