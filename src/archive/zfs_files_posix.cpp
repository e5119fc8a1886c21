// The archive file system's file access on POSIX systems, and the one place where errno
// values become our codes.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/zfs.h"
#include "archive/zfs_files.h"

namespace {

// ENOENT means "file not found" only when the directory part exists; a missing directory
// is "path not found", as it always was for these routines.
int32_t OpenErrorCode(const char *path, int err) {
  if (err != ENOENT)
    return zfsErrorFromErrno(err);
  std::string dir(path);
  size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos)
    return kErrorFileNotFound;
  dir.resize(slash == 0 ? 1 : slash);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return kErrorPathNotFound;
  return kErrorFileNotFound;
}

} // namespace

// The whole errno mapping. Codes below 256 are the archive's file error codes (zfs.h: 2 file
// not found to 162 hardware failure); a Linux failure that has no counterpart is reported as the
// device error it most resembles, and anything unforeseen as a hardware failure rather than as
// success.
int32_t zfsErrorFromErrno(int err) {
  switch (err) {
  case 0:
    return 0;
  case ENOENT:
    return kErrorFileNotFound;
  case ENOTDIR:
  case ENAMETOOLONG:
  case ELOOP:
    return kErrorPathNotFound;
  case EMFILE:
  case ENFILE:
    return kErrorTooManyOpenFiles;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
  case ETXTBSY:
  case EBUSY:
    return kErrorAccessDenied;
  case EBADF:
    return kErrorInvalidHandle;
  case ENOMEM:
    return kErrorNoMemory;
  case ENXIO:
  case ENODEV:
  case ENOMEDIUM:
    return kErrorDriveNotReady;
  case ESPIPE:
  case EOVERFLOW:
  case EINVAL:
    return kErrorSeek;
  case EMEDIUMTYPE:
    return kErrorUnknownMedia;
  case EIO:
    return kErrorReadFault;
  default:
    return kErrorHardware;
  }
}

// Loose files count only when they are regular and not hidden (a last component that
// starts with '.'); directories, devices and pipes of that name leave the archive in charge.
bool zfsIsLooseFile(const char *name) {
  const char *last = strrchr(name, '/');
  last = last == nullptr ? name : last + 1;
  if (last[0] == '.')
    return false;
  struct stat st;
  return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

int32_t zfsOpenFile(const char *name, int *handle) {
  // Read-only: a file on a read-only mount or without write permission must still load.
  // Non-blocking, so that a FIFO put in the file's place cannot hang the open.
  int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return OpenErrorCode(name, errno);
  if (fd == 0) {
    // handle 0 means "never assigned" to a PackedFile; keep descriptor 0 out of it.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
    int err = errno;
    close(fd);
    if (moved < 0)
      return zfsErrorFromErrno(err);
    fd = moved;
  }
  *handle = fd;
  return 0;
}

int32_t zfsOpenArchiveFile(const char *name, int *handle, uint64_t *size) {
  int fd = -1;
  int32_t code = zfsOpenFile(name, &fd);
  if (code != 0)
    return code;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    code = zfsErrorFromErrno(errno);
  } else if (S_ISDIR(st.st_mode)) {
    code = kErrorAccessDenied; // a directory is no archive
  } else if (!S_ISREG(st.st_mode)) {
    code = kErrorNotRegularFile; // a pipe's reads would wait for a writer, /dev/zero never ends
  }
  if (code != 0) {
    close(fd);
    return code;
  }
  *handle = fd;
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

int32_t zfsFileBytes(int handle, uint64_t *size) {
  struct stat st;
  if (fstat(handle, &st) != 0)
    return zfsErrorFromErrno(errno);
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

int64_t zfsReadAt(int handle, uint64_t offset, void *dest, size_t length) {
  uint8_t *out = static_cast<uint8_t *>(dest);
  size_t done = 0;
  while (done < length) {
    if (offset + done > static_cast<uint64_t>(INT64_MAX))
      break;
    ssize_t n = pread(handle, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return -static_cast<int64_t>(zfsErrorFromErrno(errno));
    }
    if (n == 0)
      break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t zfsReadNext(int handle, void *dest, uint32_t length) {
  uint8_t *out = static_cast<uint8_t *>(dest);
  uint32_t done = 0;
  while (done < length) {
    ssize_t got = read(handle, out + done, length - done);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return -static_cast<int64_t>(zfsErrorFromErrno(errno));
    }
    if (got == 0)
      break;
    done += static_cast<uint32_t>(got);
  }
  return static_cast<int64_t>(done);
}

int32_t zfsCloseFile(int handle) {
  int rc = close(handle);
  int err = errno;
  // Linux releases the descriptor even when close reports an error (EINTR included).
  if (rc != 0 && err != EINTR)
    return zfsErrorFromErrno(err);
  return 0;
}
