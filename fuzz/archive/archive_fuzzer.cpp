// Registers the input as an archive and reads every member: whole, in two pieces, and
// through LoadPackedMember.
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "archive/zfs.h"
#include "fuzz/archive/fuzz_file.h"

namespace {

constexpr uint32_t kMaxRead = 1u << 20;

// Only names that exist nowhere on disk: a loose file would be read instead of the member,
// and the fuzzer must not wander through the file system.
bool MemberOnly(const char *name) {
  struct stat st;
  return name[0] != '\0' && stat(name, &st) != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FuzzFile file;
  file.Set(data, size);
  DataArchive *archive = zfsOpenArchive(file.path);
  if (archive == nullptr)
    abort(); // the file exists: registration must succeed
  std::vector<uint8_t> buffer;
  for (ArchiveMember *m = archive->members; m != nullptr; m = m->next) {
    if (!MemberOnly(m->name))
      continue;
    PackedFile f;
    zfsAssign(f, m->name);
    zfsReset(f, 1);
    if (zfsIOResult() != 0)
      continue;
    int32_t total = zfsFileSize(f);
    uint32_t first = static_cast<uint32_t>(total) < 1000 ? static_cast<uint32_t>(total) : 1000;
    uint32_t rest = static_cast<uint32_t>(total) - first;
    if (rest > kMaxRead)
      rest = kMaxRead;
    // Exact-size buffers, so the sanitizer sees any write past what was asked for.
    buffer.assign(first, 0);
    zfsBlockRead(f, buffer.data(), static_cast<int32_t>(first));
    if (zfsIOResult() == 0 && rest > 0) {
      buffer.assign(rest, 0);
      zfsBlockRead(f, buffer.data(), static_cast<int32_t>(rest));
    }
    zfsClose(f);
    // The name may find an earlier member with an equal name: that one is loaded.
    DataArchive *holder = nullptr;
    ArchiveMember *found = nullptr;
    if (!FindArchiveMember(m->name, &holder, &found))
      abort();
    if (found->uncompressedSize <= kMaxRead) {
      std::vector<uint8_t> whole = LoadPackedMember(m->name);
      if (whole.size() > found->uncompressedSize)
        abort();
    }
  }
  zfsCloseArchives();
  zfsIOResult();
  return 0;
}
