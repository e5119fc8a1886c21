#include "content/dataset.h"

#include "content/images/images.h"
#include "content/scene_writer.h"
#include "content/scenes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

const Scene *FindScene(const DataSet &data, const std::string &name) {
  for (const NamedScene &s : data.scenes)
    if (s.name == name)
      return &s.scene;
  return nullptr;
}

namespace {

int Objects(const DataSet &data, const std::string &name) {
  const Scene *s = FindScene(data, name);
  return s ? s->objectCount : 0;
}

int Materials(const DataSet &data, const std::string &name) {
  const Scene *s = FindScene(data, name);
  return s ? s->materialCount : 0;
}

std::string Digit(int i) {
  return std::to_string(i);
}

} // namespace

std::vector<std::string> ScenesWithNamedTextures() {
  return {"loading.kvo", "mirror.kvo", "1.kvo", "hal.kvo", "vorlanix.kvo"};
}

int SceneLoadingTicks(const DataSet &data) {
  // The driver's order: tunnel, mirror, intro, line, s1 (cycle scene), s1..s7 (keys),
  // 1 (morph scene), 1..9 and 1 again (keys), hal, vorlanix.
  int ticks = Objects(data, "tunnel.kvo") + Objects(data, "mirror.kvo") + Objects(data, "d1.kvo") +
              Objects(data, "line.kvo");
  ticks += 2 * Objects(data, "s1.kvo");
  for (int k = 2; k <= 7; ++k)
    ticks += Objects(data, "s" + Digit(k) + ".kvo");
  ticks += 3 * Objects(data, "1.kvo");
  for (int k = 2; k <= 9; ++k)
    ticks += Objects(data, Digit(k) + ".kvo");
  ticks += Objects(data, "hal.kvo") + Objects(data, "vorlanix.kvo");
  // One step per material of the scenes whose textures are loaded after the display is on.
  ticks += Materials(data, "mirror.kvo") + Materials(data, "1.kvo") + Materials(data, "hal.kvo") +
           Materials(data, "vorlanix.kvo");
  return ticks;
}

DataSet BuildDataSet() {
  DataSet data;
  data.scenes.push_back({"loading.kvo", MakeLoadingScene()});
  data.scenes.push_back({"tunnel.kvo", Scene{}}); // filled last, to close the tick count
  data.scenes.push_back({"mirror.kvo", MakeMirrorScene()});
  data.scenes.push_back({"d1.kvo", MakeIntroScene()});
  data.scenes.push_back({"line.kvo", MakeLineScene()});
  for (int k = 0; k < 7; ++k)
    data.scenes.push_back({"s" + Digit(k + 1) + ".kvo", MakeCycleScene(k)});
  for (int k = 0; k < 9; ++k)
    data.scenes.push_back({Digit(k + 1) + ".kvo", MakeMorphScene(k)});
  data.scenes.push_back({"hal.kvo", MakeEndScene()});
  data.scenes.push_back({"vorlanix.kvo", MakeTitleScene()});

  int rest = kSceneLoadingTicks - SceneLoadingTicks(data);
  // A tunnel of fewer than a handful of pieces cannot hold the flight; the check reports it.
  data.scenes[1].scene = MakeTunnelScene(rest < 4 ? 4 : rest);
  data.flares = MakeTunnelFlares();
  return data;
}

