/*
 * Turns RGB pixels into a PNG in memory, then passes it to WriteWholeFile. Rows gain a filter byte
 * and go uncompressed into a zlib stream, which becomes the single IDAT chunk. The CRC table must
 * be filled before the first chunk is built.
 */
#include "tools/capture/png_writer.h"
#include "tools/common/whole_file.h"

#include <new>

namespace {

uint32_t crcTable[256];

void MakeCrcTable() {
  // Entry 0 stays 0 even once filled, so entry 1 shows whether the table is ready.
  if (crcTable[1])
    return;
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crcTable[n] = c;
  }
}

uint32_t Crc(const uint8_t *data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i)
    crc = crcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutU32(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The length counts the body alone, but the CRC covers the type letters too, so `start` is taken
// after the length is written.
void Chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &body) {
  PutU32(out, static_cast<uint32_t>(body.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutU32(out, Crc(out.data() + start, out.size() - start));
}

} // namespace

std::vector<uint8_t> EncodePng(const uint8_t *rgb, int width, int height) {
  MakeCrcTable();
  // Filtered scanlines: filter byte 0 (none) in front of every row.
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb + y * rowBytes, rgb + (y + 1) * rowBytes);
  }
  // zlib stream of stored blocks.
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  // A stored block's length has 16 bits, so 70000 raw bytes become blocks of 65535 and 4465. Empty
  // input still yields one block, as the stream needs one marked last.
  do {
    size_t n = raw.size() - pos;
    if (n > 65535)
      n = 65535;
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
  } while (pos < raw.size());
  // Adler-32 runs over the raw bytes, not the block headers. A single zero byte leaves both sums
  // at 1, stored as 00 01 00 01.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutU32(z, (b << 16) | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(width));
  PutU32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

bool WritePng(const std::string &path, const uint8_t *rgb, int width, int height,
              std::string *error) {
  std::vector<uint8_t> png;
  try {
    // Encoding ends before the file is touched, so running out of memory here leaves an earlier
    // file as it was.
    png = EncodePng(rgb, width, height);
  } catch (const std::bad_alloc &) {
    *error = path + ": not enough memory to encode " + std::to_string(width) + "x" +
             std::to_string(height) + " pixels";
    return false;
  }
  return WriteWholeFile(path, png.data(), png.size(), error);
}
