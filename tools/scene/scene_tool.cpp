// vorlanix-scene: checks a ".kvo" scene the way the demo loads it, or exports it to OBJ.
//
//   vorlanix-scene info FILE [--archive ARCHIVE]
//   vorlanix-scene export FILE OUT.obj [--archive ARCHIVE]
//
// info prints the counts, the track length, every material and object and the bounds of all
// vertices. export writes the meshes as the show places them at time 0, with an .mtl beside
// naming each material's texture member. A file the demo would reject prints the loader's
// message and exits with 1.
#include "archive/zfs.h"
#include "engine/engine.h"
#include "tools/common/command_line.h"
#include "tools/common/whole_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The text must agree with the option list and commands that main passes to the parser.
const char kUsage[] =
    "usage: vorlanix-scene info FILE [--archive ARCHIVE]\n"
    "       vorlanix-scene export FILE OUT.obj [--archive ARCHIVE]\n"
    "Loads the scene FILE the way the demo does and prints its counts, track length,\n"
    "materials, objects and bounds, or the loader's reason for rejecting it; or writes its\n"
    "meshes, materials and first camera to OUT.obj and the .mtl beside it.\n"
    "      --archive ARCHIVE  read FILE from this archive (a loose FILE here still wins)\n"
    "  -h, --help             print this help\n"
    "      --version          print the version\n";

const char *YesNo(bool flag) {
  return flag ? "yes" : "no";
}