namespace {

struct Checker {
  std::vector<std::string> &faults;
  void Fail(const std::string &where, const std::string &what) {
    faults.push_back(where + ": " + what);
  }
};

std::string N(long v) {
  return std::to_string(v);
}

bool TrackOk(const Track &t, int length) {
  return t && static_cast<int>(t->size()) == length;
}

// Everything the engine trusts of every scene: counts agree with arrays, indices in range,
// tracks of the scene's length, names short enough.
void CheckCommon(Checker &c, const std::string &name, const Scene &s, int minTrack) {
  if (s.trackLength < minTrack)
    c.Fail(name, "trackLength " + N(s.trackLength) + " is below the " + N(minTrack) +
                     " points the show reaches");
  if (s.materialCount != static_cast<int>(s.materials.size()))
    c.Fail(name, "materialCount disagrees with the materials");
  if (s.cameraCount != static_cast<int>(s.cameras.size()))
    c.Fail(name, "cameraCount disagrees with the cameras");
  if (s.objectCount != static_cast<int>(s.objects.size()))
    c.Fail(name, "objectCount disagrees with the objects");
  if (s.cameraCount < 1) // every scene is drawn from its camera 0
    c.Fail(name, "has no camera");
  for (size_t i = 0; i < s.materials.size(); ++i)
    if (s.materials[i].nameLength > 9)
      c.Fail(name, "material " + N(i) + " has a name longer than 9 characters");
  for (size_t i = 0; i < s.cameras.size(); ++i) {
    const SceneCamera &cam = s.cameras[i];
    if (!TrackOk(cam.eyeTrack, s.trackLength) || !TrackOk(cam.targetTrack, s.trackLength) ||
        !cam.scalarTrack || static_cast<int>(cam.scalarTrack->size()) != s.trackLength)
      c.Fail(name, "camera " + N(i) + " has a track of the wrong length");
    if (!(cam.fov > 1 && cam.fov < 170))
      c.Fail(name, "camera " + N(i) + " has an odd field of view");
  }
  for (size_t i = 0; i < s.objects.size(); ++i) {
    const SceneObject &o = s.objects[i];
    std::string obj = "object " + N(i);
    size_t v = static_cast<size_t>(o.vertexCount);
    if (o.vertexCount < 0 || !o.vertices || o.vertices->size() != v || !o.texCoords ||
        o.texCoords->size() != v || !o.colors || o.colors->size() != v)
      c.Fail(name, obj + ": vertexCount disagrees with its arrays");
    if (o.faceCount < 0 || !o.faces || o.faces->size() != static_cast<size_t>(o.faceCount))
      c.Fail(name, obj + ": faceCount disagrees with its faces");
    else
      for (const Face &f : *o.faces)
        if (f.a < 0 || f.b < 0 || f.c < 0 || f.a >= o.vertexCount || f.b >= o.vertexCount ||
            f.c >= o.vertexCount) {
          c.Fail(name, obj + ": face index out of range");
          break;
        }
    if (o.material < 0 || o.material >= s.materialCount)
      c.Fail(name, obj + ": material " + N(o.material) + " out of range");
    if (o.hasPosition && !TrackOk(o.positionTrack, s.trackLength))
      c.Fail(name, obj + ": position track of the wrong length");
    if (o.hasTrackB || o.hasTrackC)
      c.Fail(name, obj + ": carries unused tracks");
  }
}

// Faces counter-clockwise seen from outside: for a closed part, the signed volume is
// positive. Checked per connected piece by the sum over all faces of the object, which is
// positive when the winding is outward.
bool WoundOutward(const SceneObject &o) {
  double volume = 0;
  for (const Face &f : *o.faces) {
    Vec3 a = (*o.vertices)[f.a], b = (*o.vertices)[f.b], cc = (*o.vertices)[f.c];
    volume += (double)a.x * (b.y * cc.z - b.z * cc.y) - (double)a.y * (b.x * cc.z - b.z * cc.x) +
              (double)a.z * (b.x * cc.y - b.y * cc.x);
  }
  return volume > 0;
}

} // namespace

