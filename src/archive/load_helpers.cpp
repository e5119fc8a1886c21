// Start-up helpers of the demo: register the data archive, load a whole file.
#include <new>

#include "archive/zfs.h"

namespace {
DataArchive *dataArchive = nullptr; // kept for the record; lookups go through ArchiveList
}

void OpenDataArchive(std::string_view name) {
  dataArchive = zfsOpenArchive(name);
}

std::vector<uint8_t> LoadPackedMember(std::string_view name) {
  PackedFile file;
  zfsAssign(file, name);
  zfsReset(file, 1);
  zfsIOResult(); // a missing file reads as an empty one
  int32_t size = zfsFileSize(file);
  std::vector<uint8_t> block;
  if (!zfsSizeIsPossible(file)) {
    // Don't allocate what a broken directory claims.
    zfsClose(file);
    zfsLastError = kErrorBadZip;
    return block;
  }
  if (size > 0) {
    try {
      block.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc &) {
      // A size from a broken directory can be absurd; report it instead of dying.
      zfsClose(file);
      zfsLastError = kErrorNoMemory;
      return {};
    }
    zfsBlockRead(file, block.data(), size);
  }
  zfsClose(file);
  return block;
}
