// zfsLastError, its texts, and the one place where Linux errno values become our codes.
#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "archive/zfs.h"

int32_t zfsLastError = 0;

int32_t zfsIOResult() {
  int32_t code = zfsLastError;
  zfsLastError = 0;
  return code;
}

const char *zfsErrorText(int32_t code) {
  switch (code) {
  case 0:
    return "O.K.";
  case kErrorFileNotFound:
    return "File not found";
  case kErrorPathNotFound:
    return "Path not found";
  case kErrorTooManyOpenFiles:
    return "Too many open files (no handles left)";
  case kErrorAccessDenied:
    return "Access denied (file was opened Read Only)";
  case kErrorInvalidHandle:
    return "Invalid file handle";
  case kErrorFileNotOpen:
    return "File not open";
  // Device errors: the platform's device error number plus 131.
  case 150:
    return "Disk is write-protected";
  case 151:
    return "Unknown unit";
  case kErrorDriveNotReady:
    return "Drive not ready";
  case 153:
    return "Unknown command";
  case 154:
    return "CRC error in data";
  case 155:
    return "Bad drive request structure length";
  case kErrorSeek:
    return "Disk seek error";
  case kErrorUnknownMedia:
    return "Unknown media type";
  case 158:
    return "Sector not found";
  case 159:
    return "Printer out of paper";
  case 160:
    return "Device write fault";
  case kErrorReadFault:
    return "Device read fault";
  case kErrorHardware:
    return "Hardware failure";
  case kErrorNoMemory:
    return "Error allocating a new pointer (Not enough mem?)";
  case kErrorBadLocalHeader:
    return "Missing or invalid local file header in ZIP file";
  case kErrorNameTooLong:
    return "Error reading zip local file header (too long file name)";
  case kErrorInflateRead:
    return "Read error while uncompressing";
  case kErrorBadZip:
    return "Error in ZIP file";
  case kErrorUnsupportedMethod:
    return "Compression method not supported";
  case kErrorBadRecordSize:
    return "Invalid record size or record count";
  default:
    return "Unknown error";
  }
}

// The whole errno mapping. Codes below 256 keep the numbering of the classic file
// routines; a Linux failure that has no counterpart is reported as the device error it
// most resembles, and anything unforeseen as a hardware failure rather than as success.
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

// ENOENT means "file not found" only when the directory part exists; a missing directory
// is "path not found", as it always was for these routines.
int32_t zfsOpenErrorCode(const char *path, int err) {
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
