// zfsLastError and its texts.
#include "archive/zfs.h"

// Shared by the whole program; 0 means that no error is pending.
int32_t zfsLastError = 0;

// Reading the code also clears it, so a second call in a row returns 0. A caller that needs the
// code later must keep the returned value, and one that wants to discard an old error can call
// this and ignore the result.
int32_t zfsIOResult() {
  int32_t code = zfsLastError;
  zfsLastError = 0;
  return code;
}

// The result points to a string literal: it is never null, stays valid and must not be freed. The
// pending error is neither read nor cleared here.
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
    // By the rule above, 150 stands for device error 19. Named constants share this switch with
    // plain numbers, so a constant equal to one of them would not compile.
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
  case kErrorNotRegularFile:
    return "Not a regular file";
  default:
    // Codes without a case, negative ones included, end here.
    return "Unknown error";
  }
}
