// vorlanix-scene: checks a ".kvo" scene the way the demo loads it.
//
//   vorlanix-scene info FILE [--archive ARCHIVE]
//
// Prints the counts, the track length, every material and object and the bounds of all
// vertices. A file the demo would reject prints the loader's message and exits with 1.
#include "archive/zfs.h"
#include "engine/engine.h"
#include "tools/common/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: vorlanix-scene info FILE [--archive ARCHIVE]\n"
    "Loads the scene FILE the way the demo does and prints its counts, track length,\n"
    "materials, objects and bounds, or the loader's reason for rejecting it.\n"
    "      --archive ARCHIVE  read FILE from this archive (a loose FILE here still wins)\n"
    "  -h, --help             print this help\n"
    "      --version          print the version\n";

const char *YesNo(bool flag) {
  return flag ? "yes" : "no";
}

void PrintScene(const Scene &scene, const std::string &name) {
  std::printf("%s\n", name.c_str());
  const int32_t segments = scene.trackLength >= 4 ? (scene.trackLength - 1) / 3 : 0;
  std::printf("track length %d (%d segment%s)\n", scene.trackLength, segments,
              segments == 1 ? "" : "s");
  std::printf("materials %d\n", scene.materialCount);
  for (size_t i = 0; i < scene.materials.size(); ++i) {
    const SceneMaterial &m = scene.materials[i];
    std::printf("  %zu %-9s additive %g texture %u scale %g x %g\n", i, m.Name().c_str(),
                double(m.additive), m.textureId, double(m.uScale), double(m.vScale));
  }
  std::printf("cameras %d\n", scene.cameraCount);
  for (size_t i = 0; i < scene.cameras.size(); ++i)
    std::printf("  %zu fov %g\n", i, double(scene.cameras[i].fov));
  std::printf("objects %d\n", scene.objectCount);
  Vec3 lo{}, hi{};
  bool any = false;
  int64_t vertices = 0, faces = 0;
  for (size_t i = 0; i < scene.objects.size(); ++i) {
    const SceneObject &o = scene.objects[i];
    std::printf("  %zu vertices %d faces %d material %d (%s) position %s trackB %s trackC %s\n", i,
                o.vertexCount, o.faceCount, o.material,
                scene.materials[size_t(o.material)].Name().c_str(), YesNo(o.hasPosition),
                YesNo(o.hasTrackB), YesNo(o.hasTrackC));
    vertices += o.vertexCount;
    faces += o.faceCount;
    for (const Vec3 &v : *o.vertices) {
      if (!any) {
        lo = hi = v;
        any = true;
      }
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
  }
  std::printf("total vertices %lld faces %lld\n", static_cast<long long>(vertices),
              static_cast<long long>(faces));
  if (any)
    std::printf("bounds (%g, %g, %g) .. (%g, %g, %g)\n", double(lo.x), double(lo.y), double(lo.z),
                double(hi.x), double(hi.y), double(hi.z));
  else
    std::printf("bounds none\n");
  std::printf("trailer 0x%08X\n", scene.trailer);
}

} // namespace

int main(int argc, char **argv) {
  ToolCommandLine line{"vorlanix-scene", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv, {{"--archive", true}});
  ToolCommand(line, {"info"});
  ToolExpectOperands(line, 2, 2);
  const std::string file = line.operands[1];
  std::string archive;
  for (const auto &option : line.options)
    archive = option.second;
  ToolRequireWholeName(line, file);
  ToolRequireWholeName(line, archive);

  InitEngineState();
  if (!archive.empty()) {
    zfsIOResult();
    OpenDataArchive(archive);
    if (int32_t code = zfsIOResult()) {
      std::fprintf(stderr, "%s: cannot open archive (%s)\n", archive.c_str(), zfsErrorText(code));
      return 1;
    }
  }
  Scene scene;
  std::string error;
  if (!LoadScene(scene, file, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  PrintScene(scene, file);
  return ToolFinishOutput(line, 0);
}
