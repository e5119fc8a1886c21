// Helpers shared by the archive file system's own files; not for other modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "archive/zfs_files.h" // zfsReadAt and the rest of the system's file access

inline uint16_t ReadLE16(const uint8_t *p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadLE32(const uint8_t *p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Names are text of at most 255 bytes, kept NUL-terminated in 256.
inline void CopyName(char (&dest)[256], std::string_view name) {
  size_t length = name.size() < 255 ? name.size() : 255;
  memcpy(dest, name.data(), length);
  dest[length] = '\0';
}
