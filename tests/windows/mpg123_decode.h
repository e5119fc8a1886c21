// libmpg123's decode of a whole MP3 held in memory, for the checks of the Windows music
// decoder against the Linux one and for the count of gaps in a recording of the show.
#pragma once

#include <mpg123.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vxtest {

// A whole file's bytes; empty when it cannot be read.
inline std::vector<uint8_t> ReadFileBytes(const char *path) {
  std::vector<uint8_t> bytes;
  FILE *file = std::fopen(path, "rb");
  if (!file)
    return bytes;
  uint8_t block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  return bytes;
}

// Interleaved 16-bit samples at the file's own rate and channel count. flags: MPG123_GAPLESS
// for what the Linux build plays, MPG123_IGNORE_INFOFRAME for a decoder that knows no tag.
inline std::vector<int16_t> DecodeWithMpg123(const std::vector<uint8_t> &mp3, long flags) {
  mpg123_init();
  mpg123_handle *h = mpg123_new(nullptr, nullptr);
  mpg123_param(h, MPG123_FLAGS, flags | MPG123_QUIET, 0);
  mpg123_open_feed(h);
  mpg123_feed(h, mp3.data(), mp3.size());
  std::vector<int16_t> pcm;
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    size_t done = 0;
    const int r = mpg123_read(h, buffer.data(), buffer.size(), &done);
    if (done >= 2) {
      const size_t old = pcm.size();
      pcm.resize(old + done / 2);
      std::memcpy(pcm.data() + old, buffer.data(), done - done % 2);
    }
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
      break;
  }
  mpg123_delete(h);
  return pcm;
}

} // namespace vxtest
