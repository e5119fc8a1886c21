// PackedFile: one read interface for loose disk files and archive members.
#include <cstring>
#include <new>

#include "archive/zfs.h"
#include "archive/zfs_internal.h"

namespace {

constexpr int32_t kMemberHandle = 0xFFFF;

void ReleaseOpenRecord(PackedFile &file) {
  if (file.mode == kModeMember && file.member != nullptr) {
    delete file.member;
  } else if (file.mode == kModeDisk && file.handle >= 0) {
    zfsCloseFile(file.handle);
  }
  file.member = nullptr;
  file.handle = -1;
  file.mode = kModeClosed;
}

// Reads n bytes of the member at its position into buffer; returns our code.
int32_t ReadMember(OpenMember &m, uint8_t *buffer, uint32_t n) {
  if (m.position >= m.uncompressedSize)
    return 0;
  if (n > m.uncompressedSize - m.position)
    n = m.uncompressedSize - m.position;
  if (m.method == 0) {
    // A stored member may only read its own bytes: a size that runs past its data or the
    // end of the archive is a broken directory, not a short read.
    uint64_t end = uint64_t{m.position} + n;
    if (end > m.compressedSize || uint64_t{m.dataOffset} + end > m.archive->size) {
      return kErrorBadZip;
    }
    int64_t got = zfsReadAt(m.archive->fd, uint64_t{m.dataOffset} + m.position, buffer, n);
    if (got < 0)
      return static_cast<int32_t>(-got);
    m.position += static_cast<uint32_t>(got);
    return 0;
  }
  if (m.method != 8)
    return kErrorUnsupportedMethod;
  int32_t code = InflateRange(m.archive->fd, m.dataOffset, m.compressedSize, m.position, n, buffer);
  if (code != 0)
    return code;
  uint64_t position = uint64_t{m.position} + n;
  m.position = static_cast<uint32_t>(position < m.uncompressedSize ? position : m.uncompressedSize);
  return 0;
}

int32_t ReadDisk(int fd, uint8_t *buffer, uint32_t n) {
  int64_t got = zfsReadNext(fd, buffer, n); // a short read at the end of the file is no error
  return got < 0 ? static_cast<int32_t>(-got) : 0;
}

} // namespace

void zfsAssign(PackedFile &file, std::string_view name) {
  memset(&file, 0, sizeof file);
  file.handle = -1;
  file.mode = kModeClosed;
  CopyName(file.name, name);
}

void zfsReset(PackedFile &file, int32_t recordSize) {
  zfsLastError = 0;
  // Reopening an open record would lose its file or member state; close it first.
  if (file.mode == kModeDisk || file.mode == kModeMember)
    ReleaseOpenRecord(file);
  if (recordSize < 1) {
    zfsLastError = kErrorBadRecordSize;
    return;
  }
  if (zfsIsLooseFile(file.name)) {
    // Read-only: a file on a read-only mount or without write permission must still load.
    int fd = -1;
    zfsLastError = zfsOpenFile(file.name, &fd);
    if (zfsLastError != 0)
      return;
    file.handle = fd;
    file.mode = kModeDisk;
    file.recordSize = recordSize;
    file.member = nullptr;
    return;
  }
  DataArchive *archive = nullptr;
  ArchiveMember *found = nullptr;
  if (ArchiveList == nullptr || !FindArchiveMember(file.name, &archive, &found)) {
    zfsLastError = kErrorFileNotFound;
    return;
  }
  char name[256];
  memcpy(name, file.name, sizeof name);
  memset(&file, 0, sizeof file);
  OpenMember *member = new (std::nothrow) OpenMember;
  if (member == nullptr) {
    zfsLastError = kErrorNoMemory;
    return;
  }
  member->archive = archive;
  member->method = found->method;
  member->dataOffset = found->dataOffset;
  member->compressedSize = found->compressedSize;
  member->uncompressedSize = found->uncompressedSize;
  member->position = 0;
  file.handle = kMemberHandle;
  file.mode = kModeMember;
  file.recordSize = recordSize;
  file.member = member;
  memcpy(file.name, name, sizeof name);
}

int32_t zfsFileSize(PackedFile &file) {
  uint64_t bytes;
  if (file.mode == kModeMember && file.member != nullptr) {
    bytes = file.member->uncompressedSize;
  } else if (file.mode == kModeDisk && file.handle >= 0) {
    int32_t code = zfsFileBytes(file.handle, &bytes);
    if (code != 0) {
      zfsLastError = code;
      return 0;
    }
  } else {
    zfsLastError = kErrorFileNotOpen;
    return 0;
  }
  if (file.recordSize < 1) {
    zfsLastError = kErrorBadRecordSize;
    return 0;
  }
  uint64_t records = bytes / static_cast<uint64_t>(file.recordSize);
  // The result is signed 32-bit; a larger file reports the largest size that fits.
  return records > INT32_MAX ? INT32_MAX : static_cast<int32_t>(records);
}

void zfsBlockRead(PackedFile &file, void *buffer, int32_t count) {
  zfsLastError = 0;
  if (count == 0)
    return;
  if (file.handle == 0) {
    zfsLastError = kErrorFileNotOpen;
    return;
  }
  bool open = (file.mode == kModeMember && file.member != nullptr) ||
              (file.mode == kModeDisk && file.handle >= 0);
  if (!open) {
    zfsLastError = kErrorFileNotOpen;
    return;
  }
  if (count < 0 || file.recordSize < 1) {
    zfsLastError = kErrorBadRecordSize;
    return;
  }
  uint64_t bytes = uint64_t(count) * uint64_t(file.recordSize);
  if (bytes > UINT32_MAX) {
    zfsLastError = kErrorBadRecordSize;
    return;
  }
  uint8_t *out = static_cast<uint8_t *>(buffer);
  if (file.mode == kModeMember) {
    zfsLastError = ReadMember(*file.member, out, static_cast<uint32_t>(bytes));
  } else {
    zfsLastError = ReadDisk(file.handle, out, static_cast<uint32_t>(bytes));
  }
}

void zfsClose(PackedFile &file) {
  zfsLastError = 0;
  if (file.handle == 0) {
    zfsLastError = kErrorFileNotOpen;
    return;
  }
  if (file.mode == kModeMember) {
    delete file.member;
    file.member = nullptr;
    file.mode = kModeClosed;
    return;
  }
  if (file.mode != kModeDisk || file.handle < 0) {
    zfsLastError = kErrorFileNotOpen;
    return;
  }
  zfsLastError = zfsCloseFile(file.handle);
  file.handle = -1;
  file.mode = kModeClosed;
}

bool zfsSizeIsPossible(const PackedFile &file) {
  if (file.mode != kModeMember || file.member == nullptr)
    return true;
  const OpenMember &m = *file.member;
  // Whatever the header claims, the member's data can't go past the end of the archive.
  const uint64_t present = m.archive->size > m.dataOffset ? m.archive->size - m.dataOffset : 0;
  if (m.method == 0)
    return m.uncompressedSize <= m.compressedSize && m.uncompressedSize <= present;
  // A 258-byte match costs at least 2 bits, so no method expands beyond 1032:1. The decoder
  // reads at most one 4 KB buffer (and a few bytes) past the compressed size.
  uint64_t readable = uint64_t{m.compressedSize} + 2 * 4096;
  if (readable > present)
    readable = present;
  return uint64_t{m.uncompressedSize} <= readable * 1032;
}
