// The Windows music layer trims what the system's MP3 codec puts out (every frame decoded,
// the info tag's frame as silence, nothing cut) to what a gapless decoder gives. Checked here
// against libmpg123 on MP3s made by LAME: a plain decode cut by ReadMp3Stream/GaplessTrim must
// equal mpg123's gapless decode sample for sample.
#include "platform/win32/mp3_stream.h"
#include "tests/windows/mpg123_decode.h"

#include <gtest/gtest.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Encoding {
  const char *what;
  int rate;
  int channels;
  bool infoTag;
  bool id3; // an ID3v2 tag before the frames and an ID3v1 tag after them
};

std::vector<int16_t> Signal(int rate, int channels, int frames) {
  std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
  uint32_t noise = 1;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      const double tone = std::sin(i * (440.0 + 110 * c) * 6.2831853 / rate);
      const double click = (i % 5000) < 3 ? 0.6 : 0.0; // sharp edges show any shift
      pcm[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(
          9000 * tone + 20000 * click + static_cast<int32_t>(noise >> 20) - 2048);
    }
  }
  return pcm;
}

std::vector<uint8_t> Encode(const Encoding &e, const std::vector<int16_t> &pcm) {
  lame_global_flags *lame = lame_init();
  lame_set_in_samplerate(lame, e.rate);
  lame_set_out_samplerate(lame, e.rate);
  lame_set_num_channels(lame, e.channels);
  lame_set_mode(lame, e.channels == 1 ? MONO : JOINT_STEREO);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, e.rate > 32000 ? 128 : 64);
  lame_set_bWriteVbrTag(lame, e.infoTag ? 1 : 0);
  lame_set_write_id3tag_automatic(lame, 0);
  EXPECT_GE(lame_init_params(lame), 0);
  std::vector<uint8_t> mp3(pcm.size() * 2 + 100000);
  const int frames = static_cast<int>(pcm.size()) / e.channels;
  int size = 0;
  std::vector<int16_t> left(frames), right(frames);
  for (int i = 0; i < frames; ++i) {
    left[i] = pcm[static_cast<size_t>(i) * e.channels];
    right[i] = pcm[static_cast<size_t>(i) * e.channels + e.channels - 1];
  }
  size = lame_encode_buffer(lame, left.data(), right.data(), frames, mp3.data(),
                            static_cast<int>(mp3.size()));
  size += lame_encode_flush(lame, mp3.data() + size, static_cast<int>(mp3.size()) - size);
  mp3.resize(static_cast<size_t>(size));
  if (e.infoTag) {
    unsigned char tag[2880];
    const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    EXPECT_GT(tagSize, 0u);
    std::memcpy(mp3.data(), tag, tagSize);
  }
  lame_close(lame);
  if (e.id3) {
    // ID3v2.3 with a 300-byte body (size in 7-bit bytes), and a 128-byte ID3v1 tag.
    std::vector<uint8_t> head = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 300 - 256};
    head.resize(10 + 300, 0);
    std::vector<uint8_t> tail(128, 0);
    std::memcpy(tail.data(), "TAG", 3);
    mp3.insert(mp3.begin(), head.begin(), head.end());
    mp3.insert(mp3.end(), tail.begin(), tail.end());
  }
  return mp3;
}

// Without gapless decoding and with the tag's frame decoded as music, as the system's codec
// does it; and gapless, as the Linux build plays it.
std::vector<int16_t> Decode(const std::vector<uint8_t> &mp3, bool gapless) {
  return vxtest::DecodeWithMpg123(mp3, gapless ? MPG123_GAPLESS : MPG123_IGNORE_INFOFRAME);
}

TEST(Mp3Trim, PlainDecodeCutToTheGaplessSamples) {
  const Encoding kCases[] = {
      {"MPEG-1 stereo with info tag", 44100, 2, true, false},
      {"MPEG-1 stereo with info tag and ID3 tags", 44100, 2, true, true},
      {"MPEG-2 mono with info tag", 22050, 1, true, false},
      {"MPEG-1 stereo without a tag", 44100, 2, false, false},
  };
  for (const Encoding &e : kCases) {
    SCOPED_TRACE(e.what);
    const int frames = e.rate * 3 / 2 + 77; // not a whole number of MP3 frames
    const std::vector<uint8_t> mp3 = Encode(e, Signal(e.rate, e.channels, frames));
    Mp3Stream stream;
    ASSERT_TRUE(ReadMp3Stream(mp3.data(), mp3.size(), &stream));
    EXPECT_EQ(stream.sampleRate, static_cast<uint32_t>(e.rate));
    EXPECT_EQ(stream.channels, static_cast<uint32_t>(e.channels));
    EXPECT_EQ(stream.samplesPerFrame, e.rate > 32000 ? 1152u : 576u);
    EXPECT_EQ(stream.infoFrame, e.infoTag);
    EXPECT_EQ(stream.gapless, e.infoTag);
    EXPECT_EQ(stream.audioStart, e.id3 ? 310u : 0u);
    EXPECT_EQ(stream.audioEnd, mp3.size() - (e.id3 ? 128 : 0));

    const std::vector<int16_t> plain = Decode(mp3, false);
    const std::vector<int16_t> gapless = Decode(mp3, true);
    if (e.infoTag) {
      EXPECT_EQ(gapless.size(), static_cast<size_t>(frames) * e.channels);
    }
    const Mp3Trim trim = GaplessTrim(stream);
    const size_t from = static_cast<size_t>(trim.skip) * e.channels;
    size_t count = plain.size() - from;
    if (trim.keep > 0)
      count = static_cast<size_t>(trim.keep) * e.channels;
    ASSERT_LE(from + count, plain.size());
    const std::vector<int16_t> cut(plain.begin() + from, plain.begin() + from + count);
    EXPECT_EQ(cut.size(), gapless.size());
    size_t differ = 0;
    int worst = 0;
    for (size_t i = 0; i < cut.size() && i < gapless.size(); ++i) {
      const int d = std::abs(cut[i] - gapless[i]);
      differ += d != 0;
      worst = std::max(worst, d);
    }
    // The same decoder both times: only the rounding of its mono output path may differ.
    EXPECT_LE(worst, 1);
    EXPECT_LE(differ * 1000, cut.size());
  }
}

TEST(Mp3Trim, RefusesWhatIsNoLayerThreeStream) {
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  };
  const Case kCases[] = {
      {"empty", {}},
      {"text", {'n', 'o', ' ', 'm', 'p', '3', ' ', 'h', 'e', 'r', 'e'}},
      {"layer II header", {0xFF, 0xFD, 0x90, 0x00}},
      {"free-format bitrate", {0xFF, 0xFB, 0x00, 0x00}},
      {"reserved sample rate", {0xFF, 0xFB, 0x9C, 0x00}},
      {"ID3v2 tag longer than the file", {'I', 'D', '3', 3, 0, 0, 0, 0, 1, 0, 0xFF, 0xFB}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    Mp3Stream stream;
    EXPECT_FALSE(ReadMp3Stream(c.bytes.data(), c.bytes.size(), &stream));
  }
}

} // namespace
