// LoadScene on fuzzed bytes stored as a member of a small ZIP archive, then every renderer on
// whatever loaded, against the counting GL recorder. Malformed scenes must be rejected without
// any read or write out of bounds.
#include "archive/zfs.h"
#include "engine/engine.h"
#include "gl_recorder/gl_recorder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One stored member, its central directory entry and the end record. The CRC is left 0: the
// archive file system does not check it.
std::vector<uint8_t> StoredZip(const std::string &name, const uint8_t *data, size_t size) {
  std::vector<uint8_t> zip;
  Put32(zip, 0x04034B50);
  for (uint32_t v : {20u, 0u, 0u, 0u, 0u}) // version, flags, method, time, date
    Put16(zip, v);
  Put32(zip, 0);
  Put32(zip, uint32_t(size));
  Put32(zip, uint32_t(size));
  Put16(zip, uint32_t(name.size()));
  Put16(zip, 0);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), data, data + size);
  const uint32_t central = uint32_t(zip.size());
  Put32(zip, 0x02014B50);
  for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) // made by, needed, flags, method, time, date
    Put16(zip, v);
  Put32(zip, 0);
  Put32(zip, uint32_t(size));
  Put32(zip, uint32_t(size));
  for (uint32_t v : {uint32_t(name.size()), 0u, 0u, 0u, 0u})
    Put16(zip, v);
  Put32(zip, 0);
  Put32(zip, 0); // local header at 0
  zip.insert(zip.end(), name.begin(), name.end());
  const uint32_t centralSize = uint32_t(zip.size()) - central;
  Put32(zip, 0x06054B50);
  for (uint32_t v : {0u, 0u, 1u, 1u})
    Put16(zip, v);
  Put32(zip, centralSize);
  Put32(zip, central);
  Put16(zip, 0);
  return zip;
}

char scratch[] = "/tmp/vx-fuzz-scene-XXXXXX";

void RemoveScratch() {
  std::remove((std::string(scratch) + "/fuzz.yip").c_str());
  rmdir(scratch);
}

std::string ArchivePath() {
  static std::string path = [] {
    if (!mkdtemp(scratch))
      std::abort();
    std::atexit(RemoveScratch);
    return std::string(scratch) + "/fuzz.yip";
  }();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool once = [] {
    InitEngineState();
    GlRecorderSetCountOnly(true);
    return true;
  }();
  (void)once;
  const std::string path = ArchivePath();
  // A member name in a folder that does not exist on disk: no loose file can shadow it.
  const char *member = "vx-fuzz-no-such-folder/scene.kvo";
  const std::vector<uint8_t> zip = StoredZip(member, data, size);
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(zip.data(), 1, zip.size(), f);
    std::fclose(f);
  }
  OpenDataArchive(path);
  zfsIOResult();

  Scene scene;
  std::string error;
  if (LoadScene(scene, member, &error)) {
    for (float time : {0.0f, 0.5f, 1.75f, 40.0f, -3.0f}) {
      DrawScene(scene, time);
      DrawSceneWire(scene, time);
      DrawSingleObject(scene, time, 0, 1, 1, 1, 1);
      DrawSingleObjectFlipped(scene, time, scene.objectCount - 1, 0.5f, 1, 0, 0);
    }
  } else if (error.empty()) {
    std::abort(); // a rejected scene always says why
  }
  zfsCloseArchives();
  return 0;
}
