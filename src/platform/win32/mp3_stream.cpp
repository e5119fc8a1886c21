#include "platform/win32/mp3_stream.h"

#include <cstring>

namespace {

uint32_t ReadBE32(const uint8_t *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Layer III bitrates in kbit/s by index, MPEG-1 and MPEG-2/2.5.
constexpr uint16_t kBitratesV1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                      112, 128, 160, 192, 224, 256, 320, 0};
constexpr uint16_t kBitratesV2[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                      64, 80, 96, 112, 128, 144, 160, 0};
constexpr uint32_t kRatesV1[3] = {44100, 48000, 32000};

struct FrameHeader {
  bool mpeg1 = false;
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  uint32_t bitrate = 0;
  uint32_t frameBytes = 0; // without the padding byte
  uint32_t sideInfoBytes = 0;
};

bool ParseFrameHeader(const uint8_t *p, FrameHeader *h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
    return false;
  const uint32_t version = (p[1] >> 3) & 3; // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
  const uint32_t layer = (p[1] >> 1) & 3;   // 1 is Layer III
  const uint32_t bitrateIndex = p[2] >> 4;
  const uint32_t rateIndex = (p[2] >> 2) & 3;
  if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
    return false;
  h->mpeg1 = version == 3;
  h->sampleRate = kRatesV1[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  h->channels = (p[3] >> 6) == 3 ? 1 : 2;
  h->bitrate = (h->mpeg1 ? kBitratesV1 : kBitratesV2)[bitrateIndex] * 1000u;
  h->frameBytes = (h->mpeg1 ? 144u : 72u) * h->bitrate / h->sampleRate;
  if (h->mpeg1)
    h->sideInfoBytes = h->channels == 1 ? 17 : 32;
  else
    h->sideInfoBytes = h->channels == 1 ? 9 : 17;
  return true;
}

// The tag inside the first frame, if there is one: Xing/Info fields, then LAME's extension
// with the delay and padding in 12 bits each.
void ReadInfoTag(const uint8_t *frame, size_t available, const FrameHeader &h, Mp3Stream *s) {
  const size_t at = 4 + h.sideInfoBytes;
  if (available < at + 8)
    return;
  const uint8_t *tag = frame + at;
  if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0)
    return;
  s->infoFrame = true;
  const uint32_t flags = ReadBE32(tag + 4);
  size_t next = 8;
  if (flags & 1) {
    if (available < at + next + 4)
      return;
    s->musicFrames = ReadBE32(tag + next);
    next += 4;
  }
  next += (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
  // Encoder id (9 bytes), revision, lowpass, peak (4), two replay gains (2 + 2), flags,
  // bitrate: the delay and padding follow, 24 bits in all.
  constexpr size_t kDelayAt = 9 + 1 + 1 + 4 + 2 + 2 + 1 + 1;
  if (available < at + next + kDelayAt + 3)
    return;
  const uint8_t *lame = tag + next;
  if (std::memcmp(lame, "LAME", 4) != 0 && std::memcmp(lame, "Lavf", 4) != 0 &&
      std::memcmp(lame, "Lavc", 4) != 0)
    return;
  const uint8_t *d = lame + kDelayAt;
  s->encoderDelay = (uint32_t{d[0]} << 4) | (d[1] >> 4);
  s->encoderPadding = ((uint32_t{d[1]} & 0x0F) << 8) | d[2];
  s->gapless = true;
}

} // namespace

bool ReadMp3Stream(const uint8_t *data, size_t size, Mp3Stream *stream) {
  *stream = Mp3Stream{};
  size_t start = 0;
  // An ID3v2 tag: "ID3", version, flags, then a 28-bit size in four 7-bit bytes.
  if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
    const uint64_t tagSize = (uint64_t{data[6] & 0x7Fu} << 21) | ((data[7] & 0x7Fu) << 14) |
                             ((data[8] & 0x7Fu) << 7) | (data[9] & 0x7Fu);
    start = 10 + tagSize + ((data[5] & 0x10) ? 10 : 0); // a footer repeats the header
    if (start > size)
      return false;
  }
  size_t end = size;
  if (end >= start + 128 && std::memcmp(data + end - 128, "TAG", 3) == 0)
    end -= 128;
  if (end < start + 4)
    return false;
  FrameHeader h;
  if (!ParseFrameHeader(data + start, &h))
    return false;
  stream->audioStart = start;
  stream->audioEnd = end;
  stream->sampleRate = h.sampleRate;
  stream->channels = h.channels;
  stream->bitrate = h.bitrate;
  stream->frameBytes = h.frameBytes;
  stream->samplesPerFrame = h.mpeg1 ? 1152 : 576;
  ReadInfoTag(data + start, end - start, h, stream);
  return true;
}

Mp3Trim GaplessTrim(const Mp3Stream &stream) {
  Mp3Trim trim;
  if (stream.infoFrame)
    trim.skip += stream.samplesPerFrame; // the tag's frame decodes as silence
  if (!stream.gapless)
    return trim;
  const uint64_t total = uint64_t{stream.musicFrames} * stream.samplesPerFrame;
  const uint64_t cut = uint64_t{stream.encoderDelay} + stream.encoderPadding;
  if (stream.musicFrames > 0 && total <= cut)
    return trim; // a tag that would leave nothing is not to be trusted
  trim.skip += stream.encoderDelay + kMp3DecoderDelay;
  if (stream.musicFrames > 0)
    trim.keep = total - cut;
  return trim;
}
