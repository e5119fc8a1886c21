// Test fixtures made in code: raw deflate through zlib, a small ZIP writer, temp folders.
#pragma once

#include <cstdint>
#include <filesystem>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <string>
#include <vector>
#include <zlib.h>

namespace vxtest {

using Bytes = std::vector<uint8_t>;

Bytes RawDeflate(const Bytes &plain, int level = 6, int strategy = Z_DEFAULT_STRATEGY);
Bytes ZlibInflateRaw(const Bytes &packed, size_t expectedSize);

// Compressible data of a given kind: 0 text, 1 RGB-like, 2 noise, 3 runs.
Bytes MakeData(size_t size, int kind, uint32_t seed = 1);
Bytes ToBytes(const std::string &text);

struct ZipBuilder {
  Bytes bytes;
  struct Central {
    std::string name;
    uint16_t method;
    uint32_t crc, compressed, uncompressed, offset;
  };
  std::vector<Central> central;

  // Appends a local header and the data; method 8 compresses with zlib unless the data
  // is given already packed.
  void Add(const std::string &name, const Bytes &plain, uint16_t method = 8, int level = 6,
           int strategy = Z_DEFAULT_STRATEGY);
  // A local header with the fields as given and `data` after it.
  void AddRaw(const std::string &name, uint16_t method, uint32_t compressedSize,
              uint32_t uncompressedSize, const Bytes &data, uint16_t flags = 0,
              const Bytes &extra = {});
  void AppendBytes(const Bytes &more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
  // Central directory and end record.
  void Finish();
};

// A fresh folder under /tmp, removed with everything in it at the end.
struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
  std::string Write(const std::string &name, const Bytes &data) const;
  std::string operator/(const std::string &name) const { return (path / name).string(); }
};

// Makes `dir` the working directory for the life of the object.
struct ChangeDir {
  std::filesystem::path old;
  explicit ChangeDir(const std::filesystem::path &dir);
  ~ChangeDir();
};

#ifndef _WIN32
// Uses up every file descriptor the process may open (its limit lowered to 64 first), so the
// next open fails with EMFILE; closes them and restores the limit at the end. (Windows has
// no such limit to lower.)
struct NoHandlesLeft {
  rlimit saved{};
  std::vector<int> fds;
  NoHandlesLeft();
  ~NoHandlesLeft();
};
#endif

} // namespace vxtest