std::vector<std::string> CheckDataSet(const DataSet &data) {
  std::vector<std::string> faults;
  Checker c{faults};
  // What the program's fixed indices and time values need of each scene.
  struct Need {
    std::string name;
    int minTrack; // 3 * (last whole time value) + 4
    int minObjects, minMaterials;
  };
  std::vector<Need> needs = {{"loading.kvo", 3 * 65 + 4, 1, 1},    {"tunnel.kvo", 3 * 87 + 4, 1, 1},
                             {"mirror.kvo", 3 * 59 + 4, 2, 2},     {"d1.kvo", 3 * 44 + 4, 6, 1},
                             {"line.kvo", 3 * 26 + 4, 1, 1},       {"hal.kvo", 3 * 62 + 4, 1, 11},
                             {"vorlanix.kvo", 3 * 171 + 4, 30, 14}};
  for (int k = 1; k <= 7; ++k)
    needs.push_back({"s" + N(k) + ".kvo", 3 * 5 + 4, 11, 2});
  for (int k = 1; k <= 9; ++k)
    needs.push_back({N(k) + ".kvo", 3 * 31 + 4, 2, 1});

  for (const Need &need : needs) {
    const Scene *s = FindScene(data, need.name);
    if (!s) {
      c.Fail(need.name, "missing");
      continue;
    }
    CheckCommon(c, need.name, *s, need.minTrack);
    if (s->objectCount < need.minObjects)
      c.Fail(need.name, "holds " + N(s->objectCount) + " objects, needs " + N(need.minObjects));
    if (s->materialCount < need.minMaterials)
      c.Fail(need.name,
             "holds " + N(s->materialCount) + " materials, needs " + N(need.minMaterials));
  }
  if (!faults.empty())
    return faults;

  // Colour-cycle keys: one mesh, seven colourings; culling is on, so outward winding.
  const Scene &s1 = *FindScene(data, "s1.kvo");
  for (int k = 1; k <= 7; ++k) {
    std::string name = "s" + N(k) + ".kvo";
    const Scene &s = *FindScene(data, name);
    if (s.objectCount != s1.objectCount) {
      c.Fail(name, "object count differs from s1.kvo");
      continue;
    }
    for (int i = 0; i < s.objectCount; ++i) {
      if (s.objects[i].vertexCount != s1.objects[i].vertexCount)
        c.Fail(name, "object " + N(i) + " vertex count differs from s1.kvo");
      if (!WoundOutward(s.objects[i]))
        c.Fail(name, "object " + N(i) + " is not wound counter-clockwise from outside");
    }
  }

  // Morph keys: object 1 in nine shapes over one vertex order; blue and green hold (u, v).
  const Scene &m1 = *FindScene(data, "1.kvo");
  for (int k = 1; k <= 9; ++k) {
    std::string name = N(k) + ".kvo";
    const SceneObject &o = FindScene(data, name)->objects[1];
    if (o.vertexCount != m1.objects[1].vertexCount) {
      c.Fail(name, "object 1 vertex count differs from 1.kvo");
      continue;
    }
    const std::vector<TexCoord> &uv = *m1.objects[1].texCoords;
    for (int j = 0; j < o.vertexCount; ++j) {
      Vec3 col = (*o.colors)[j];
      if (col.z != uv[j].u || col.y != uv[j].v) {
        c.Fail(name, "object 1 colours do not carry the texture mapping (blue = u, green = v)");
        break;
      }
    }
  }

  // Mirror: the floor is object 1 with material 1 in z = 0; everything stands on z = 0.
  const Scene &mirror = *FindScene(data, "mirror.kvo");
  for (int i = 0; i < mirror.objectCount; ++i) {
    const SceneObject &o = mirror.objects[i];
    for (const Vec3 &v : *o.vertices)
      if (i == 1 ? v.z != 0 : v.z < 0) {
        c.Fail("mirror.kvo", i == 1 ? "object 1 (the floor) is not in the plane z = 0"
                                    : "object " + N(i) + " reaches below z = 0");
        break;
      }
    if (o.hasPosition)
      for (const Vec3 &p : *o.positionTrack)
        if (p.z != 0) {
          c.Fail("mirror.kvo", "object " + N(i) + " moves off the plane z = 0");
          break;
        }
    if (i != 1 && o.material == 1)
      c.Fail("mirror.kvo", "object " + N(i) + " uses the floor's material 1");
  }
  if (mirror.objects[1].material != 1)
    c.Fail("mirror.kvo", "object 1 (the floor) must use material 1");

  // Title: objects 4 and 21 move; 21 takes 4's colours, so it may not have more vertices.
  const Scene &title = *FindScene(data, "vorlanix.kvo");
  if (!title.objects[4].hasPosition || !title.objects[21].hasPosition)
    c.Fail("vorlanix.kvo", "objects 4 and 21 need position tracks");
  if (title.objects[21].vertexCount > title.objects[4].vertexCount)
    c.Fail("vorlanix.kvo", "object 21 has more vertices than object 4");
  for (int i = 22; i <= 29; ++i) {
    const SceneObject &o = title.objects[i];
    if (o.hasPosition)
      c.Fail("vorlanix.kvo", "ghost " + N(i) + " gets its track at load time, not from the file");
    // The ghosts are moved along another object's track, so they must sit about their origin.
    Vec3 lo = (*o.vertices)[0], hi = lo;
    for (const Vec3 &v : *o.vertices) {
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    float cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2, cz = (lo.z + hi.z) / 2;
    if (std::sqrt(cx * cx + cy * cy + cz * cz) > 50)
      c.Fail("vorlanix.kvo", "ghost " + N(i) + " is not built about its own origin");
  }

  // Tunnel: the flares are placed in the frame of the last object drawn, so it must stay put.
  const Scene &tunnel = *FindScene(data, "tunnel.kvo");
  if (tunnel.objects.back().hasPosition)
    c.Fail("tunnel.kvo", "the last object must not move (the flares are placed in its frame)");
  if (data.flares.size() < 51)
    c.Fail("flares.dat", "holds " + N(data.flares.size()) + " records, needs 51");
  // Each flare floats near the camera's path through the tube (where the viewer passes it).
  const Track &eye = tunnel.cameras[0].eyeTrack;
  for (size_t i = 0; i < data.flares.size() && i < 51; ++i) {
    float best = 1e30f;
    for (int k = 0; k < tunnel.trackLength; k += 3) {
      Vec3 d = {(*eye)[k].x - data.flares[i].x, (*eye)[k].y - data.flares[i].y,
                (*eye)[k].z - data.flares[i].z};
      best = std::min(best, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    if (best > 200) {
      c.Fail("flares.dat", "record " + N(i) + " lies away from the camera's path");
      break;
    }
  }

  int ticks = SceneLoadingTicks(data);
  if (ticks != kSceneLoadingTicks)
    c.Fail("loading display", "scenes give " + N(ticks) + " steps, must be exactly " +
                                  N(kSceneLoadingTicks) + " to end at 100 percent");
  return faults;
}

std::vector<uint8_t> FlareFile(const std::vector<Vec3> &points) {
  std::vector<uint8_t> bytes(points.size() * 12);
  for (size_t i = 0; i < points.size(); ++i) {
    const float xyz[3] = {points[i].x, points[i].y, points[i].z};
    for (int k = 0; k < 3; ++k) {
      uint32_t bits;
      std::memcpy(&bits, &xyz[k], 4);
      for (int b = 0; b < 4; ++b)
        bytes[i * 12 + k * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
    }
  }
  return bytes;
}

std::vector<MemberPlan> PlanMembers(const DataSet &data) {
  std::vector<MemberPlan> plan;
  for (const NamedScene &s : data.scenes) {
    const Scene *scene = &s.scene;
    plan.push_back({s.name, true, [scene] { return WriteSceneFile(*scene); }});
  }
  // Textures named after the materials; a name shared by two scenes is one file.
  std::set<std::string> seen;
  for (const std::string &sceneName : ScenesWithNamedTextures()) {
    const Scene *s = FindScene(data, sceneName);
    if (!s)
      continue;
    for (const SceneMaterial &m : s->materials) {
      std::string name = m.Name();
      if (seen.insert(name).second)
        plan.push_back({name + ".raw", true, [name] { return MakeMaterialTexture(name); }});
    }
  }
  // A few members stored, so both ways of reading a member are used.
  plan.push_back({"lens2.raw", false, [] { return MakeLensFlare(); }});
  const char *ids = "123456789abcd";
  for (int i = 0; i < 13; ++i)
    plan.push_back({std::string(1, ids[i]) + ".gr", i % 4 != 3, [i] { return MakeCaption(i); }});
  for (int i = 0; i < 11; ++i)
    plan.push_back({std::string(1, ids[i]) + ".cry", true, [i] { return MakePicture(i); }});
  plan.push_back({"end.raw", true, [] { return MakeScroller(); }});
  plan.push_back({"vorlanix.raw", true, [] { return MakeLogo(); }});
  const std::vector<Vec3> *flares = &data.flares;
  plan.push_back({"flares.dat", false, [flares] { return FlareFile(*flares); }});
  return plan;
}

std::vector<Member> BuildMembers(const DataSet &data) {
  std::vector<Member> members;
  for (const MemberPlan &p : PlanMembers(data))
    members.push_back({p.name, p.make(), p.deflate});
  return members;
}
