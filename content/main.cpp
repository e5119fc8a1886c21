// vorlanix-content OUTDIR [--no-music] [--loose DIR]
// Writes the default data set: OUTDIR/vorlanix.yip (every data file) and OUTDIR/vorlanix.mp3.
// --loose DIR also writes each archive member as a file of its own, for editing; never
// beside the program by default, since a loose file there overrides the archive member.
#include "content/dataset.h"
#include "content/soundtrack.h"
#include "tools/common/command_line.h"
#include "tools/common/whole_file.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Creates missing parent folders too, and an existing folder counts as success. The error_code
// overload reports failure as a value instead of throwing, so the message can name the path.
bool MakeFolder(const std::string &path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec)
    std::fprintf(stderr, "vorlanix-content: %s: cannot create: %s\n", path.c_str(),
                 ec.message().c_str());
  return !ec;
}

const char kUsage[] =
    "usage: vorlanix-content OUTDIR [--no-music] [--loose DIR]\n"
    "Writes the default data set, OUTDIR/vorlanix.yip and OUTDIR/vorlanix.mp3, the same bytes\n"
    "on every run, after checking every rule the show relies on.\n"
    "      --no-music   leave out the soundtrack\n"
    "      --loose DIR  also write every archive member as a file of its own into DIR\n"
    "  -h, --help       print this help\n"
    "      --version    print the version\n";

} // namespace

int main(int argc, char **argv) {
  ToolCommandLine line{"vorlanix-content", kUsage, {}, {}};
  // The flag tells whether an option takes a value: --loose does, --no-music does not.
  ParseToolCommandLine(line, argc, argv, {{"--no-music", false}, {"--loose", true}});
  ToolExpectOperands(line, 1, 1);
  const std::string outDir = line.operands[0];
  std::string looseDir;
  bool music = true;
  // The else branch takes whatever is not --no-music for --loose, so a third option in the table
  // above needs a branch of its own here. If --loose occurs more than once in the list, the last
  // folder wins.
  for (const auto &option : line.options) {
    if (option.first == "--no-music")
      music = false;
    else
      looseDir = option.second;
  }

  auto start = std::chrono::steady_clock::now();
  // Both folders are made before the data set is built, so a bad path ends the run early. An empty
  // looseDir means that no loose files were asked for.
  if (!MakeFolder(outDir) || (!looseDir.empty() && !MakeFolder(looseDir)))
    return 1;

  DataSet data = BuildDataSet();
  // Any fault ends the run before the archive is written, and all of them are listed at once.
  std::vector<std::string> faults = CheckDataSet(data);
  if (!faults.empty()) {
    std::fprintf(stderr, "vorlanix-content: the data set is broken:\n");
    for (const std::string &f : faults)
      std::fprintf(stderr, "  %s\n", f.c_str());
    return 1;
  }
  for (const NamedScene &s : data.scenes) {
    long triangles = 0;
    for (const SceneObject &o : s.scene.objects)
      triangles += o.faceCount;
    std::printf("%-13s %3d objects %2d materials %3d track points %6ld triangles\n", s.name.c_str(),
                s.scene.objectCount, s.scene.materialCount, s.scene.trackLength, triangles);
  }
  std::printf("loading display: %d scene steps + 86 = %d\n", SceneLoadingTicks(data),
              SceneLoadingTicks(data) + 86);

  // The archive and the loose files are both written from this one list, so their contents agree.
  std::vector<Member> members = BuildMembers(data);
  std::string error;
  std::string archive = outDir + "/vorlanix.yip";
  if (!WriteArchive(archive, members, &error)) {
    std::fprintf(stderr, "vorlanix-content: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %zu members\n", archive.c_str(), members.size());

  if (!looseDir.empty()) {
    // Stops at the first failed file; the archive and the loose files written before it remain.
    for (const Member &m : members)
      if (!WriteWholeFile(looseDir + "/" + m.name, m.bytes.data(), m.bytes.size(), &error)) {
        std::fprintf(stderr, "vorlanix-content: %s\n", error.c_str());
        return 1;
      }
  }

  // The soundtrack comes last, so if it fails the exit status is 1 although the new archive is
  // already in place.
  if (music) {
    std::string mp3Path = outDir + "/vorlanix.mp3";
    if (!WriteSoundtrack(mp3Path, &error)) {
      std::fprintf(stderr, "vorlanix-content: %s\n", error.c_str());
      return 1;
    }
  }
  // Covers everything since the folders were made; the steady clock is not disturbed by changes to
  // the system time.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("done in %.1f s\n", seconds);
  return ToolFinishOutput(line, 0);
}
