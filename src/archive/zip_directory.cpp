// Registered archives and their member directories, read from the local file headers.
#include <cstring>
#include <new>

#include "archive/zfs.h"
#include "archive/zfs_internal.h"

DataArchive *ArchiveList = nullptr;

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr size_t kLocalHeaderSize = 30;

// The header being scanned; process-wide scratch, so registration is single-threaded.
uint8_t headerScratch[kLocalHeaderSize + 255 + 255];

void Unlink(DataArchive *archive) {
  DataArchive **link = &ArchiveList;
  while (*link != nullptr && *link != archive)
    link = &(*link)->next;
  if (*link == archive)
    *link = archive->next;
}

// Reads exactly `length` bytes at `offset`; 0 when done, -1 at the end of the file, or
// our code for a platform failure.
int32_t ReadExact(int fd, uint64_t offset, uint8_t *dest, size_t length) {
  int64_t got = zfsReadAt(fd, offset, dest, length);
  if (got < 0)
    return static_cast<int32_t>(-got);
  return static_cast<size_t>(got) == length ? 0 : -1;
}

// Walks the local headers from offset 0. Returns 0, 259 or 260, or a platform code.
int32_t ScanMembers(DataArchive *archive) {
  ArchiveMember **tail = &archive->members;
  uint64_t offset = 0;
  for (;;) {
    uint8_t *h = headerScratch;
    int32_t r = ReadExact(archive->fd, offset, h, 4);
    if (r > 0)
      return r;
    if (r < 0)
      return kErrorBadLocalHeader;
    uint32_t signature = ReadLE32(h);
    if (signature == kCentralHeaderSignature)
      return 0;
    if (signature != kLocalHeaderSignature)
      return kErrorBadLocalHeader;
    r = ReadExact(archive->fd, offset + 4, h + 4, kLocalHeaderSize - 4);
    if (r > 0)
      return r;
    if (r < 0)
      return kErrorBadLocalHeader;
    uint16_t nameLength = ReadLE16(h + 26);
    uint16_t extraLength = ReadLE16(h + 28);
    if (nameLength > 255 || extraLength > 255)
      return kErrorNameTooLong;
    uint8_t *name = h + kLocalHeaderSize;
    r = ReadExact(archive->fd, offset + kLocalHeaderSize, name, size_t{nameLength} + extraLength);
    if (r > 0)
      return r;
    if (r < 0)
      return kErrorBadLocalHeader;
    uint64_t dataOffset = offset + kLocalHeaderSize + nameLength + extraLength;
    // Offsets are 32-bit in this format: a header beyond 4 GB can't be described.
    if (dataOffset > UINT32_MAX)
      return kErrorBadLocalHeader;
    uint32_t compressedSize = ReadLE32(h + 18);

    ArchiveMember *member = new (std::nothrow) ArchiveMember;
    if (member != nullptr) {
      memcpy(member->name, name, nameLength);
      member->name[nameLength] = '\0';
      member->method = ReadLE16(h + 8);
      member->dataOffset = static_cast<uint32_t>(dataOffset);
      member->compressedSize = compressedSize;
      member->uncompressedSize = ReadLE32(h + 22);
      member->next = nullptr;
      *tail = member;
      tail = &member->next;
    }
    // A member that can't be recorded is left out; the next signature read clears the code.
    offset = dataOffset + compressedSize;
  }
}

} // namespace

DataArchive *zfsOpenArchive(std::string_view path) {
  zfsLastError = 0;
  DataArchive *archive = new (std::nothrow) DataArchive;
  if (archive == nullptr) {
    zfsLastError = kErrorNoMemory;
    return nullptr;
  }
  archive->fd = -1;
  archive->size = 0;
  archive->members = nullptr;
  archive->next = nullptr;
  DataArchive **link = &ArchiveList;
  while (*link != nullptr)
    link = &(*link)->next;
  *link = archive;

  char name[256];
  CopyName(name, path);
  int fd = -1;
  uint64_t size = 0;
  // Cut to 255 bytes, the path could name another file: one that is there.
  int32_t code = path.size() > 255 ? kErrorPathNotFound : zfsOpenArchiveFile(name, &fd, &size);
  if (code != 0) {
    Unlink(archive);
    delete archive;
    zfsLastError = code;
    return nullptr;
  }
  archive->fd = fd;
  archive->size = size;
  zfsLastError = ScanMembers(archive);
  return archive;
}

void zfsCloseArchives() {
  while (ArchiveList != nullptr) {
    DataArchive *archive = ArchiveList;
    ArchiveList = archive->next;
    while (archive->members != nullptr) {
      ArchiveMember *member = archive->members;
      archive->members = member->next;
      delete member;
    }
    if (archive->fd >= 0)
      zfsCloseFile(archive->fd);
    delete archive;
  }
}

void NormalizeMemberName(char *text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '/') {
      text[i] = '\\';
    } else if (c >= 'a' && c <= 'z') {
      text[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
}

bool FindArchiveMember(std::string_view name, DataArchive **archive, ArchiveMember **member) {
  char key[256];
  size_t keyLength = name.size() < 255 ? name.size() : 255;
  memcpy(key, name.data(), keyLength);
  NormalizeMemberName(key, keyLength);
  char candidate[256];
  for (DataArchive *a = ArchiveList; a != nullptr; a = a->next) {
    for (ArchiveMember *m = a->members; m != nullptr; m = m->next) {
      size_t length = strlen(m->name);
      if (length != keyLength)
        continue;
      memcpy(candidate, m->name, length);
      NormalizeMemberName(candidate, length);
      if (memcmp(candidate, key, length) == 0) {
        if (archive != nullptr)
          *archive = a;
        if (member != nullptr)
          *member = m;
        return true;
      }
    }
  }
  return false;
}
