// Start-up helpers of the demo: register the data archive, load a whole file.
#include <new>
#include <string>

#include "archive/zfs.h"

namespace {
DataArchive *dataArchive = nullptr; // kept for the record; lookups go through ArchiveList
std::string dataArchiveName;
int32_t dataArchiveCode = 0; // what registering it left in zfsLastError
} // namespace

void OpenDataArchive(std::string_view name) {
  dataArchive = zfsOpenArchive(name);
  dataArchiveName = name;
  dataArchiveCode = zfsLastError;
}

std::string DataArchiveFault() {
  if (dataArchiveCode == 0)
    return {};
  const std::string why = std::string(" (") + zfsErrorText(dataArchiveCode) + ")";
  if (dataArchive == nullptr)
    return dataArchiveName + ": cannot open" + why;
  size_t members = 0;
  for (const ArchiveMember *m = dataArchive->members; m != nullptr; m = m->next)
    ++members;
  if (members == 0)
    return dataArchiveName + ": not a ZIP archive" + why;
  return dataArchiveName + ": damaged after " + std::to_string(members) + " member" +
         (members == 1 ? "" : "s") + why;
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
