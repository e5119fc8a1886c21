// The archive file system's file access on Windows: Win32 files behind C runtime descriptors,
// so that a handle is a small positive number as elsewhere. System error numbers pass
// through as the archive's error codes (zfs.h, where 2 to 6 are the system's own numbers), with
// two exceptions: device errors 19 to 31 become 150 to 162, a sharing violation becomes 5
// (access denied).
#include "archive/zfs.h"
#include "archive/zfs_files.h"

// The build defines these two for OpenGL's header; <windows.h> brings its own.
#undef WINGDIAPI
#undef APIENTRY
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

int32_t zfsErrorFromSystem(uint32_t error) {
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) // 19 to 31
    return static_cast<int32_t>(error) + 131;
  if (error == ERROR_SHARING_VIOLATION)
    return kErrorAccessDenied;
  // Never success after a failure, and never a number that reads as one of our own codes.
  if (error == ERROR_SUCCESS || error >= 256)
    return kErrorHardware;
  return static_cast<int32_t>(error);
}

namespace {

int32_t LastSystemCode() {
  return zfsErrorFromSystem(GetLastError());
}

HANDLE SystemHandle(int handle) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(handle));
}

} // namespace

bool zfsIsLooseFile(const char *name) {
  const char *last = name;
  for (const char *p = name; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\' || *p == ':')
      last = p + 1;
  }
  if (last[0] == '.')
    return false;
  const DWORD attributes = GetFileAttributesA(name);
  const DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                        FILE_ATTRIBUTE_DEVICE;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & refused) == 0;
}

int32_t zfsOpenFile(const char *name, int *handle) {
  if (name[0] == '\0')
    return kErrorFileNotFound;
  // Read-only, sharing reading and writing: a read-only file must load, and nothing is locked.
  // A directory is refused with access denied.
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return LastSystemCode();
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    const int err = errno;
    CloseHandle(file);
    return err == EMFILE ? kErrorTooManyOpenFiles : kErrorHardware;
  }
  if (fd == 0) {
    // handle 0 means "never assigned" to a PackedFile; keep descriptor 0 out of it.
    const int moved = _dup(fd);
    _close(fd);
    if (moved < 0)
      return kErrorTooManyOpenFiles;
    fd = moved;
  }
  *handle = fd;
  return 0;
}

int32_t zfsOpenArchiveFile(const char *name, int *handle, uint64_t *size) {
  int fd = -1;
  int32_t code = zfsOpenFile(name, &fd); // a directory cannot be opened: 5
  if (code != 0)
    return code;
  const HANDLE file = SystemHandle(fd);
  LARGE_INTEGER bytes{};
  // A pipe or a device (CON, NUL) is no archive: its reads could wait, or never end.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    code = kErrorNotRegularFile;
  } else if (!GetFileSizeEx(file, &bytes)) {
    code = LastSystemCode();
  }
  if (code != 0) {
    _close(fd);
    return code;
  }
  *handle = fd;
  *size = static_cast<uint64_t>(bytes.QuadPart);
  return 0;
}

int32_t zfsFileBytes(int handle, uint64_t *size) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(SystemHandle(handle), &bytes))
    return LastSystemCode();
  *size = static_cast<uint64_t>(bytes.QuadPart);
  return 0;
}

int64_t zfsReadAt(int handle, uint64_t offset, void *dest, size_t length) {
  const HANDLE file = SystemHandle(handle);
  if (file == INVALID_HANDLE_VALUE)
    return -kErrorInvalidHandle;
  uint8_t *out = static_cast<uint8_t *>(dest);
  size_t done = 0;
  while (done < length) {
    const size_t left = length - done;
    const DWORD ask = left < (DWORD{1} << 30) ? static_cast<DWORD>(left) : DWORD{1} << 30;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD got = 0;
    if (!ReadFile(file, out + done, ask, &got, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF)
        break; // an offset at or past the end
      return -zfsErrorFromSystem(error);
    }
    if (got == 0)
      break;
    done += got;
  }
  return static_cast<int64_t>(done);
}

int64_t zfsReadNext(int handle, void *dest, uint32_t length) {
  const HANDLE file = SystemHandle(handle);
  if (file == INVALID_HANDLE_VALUE)
    return -kErrorInvalidHandle;
  uint8_t *out = static_cast<uint8_t *>(dest);
  uint32_t done = 0;
  while (done < length) {
    DWORD got = 0;
    if (!ReadFile(file, out + done, length - done, &got, nullptr))
      return -LastSystemCode();
    if (got == 0)
      break;
    done += got;
  }
  return static_cast<int64_t>(done);
}

int32_t zfsCloseFile(int handle) {
  if (_close(handle) == 0)
    return 0;
  return errno == EBADF ? kErrorInvalidHandle : kErrorHardware;
}
