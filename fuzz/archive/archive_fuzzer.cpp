// Registers the input as an archive and reads every member whole, as the loaders do: in two
// pieces through zfsBlockRead and in one block through LoadPackedMember. Nothing caps a read:
// the size guard alone must keep each block within what the input's bytes can hold, and the
// memory limit set below turns any larger allocation into a reported failure.
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "archive/zfs.h"
#include "fuzz/archive/fuzz_file.h"

namespace {

// Far above what any input of the corpus can hold (1032 bytes a byte of input), far below a
// member size that a header merely states.
constexpr char kMallocLimit[] = "-malloc_limit_mb=256";

// Only names that exist nowhere on disk: a loose file would be read instead of the member,
// and the fuzzer must not wander through the file system.
bool MemberOnly(const char *name) {
  struct stat st;
  return name[0] != '\0' && stat(name, &st) != 0;
}

} // namespace

// The memory limit goes in front of the command line's flags, so that one given there wins.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  static std::vector<char *> args;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, const_cast<char *>(kMallocLimit));
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FuzzFile file;
  file.Set(data, size);
  DataArchive *archive = zfsOpenArchive(file.path);
  if (archive == nullptr)
    abort(); // the file exists: registration must succeed
  std::vector<uint8_t> pieces;
  for (ArchiveMember *m = archive->members; m != nullptr; m = m->next) {
    if (!MemberOnly(m->name))
      continue;
    // The name may find an earlier member with an equal name: that one is read.
    DataArchive *holder = nullptr;
    ArchiveMember *found = nullptr;
    if (!FindArchiveMember(m->name, &holder, &found))
      abort();
    PackedFile f;
    zfsAssign(f, m->name);
    zfsReset(f, 1);
    if (zfsIOResult() != 0)
      continue;
    const bool possible = zfsSizeIsPossible(f);
    const uint32_t total = static_cast<uint32_t>(zfsFileSize(f));
    // Whatever a header states, a block never exceeds what the bytes after the member's data
    // offset could inflate to.
    const uint64_t present = size > found->dataOffset ? size - found->dataOffset : 0;
    if (possible && total > present * 1032)
      abort();
    bool whole = false;
    if (possible) {
      // Exact-size buffers, so the sanitizer sees any write past what was asked for.
      const uint32_t first = total < 1000 ? total : 1000;
      pieces.assign(first, 0);
      zfsBlockRead(f, pieces.data(), static_cast<int32_t>(first));
      whole = zfsIOResult() == 0;
      if (whole && total > first) {
        std::vector<uint8_t> rest(total - first, 0);
        zfsBlockRead(f, rest.data(), static_cast<int32_t>(rest.size()));
        whole = zfsIOResult() == 0;
        pieces.insert(pieces.end(), rest.begin(), rest.end());
      }
    }
    zfsClose(f);
    zfsIOResult();

    std::vector<uint8_t> block = LoadPackedMember(m->name);
    const int32_t code = zfsIOResult();
    if (!possible && (!block.empty() || code != kErrorBadZip))
      abort(); // an impossible size is refused before anything is allocated
    if (possible && block.size() != total)
      abort();
    // Two pieces and one block deliver the same bytes when both reads succeed.
    if (whole && code == 0 && block != pieces)
      abort();
  }
  zfsCloseArchives();
  zfsIOResult();
  return 0;
}
