// The archive file system: ZIP archives registered at start-up, files opened by name from disk
// or from an archive member, our own DEFLATE decoder, and one error variable.
//
// Nothing here prints or stops the program: every operation records its outcome in
// zfsLastError, which callers read and clear with zfsIOResult.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// ---- error codes -------------------------------------------------------------------------
extern int32_t zfsLastError;

// Returns zfsLastError and sets it to 0.
int32_t zfsIOResult();

// The text that names a code ("O.K.", "File not found", ...); "Unknown error" for others.
const char *zfsErrorText(int32_t code);

constexpr int32_t kErrorFileNotFound = 2;
constexpr int32_t kErrorPathNotFound = 3;
constexpr int32_t kErrorTooManyOpenFiles = 4;
constexpr int32_t kErrorAccessDenied = 5;
constexpr int32_t kErrorInvalidHandle = 6;
constexpr int32_t kErrorFileNotOpen = 103;
constexpr int32_t kErrorDriveNotReady = 152;
constexpr int32_t kErrorSeek = 156;
constexpr int32_t kErrorUnknownMedia = 157;
constexpr int32_t kErrorReadFault = 161;
constexpr int32_t kErrorHardware = 162;
constexpr int32_t kErrorNoMemory = 257;
constexpr int32_t kErrorBadLocalHeader = 259;
constexpr int32_t kErrorNameTooLong = 260;
constexpr int32_t kErrorInflateRead = 262;
constexpr int32_t kErrorBadZip = 263;
constexpr int32_t kErrorUnsupportedMethod = 264;
// zfsReset with a record size below 1, or a zfsBlockRead whose count is negative or whose
// byte count does not fit 32 bits: nothing is opened or read.
constexpr int32_t kErrorBadRecordSize = 265;
// An archive that is a pipe, a device or a socket: reading one could block, or never end.
constexpr int32_t kErrorNotRegularFile = 266;

// The system's file errors become these codes in the file access layer (zfs_files.h).

// ---- archive directory -------------------------------------------------------------------
struct ArchiveMember {
  char name[256]; // as the local header stores it, NUL-terminated
  int32_t method; // 0 stored, 8 deflated, others registered but unreadable
  uint32_t dataOffset;
  uint32_t compressedSize;
  uint32_t uncompressedSize;
  ArchiveMember *next;
};

struct DataArchive {
  int fd;        // opened read-only, shared by every reader of this archive
  uint64_t size; // the archive file's size in bytes, for bounds checks
  ArchiveMember *members;
  DataArchive *next;
};

extern DataArchive *ArchiveList;

// A path longer than 255 bytes is refused with 3 (path not found), never cut to another file.
DataArchive *zfsOpenArchive(std::string_view path);
// Unregisters every archive, closing its file and freeing its members. The demo never
// does this; tools, tests and the fuzzer do between archives.
void zfsCloseArchives();
void NormalizeMemberName(char *text, size_t length);
bool FindArchiveMember(std::string_view name, DataArchive **archive, ArchiveMember **member);

// ---- packed files ------------------------------------------------------------------------
constexpr int32_t kModeClosed = 55216;
constexpr int32_t kModeDisk = 55219;
constexpr int32_t kModeMember = 55220;

struct OpenMember {
  DataArchive *archive;
  int32_t method;
  uint32_t dataOffset;
  uint32_t compressedSize;
  uint32_t uncompressedSize;
  uint32_t position;
};

struct PackedFile {
  int32_t handle; // 0 never assigned, -1 assigned, fd on disk, 0xFFFF on a member
  int32_t mode;   // kModeClosed, kModeDisk or kModeMember
  int32_t recordSize;
  OpenMember *member; // while mode is kModeMember
  char name[256];
};

void zfsAssign(PackedFile &file, std::string_view name);
void zfsReset(PackedFile &file, int32_t recordSize);
// Whole records; a size beyond 2^31 - 1 records reports 2^31 - 1.
int32_t zfsFileSize(PackedFile &file);
void zfsBlockRead(PackedFile &file, void *buffer, int32_t count);
void zfsClose(PackedFile &file);
// False for a record open on a member whose stated size its data can't hold: a stored
// member larger than its data, or a compressed one beyond what DEFLATE's best ratio (1032:1)
// could make of the bytes the decoder may read, and never more than the archive really has
// after the member's data offset. Whole-file loaders check it before they allocate the
// stated size; disk files and closed records pass.
bool zfsSizeIsPossible(const PackedFile &file);

// ---- deflate -----------------------------------------------------------------------------
// Decodes the raw DEFLATE stream at dataOffset from its start, drops the first `skip` bytes
// of output and delivers the next `count` into dest. Returns 0, 262 (the data ran out),
// 263 (invalid data, a distance before the first byte included) or 257 (no memory for
// the decoder). Only dest[0, count) is written; where the stream ends early the bytes past
// its end keep their contents. Decoding stops at the first 32 KB window flush that the
// range ends inside, so faults after that point go unseen.
int32_t InflateRange(int fd, uint32_t dataOffset, uint32_t compressedSize, uint32_t skip,
                     uint32_t count, uint8_t *dest);

// ---- loading helpers ---------------------------------------------------------------------
void OpenDataArchive(std::string_view name);
// What went wrong with the archive the last OpenDataArchive registered, as a line that names
// it ("vorlanix.yip: not a ZIP archive (...)"); empty when it opened and its whole directory
// was read.
std::string DataArchiveFault();
// The whole file (disk or member) in a new block; empty when it can't be opened. The vector
// carries the size, so callers can check it against what their format needs.
std::vector<uint8_t> LoadPackedMember(std::string_view name);