// Expects a scene that LoadScene has accepted: each object's material is used directly as an index
// into scene.materials.
void PrintScene(const Scene &scene, const std::string &name) {
  std::printf("%s\n", name.c_str());
  // Four points make the first segment and every three more add another: 4 gives 1, 7 gives 2. A
  // length below 4 has no whole segment and counts as 0.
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
  // The totals are 64-bit because each object adds its own 32-bit count.
  int64_t vertices = 0, faces = 0;
  for (size_t i = 0; i < scene.objects.size(); ++i) {
    const SceneObject &o = scene.objects[i];
    std::printf("  %zu vertices %d faces %d material %d (%s) position %s trackB %s trackC %s\n", i,
                o.vertexCount, o.faceCount, o.material,
                scene.materials[size_t(o.material)].Name().c_str(), YesNo(o.hasPosition),
                YesNo(o.hasTrackB), YesNo(o.hasTrackC));
    vertices += o.vertexCount;
    faces += o.faceCount;
    // These are the vertices as stored, without the position offset that ExportObj adds, so the
    // bounds can differ from those of the exported file.
    for (const Vec3 &v : *o.vertices) {
      // The first vertex seeds both corners. Starting from zero would pull the origin into the
      // bounds: x values 5 and 7 would give 0 .. 7 in place of 5 .. 7.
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

// What OBJ cannot hold of a track: its first point, where the show starts it.
bool FirstPoint(const Track &track, Vec3 *point) {
  // A track may be absent as well as empty. In both cases *point is left untouched, so the caller
  // must not read it after false.
  if (!track || track->empty())
    return false;
  *point = track->front();
  return true;
}

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(value));
  return text;
}

std::string Point(const Vec3 &v) {
  return Number(v.x) + " " + Number(v.y) + " " + Number(v.z);
}

// "m3_metal1": unique even when two materials share a name or have none.
std::string MaterialName(const Scene &scene, size_t index) {
  std::string name = "m" + std::to_string(index);
  // Spaces, control characters and bytes outside ASCII become underscores, so the name stays one
  // word in the usemtl and newmtl lines. ExportObj and ExportMtl both take it from here, which
  // keeps the two files in agreement.
  for (char c : scene.materials[index].Name())
    name += (c > ' ' && c < 0x7F) ? c : '_';
  return name;
}

// Builds the whole text in memory, object by object: vertices, then texture coordinates, then
// faces. Each object's vertex, colour and texture coordinate arrays must hold at least vertexCount
// entries.
std::string ExportObj(const Scene &scene, const std::string &file, const std::string &mtlName) {
  std::string obj = "# " + file + " from vorlanix-scene export, as the show places it at time 0\n";
  // Just the first camera is exported, and as a comment, since OBJ has no statement for cameras.
  // The line is left out unless both of its tracks have a point.
  const SceneCamera *camera = scene.cameras.empty() ? nullptr : &scene.cameras[0];
  Vec3 eye, target;
  if (camera && FirstPoint(camera->eyeTrack, &eye) && FirstPoint(camera->targetTrack, &target))
    obj += "# camera 0: fov " + Number(camera->fov) + " eye " + Point(eye) + " target " +
           Point(target) + "\n";
  obj += "mtllib " + mtlName + "\n";
  size_t base = 1; // OBJ counts vertices from 1, across the whole file
  for (size_t i = 0; i < scene.objects.size(); ++i) {
    const SceneObject &o = scene.objects[i];
    const size_t count = size_t(o.vertexCount);
    Vec3 offset;
    // An object without a position, or with an empty track, stays at its own coordinates. The
    // reset is needed because FirstPoint does not set offset when it fails.
    if (!o.hasPosition || !FirstPoint(o.positionTrack, &offset))
      offset = {};
    const size_t m = size_t(o.material);
    const float uScale = scene.materials[m].uScale, vScale = scene.materials[m].vScale;
    obj += "o object" + std::to_string(i) + "\nusemtl " + MaterialName(scene, m) + "\n";
    for (size_t v = 0; v < count; ++v) {
      const Vec3 &p = (*o.vertices)[v];
      // The vertex colour follows the coordinates on the same line, a common extension to OBJ that
      // many programs read.
      obj += "v " + Point({p.x + offset.x, p.y + offset.y, p.z + offset.z}) + " " +
             Point((*o.colors)[v]) + "\n";
    }
    // The show's texture row 0 is the picture's top row; OBJ's v runs up from the bottom.
    for (size_t v = 0; v < count; ++v) {
      const TexCoord &t = (*o.texCoords)[v];
      obj += "vt " + Number(t.u * uScale) + " " + Number(t.v * vScale) + "\n";
    }
    // Face indices count from 0 within their object, so base turns them into file-wide numbers.
    // After a first object of 8 vertices base is 9, and the face 0, 1, 2 becomes "f 9/9 10/10
    // 11/11". One number serves both parts because each vertex has written exactly one vt line.
    for (const Face &f : *o.faces) {
      obj += "f";
      for (int32_t index : {f.a, f.b, f.c})
        obj +=
            " " + std::to_string(base + size_t(index)) + "/" + std::to_string(base + size_t(index));
      obj += "\n";
    }
    // Moves on by the vertices written, not by the faces, so that the next object's numbers match
    // its own v and vt lines.
    base += count;
  }
  return obj;
}

std::string ExportMtl(const Scene &scene) {
  std::string mtl = "# the textures are the show's raw pictures: vorlanix-picture to-png NAME.raw\n"
                    "# NAME.png makes a PNG of one\n";
  for (size_t i = 0; i < scene.materials.size(); ++i) {
    const SceneMaterial &m = scene.materials[i];
    mtl += "\nnewmtl " + MaterialName(scene, i) + "\nKd 1 1 1\n";
    // MTL has no statement for additive drawing, so it is passed on as a comment for the person
    // importing the file.
    if (m.additive != 0)
      mtl += "# additive: drawn added to what lies behind, without depth writes\n";
    // A material without a name has no texture file to point to and keeps the plain white colour.
    if (!m.Name().empty())
      mtl += "map_Kd " + m.Name() + ".raw\n";
  }
  return mtl;
}

// OUT.mtl, then OUT.obj: an .obj is never left without its materials.
int Export(const Scene &scene, const std::string &file, const std::string &out) {
  std::string mtlPath = out;
  // Looking for the last dot or slash together tells an extension from a dot in a folder name:
  // "out/a.obj" becomes "out/a.mtl", while "out.d/a" ends its search at the slash and becomes
  // "out.d/a.mtl".
  const size_t dot = mtlPath.find_last_of("./");
  if (dot != std::string::npos && mtlPath[dot] == '.')
    mtlPath.erase(dot);
  mtlPath += ".mtl";
  // The mtllib line gets the bare file name because the two files lie side by side. Without a
  // slash, npos + 1 wraps to 0 and the whole path is taken.
  const std::string obj = ExportObj(scene, file, mtlPath.substr(mtlPath.find_last_of('/') + 1));
  const std::string mtl = ExportMtl(scene);
  PendingFile objFile, mtlFile;
  std::string error;
  // The chain stops at the first failure. Both files are written in full before either is
  // finished, so a write error in one leaves neither under its final name.
  const bool written = BeginWholeFile(mtlPath, mtlFile, &error) &&
                       WriteToWholeFile(mtlFile, reinterpret_cast<const uint8_t *>(mtl.data()),
                                        mtl.size(), &error) &&
                       BeginWholeFile(out, objFile, &error) &&
                       WriteToWholeFile(objFile, reinterpret_cast<const uint8_t *>(obj.data()),
                                        obj.size(), &error) &&
                       FinishWholeFile(mtlFile, &error) && FinishWholeFile(objFile, &error);
  if (!written) {
    // Both records are handed over whichever step failed, so one may not have been begun yet, or
    // may already be finished.
    AbandonWholeFile(objFile);
    AbandonWholeFile(mtlFile);
    std::fprintf(stderr, "vorlanix-scene: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

} // namespace

// Checks the command line, opens the archive if one is given, then loads the scene. Both commands
// work from that one loaded scene, so a file the loader rejects ends here with its message and
// exit code 1.
int main(int argc, char **argv) {
  ToolCommandLine line{"vorlanix-scene", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv, {{"--archive", true}});
  const bool info = ToolCommand(line, {"info", "export"}) == "info";
  // The command word is itself an operand, hence 2 for info and 3 for export.
  ToolExpectOperands(line, info ? 2 : 3, info ? 2 : 3);
  const std::string file = line.operands[1];
  std::string archive;
  // The parser knows a single option here, so its name needs no test; when it is repeated, the
  // last archive is used.
  for (const auto &option : line.options)
    archive = option.second;
  ToolRequireWholeName(line, file);
  ToolRequireWholeName(line, archive);

  InitEngineState();
  if (!archive.empty()) {
    // Discards any earlier I/O result, so that the code read after OpenDataArchive belongs to this
    // archive.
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
  if (!info)
    return ToolFinishOutput(line, Export(scene, file, line.operands[2]));
  PrintScene(scene, file);
  return ToolFinishOutput(line, 0);
}
