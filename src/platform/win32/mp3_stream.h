// What the start of an MP3 file says about its stream: the first frame's format, and the
// LAME info tag with the encoder's delay and padding. The system's MP3 decoder knows nothing
// of the tag: it plays the tag's frame as silence and keeps the delay and padding, so the
// music decoder trims them itself to start at the same sample as a gapless decoder.
#pragma once

#include <cstddef>
#include <cstdint>

struct Mp3Stream {
  size_t audioStart = 0; // the first frame, after any ID3v2 tag
  size_t audioEnd = 0;   // the end of the frames, before any ID3v1 tag
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  uint32_t bitrate = 0;         // of the first frame, bits per second
  uint32_t frameBytes = 0;      // of the first frame, without its padding byte
  uint32_t samplesPerFrame = 0; // 1152 for MPEG-1, 576 for MPEG-2 and 2.5
  bool infoFrame = false;       // the first frame is a Xing/Info tag, not music
  bool gapless = false;         // the tag states the encoder's delay and padding
  uint32_t encoderDelay = 0;    // samples
  uint32_t encoderPadding = 0;  // samples
  uint32_t musicFrames = 0;     // frames after the tag, when the tag counts them; else 0
};

// Every MP3 decoder's own delay: the synthesis filter bank puts out 529 samples before the
// first sample of the signal.
constexpr uint32_t kMp3DecoderDelay = 529;

// Reads the headers; false when no MPEG audio Layer III frame starts the audio data.
bool ReadMp3Stream(const uint8_t *data, size_t size, Mp3Stream *stream);

// The samples (per channel) of a plain decode that belong to the music: skip the first
// `skip`, then keep `keep` (0: all that follow).
struct Mp3Trim {
  uint64_t skip = 0;
  uint64_t keep = 0;
};
Mp3Trim GaplessTrim(const Mp3Stream &stream);
