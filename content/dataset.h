// The default data set as a whole: every scene under its file name, the flare table, the
// archive members, the structural checks the program's fixed indices rely on, and the archive.
#pragma once

#include "engine/scene.h"
#include "tools/common/zip_writer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct NamedScene {
  std::string name; // "tunnel.kvo"
  Scene scene;
};

struct DataSet {
  std::vector<NamedScene> scenes;
  std::vector<Vec3> flares;
};

// The loading display advances 371 times: 60 steps of the driver, 26 single pictures, and
// one step per object of every scene loaded after "loading.kvo" and per material of the
// scenes whose textures are loaded by name. The scenes' share must be exactly this.
constexpr int kSceneLoadingTicks = 285;

const Scene *FindScene(const DataSet &data, const std::string &name);

// The scenes' share of the loading display, counted the way the driver loads them.
int SceneLoadingTicks(const DataSet &data);

// Builds every scene and the flares; the tunnel's object count is chosen so that the loading
// display ends at exactly 100 percent.
DataSet BuildDataSet();

// Every structural fault of the data set, one readable line each; empty when all is well.
std::vector<std::string> CheckDataSet(const DataSet &data);

// Every archive member: scenes, material textures, flare picture, captions, pictures,
// scroller, logo and flare table, in a fixed order. A plan names the members and makes each
// on demand (drawing the pictures is the slow part); it refers to `data`, which must outlive it.
struct MemberPlan {
  std::string name;
  bool deflate = true;
  std::function<std::vector<uint8_t>()> make;
};
std::vector<MemberPlan> PlanMembers(const DataSet &data);
std::vector<Member> BuildMembers(const DataSet &data);

// "flares.dat": three little-endian 32-bit reals per point.
std::vector<uint8_t> FlareFile(const std::vector<Vec3> &flares);

// The scenes whose material textures are loaded by name ("<name>.raw").
std::vector<std::string> ScenesWithNamedTextures();
