/*
 * Supplies the inputs and surroundings for archive tests: deflated and generated bytes, ZIP images
 * built in memory, temporary folders and a process without free descriptors. ZipBuilder appends to
 * one growing buffer: Add notes a member's offset, sizes and CRC in a list and has AddRaw write
 * the local header, and Finish turns that list into the central directory, so it comes after the
 * last Add. The three guard types undo their effect in their destructors.
 */
#include "tests/archive/zip_builder.h"
#include "tests/temp_folder.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace vxtest {

namespace {
// Low byte first, with anything above 16 bits dropped. Put32 builds on this, so 0x04034B50 becomes
// the bytes 50 4B 03 04.
void Put16(Bytes &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes &b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
} // namespace

Bytes RawDeflate(const Bytes &plain, int level, int strategy) {
  z_stream z{};
  // Negative window bits give a raw stream without zlib header or checksum, the form that ZIP
  // method 8 holds.
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // A single deflate call must take the whole input, so the buffer has room for the worst case.
  Bytes out(deflateBound(&z, plain.size()) + 64);
  z.next_in = const_cast<Bytef *>(plain.data());
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END)
    throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes ZlibInflateRaw(const Bytes &packed, size_t expectedSize) {
  z_stream z{};
  inflateInit2(&z, -15);
  Bytes out(expectedSize);
  z.next_in = const_cast<Bytef *>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

Bytes MakeData(size_t size, int kind, uint32_t seed) {
  // The standard fixes mt19937's sequence, and the code takes remainders of raw draws, not a
  // library distribution, so a seed gives the same bytes on every platform.
  std::mt19937 rng(seed);
  Bytes d(size);
  static const char *words[] = {"vorlanix ", "tunnel ", "mirror ", "scene ", "camera ",
                                "flare ",    "ghost ",  "morph ",  "\n",     "the "};
  size_t i = 0;
  while (i < size) {
    switch (kind) {
    case 0: {
      const char *w = words[rng() % 10];
      while (*w != '\0' && i < size)
        d[i++] = static_cast<uint8_t>(*w++);
      break;
    }
    case 1: {
      size_t pixel = i / 3;
      // Neighbouring pixels differ little: i = 4 is pixel 1, channel 1, and gives 1 + 40 plus
      // noise of 0 to 2, so 41 to 43.
      d[i] = static_cast<uint8_t>((pixel % 256) + (i % 3) * 40 + (rng() % 3));
      ++i;
      break;
    }
    case 2:
      d[i++] = static_cast<uint8_t>(rng());
      break;
    default: {
      uint8_t v = static_cast<uint8_t>(rng() % 4);
      size_t run = 1 + rng() % 300;
      while (run-- > 0 && i < size)
        d[i++] = v;
      break;
    }
    }
  }
  return d;
}

Bytes ToBytes(const std::string &text) {
  return Bytes(text.begin(), text.end());
}

void ZipBuilder::Add(const std::string &name, const Bytes &plain, uint16_t method, int level,
                     int strategy) {
  Bytes data = method == 8 ? RawDeflate(plain, level, strategy) : plain;
  uint32_t crc = static_cast<uint32_t>(crc32(0, plain.data(), static_cast<uInt>(plain.size())));
  // The offset is the buffer's size before AddRaw appends, which is where this member's local
  // header starts.
  central.push_back({name, method, crc, static_cast<uint32_t>(data.size()),
                     static_cast<uint32_t>(plain.size()), static_cast<uint32_t>(bytes.size())});
  AddRaw(name, method, static_cast<uint32_t>(data.size()), static_cast<uint32_t>(plain.size()),
         data);
  // AddRaw wrote a zero CRC; the reader never looks at it, other tools might.
  size_t crcAt = central.back().offset + 14;
  // The CRC field lies 14 bytes into the header, after the 4-byte signature and five 16-bit
  // fields.
  for (int k = 0; k < 4; ++k)
    bytes[crcAt + k] = static_cast<uint8_t>(crc >> (8 * k));
}

// Adds nothing to central, so Finish does not list such a member. The sizes are not compared with
// data, so a test can state false ones.
void ZipBuilder::AddRaw(const std::string &name, uint16_t method, uint32_t compressedSize,
                        uint32_t uncompressedSize, const Bytes &data, uint16_t flags,
                        const Bytes &extra) {
  Put32(bytes, 0x04034B50);
  Put16(bytes, 20);
  Put16(bytes, flags);
  Put16(bytes, method);
  Put16(bytes, 0);
  // The DOS date 1 January 1980: year 0, month 1 shifted left by 5, day 1.
  Put16(bytes, 0x21);
  Put32(bytes, 0);
  Put32(bytes, compressedSize);
  Put32(bytes, uncompressedSize);
  Put16(bytes, static_cast<uint32_t>(name.size()));
  Put16(bytes, static_cast<uint32_t>(extra.size()));
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.insert(bytes.end(), extra.begin(), extra.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
}

void ZipBuilder::Finish() {
  uint32_t start = static_cast<uint32_t>(bytes.size());
  for (const Central &c : central) {
    Put32(bytes, 0x02014B50);
    Put16(bytes, 20);
    Put16(bytes, 20);
    Put16(bytes, 0);
    Put16(bytes, c.method);
    Put16(bytes, 0);
    Put16(bytes, 0x21);
    Put32(bytes, c.crc);
    Put32(bytes, c.compressed);
    Put32(bytes, c.uncompressed);
    Put16(bytes, static_cast<uint32_t>(c.name.size()));
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put16(bytes, 0);
    Put32(bytes, 0);
    Put32(bytes, c.offset);
    bytes.insert(bytes.end(), c.name.begin(), c.name.end());
  }
  uint32_t size = static_cast<uint32_t>(bytes.size()) - start;
  Put32(bytes, 0x06054B50);
  Put16(bytes, 0);
  Put16(bytes, 0);
  Put16(bytes, static_cast<uint32_t>(central.size()));
  Put16(bytes, static_cast<uint32_t>(central.size()));
  Put32(bytes, size);
  Put32(bytes, start);
  Put16(bytes, 0);
}

TempDir::TempDir() {
  path = MakeTempFolder("vx_archive_");
  // Others may need to look in (the unprivileged checks).
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                std::filesystem::perms::others_exec);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::string TempDir::Write(const std::string &name, const Bytes &data) const {
  std::filesystem::path p = path / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
  return p.string();
}

// The old directory is read before the change. Declared after a TempDir, this object is destroyed
// first and so leaves the folder before it is removed.
ChangeDir::ChangeDir(const std::filesystem::path &dir) : old(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}
ChangeDir::~ChangeDir() {
  std::error_code ec;
  std::filesystem::current_path(old, ec);
}

#ifndef _WIN32
NoHandlesLeft::NoHandlesLeft() {
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  // The hard limit stays as it was, so the destructor can raise the soft one again without
  // privileges. With just the three standard streams open, the loop below takes descriptors 3 to
  // 63.
  low.rlim_cur = 64;
  setrlimit(RLIMIT_NOFILE, &low);
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
    fds.push_back(fd);
}

NoHandlesLeft::~NoHandlesLeft() {
  for (int fd : fds)
    close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
}
#endif

} // namespace vxtest
