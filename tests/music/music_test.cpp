// The soundtrack, heard through a real decoder: format, exact length, levels section by
// section, no clipping, a beat where the captions run, and silence at the very end.
#include "content/music/music.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Decoded {
  bool ok = false;
  std::string error;
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  std::vector<int16_t> pcm; // interleaved stereo
};

Decoded Decode(const std::vector<uint8_t> &mp3) {
  Decoded d;
  mpg123_init();
  int err = MPG123_OK;
  mpg123_handle *mh = mpg123_new(nullptr, &err);
  if (!mh) {
    d.error = "mpg123_new failed";
    return d;
  }
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
  if (mpg123_open_feed(mh) != MPG123_OK || mpg123_feed(mh, mp3.data(), mp3.size()) != MPG123_OK) {
    d.error = mpg123_strerror(mh);
    mpg123_delete(mh);
    return d;
  }
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    size_t done = 0;
    const int r = mpg123_read(mh, buffer.data(), buffer.size(), &done);
    if (done > 0) {
      const size_t old = d.pcm.size();
      d.pcm.resize(old + done / 2);
      std::memcpy(d.pcm.data() + old, buffer.data(), done - done % 2);
    }
    if (r == MPG123_NEW_FORMAT) {
      mpg123_getformat(mh, &d.rate, &d.channels, &d.encoding);
      continue;
    }
    if (r == MPG123_NEED_MORE || r == MPG123_DONE)
      break;
    if (r != MPG123_OK) {
      d.error = mpg123_strerror(mh);
      mpg123_delete(mh);
      return d;
    }
  }
  mpg123_delete(mh);
  d.ok = true;
  return d;
}

// Rendering and encoding the whole piece takes seconds: do it once per test binary.
const std::vector<uint8_t> &Mp3() {
  static const std::vector<uint8_t> mp3 = [] {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(MakeSoundtrackMp3(bytes, &error)) << error;
    return bytes;
  }();
  return mp3;
}

const Decoded &Audio() {
  static const Decoded decoded = Decode(Mp3());
  return decoded;
}

// RMS of the mid (or side) signal between two playback positions, in dB of full scale.
double LevelDb(const std::vector<int16_t> &pcm, uint32_t fromByte, uint32_t toByte,
               bool side = false) {
  const size_t from = fromByte / 4, to = std::min<size_t>(toByte / 4, pcm.size() / 2);
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) {
    const double l = pcm[2 * i] / 32768.0, r = pcm[2 * i + 1] / 32768.0;
    const double v = side ? 0.5 * (l - r) : 0.5 * (l + r);
    sum += v * v;
  }
  const double rms = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
  return 20.0 * std::log10(rms + 1e-12);
}

// The same below about 150 Hz, where the kicks and the impacts live and the risers and
// cymbals do not.
double LowLevelDb(const std::vector<int16_t> &pcm, uint32_t fromByte, uint32_t toByte) {
  const size_t from = fromByte / 4, to = std::min<size_t>(toByte / 4, pcm.size() / 2);
  const size_t settle = std::min<size_t>(from, 4410);
  const double a = 1.0 - std::exp(-2.0 * 3.14159265358979 * 150.0 / 44100.0);
  double y1 = 0.0, y2 = 0.0, sum = 0.0;
  for (size_t i = from - settle; i < to; ++i) {
    const double v = 0.5 * (pcm[2 * i] + pcm[2 * i + 1]) / 32768.0;
    y1 += a * (v - y1);
    y2 += a * (y1 - y2);
    if (i >= from)
      sum += y2 * y2;
  }
  const double rms = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
  return 20.0 * std::log10(rms + 1e-12);
}

TEST(Soundtrack, CarriesTheLameInfoTagInItsFirstFrame) {
  const std::vector<uint8_t> &mp3 = Mp3();
  ASSERT_GT(mp3.size(), 1000u);
  EXPECT_EQ(mp3[0], 0xFF);
  EXPECT_EQ(mp3[1] & 0xE0, 0xE0);
  const std::string head(mp3.begin(), mp3.begin() + 400);
  EXPECT_TRUE(head.find("Info") != std::string::npos || head.find("Xing") != std::string::npos);
  EXPECT_NE(head.find("LAME"), std::string::npos);
}

TEST(Soundtrack, DecodesAsStereo16BitAt44100) {
  const Decoded &d = Audio();
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.rate, 44100);
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.encoding, MPG123_ENC_SIGNED_16);
}

TEST(Soundtrack, DecodedLengthIsExactAndOutlastsTheShow) {
  const Decoded &d = Audio();
  ASSERT_TRUE(d.ok) << d.error;
  const uint64_t bytes = d.pcm.size() * sizeof(int16_t);
  EXPECT_GT(bytes, 22600000u);
  // The info tag trims the encoder's delay and padding: not a sample more or less.
  EXPECT_EQ(bytes, kSoundtrackBytes);
}

TEST(Soundtrack, SameBytesOnEveryRun) {
  std::vector<uint8_t> again;
  std::string error;
  ASSERT_TRUE(MakeSoundtrackMp3(again, &error)) << error;
  EXPECT_TRUE(again == Mp3());
}

TEST(Soundtrack, NeverClipsAndHasNoDcOffset) {
  const Decoded &d = Audio();
  ASSERT_TRUE(d.ok) << d.error;
  int peak = 0;
  double sumLeft = 0.0, sumRight = 0.0;
  for (size_t i = 0; i + 1 < d.pcm.size(); i += 2) {
    peak = std::max({peak, std::abs(int{d.pcm[i]}), std::abs(int{d.pcm[i + 1]})});
    sumLeft += d.pcm[i];
    sumRight += d.pcm[i + 1];
  }
  EXPECT_LT(peak, 32000);
  const double frames = static_cast<double>(d.pcm.size() / 2);
  EXPECT_LT(std::fabs(sumLeft / frames), 30.0);
  EXPECT_LT(std::fabs(sumRight / frames), 30.0);
}

TEST(Soundtrack, EachSectionPlaysAtItsOwnLevel) {
  struct Case {
    const char *name;
    uint32_t from, to; // playback positions in bytes
    double minDb, maxDb;
  };
  const Case kCases[] = {
      {"calm intro", 100000, 700000, -38.0, -18.0},
      {"intro with the logo", 1800000, 3000000, -26.0, -12.0},
      {"colour cycle", 3100000, 4250000, -22.0, -10.0},
      {"morph", 4270000, 5420000, -22.0, -10.0},
      {"tunnel", 5440000, 8940000, -20.0, -9.0},
      {"mirror", 8960000, 12440000, -20.0, -9.0},
      {"ghosts", 12460000, 19290000, -22.0, -9.0},
      {"end", 19600000, 22300000, -26.0, -10.0},
  };
  const Decoded &d = Audio();
  ASSERT_TRUE(d.ok) << d.error;
  for (const Case &c : kCases) {
    const double db = LevelDb(d.pcm, c.from, c.to);
    EXPECT_GE(db, c.minDb) << c.name;
    EXPECT_LE(db, c.maxDb) << c.name;
    // Every second of a section carries sound: no holes.
    for (uint32_t at = c.from; at + 176400 <= c.to; at += 176400) {
      EXPECT_GT(LevelDb(d.pcm, at, at + 176400), -45.0) << c.name << " at byte " << at;
    }
  }
}

TEST(Soundtrack, TheMiddleIsLouderThanTheIntroAndTheGhostsBreathe) {
  const Decoded &d = Audio();
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_GT(LevelDb(d.pcm, 5440000, 8940000), LevelDb(d.pcm, 100000, 700000) + 6.0);
  // The ghosts dim and the music drops back with them, then the climax.
  const double dimmed = LevelDb(d.pcm, 13550000, 14600000);
  const double climax = LevelDb(d.pcm, 16700000, 19200000);
  EXPECT_GT(climax, dimmed + 1.5);
}

// Where the picture cuts, the music hits: the 50 ms after each cut carry more low end than the
// 50 ms before it (a riser may well be loudest just before). 14694000 is where the dimmed
// ghosts jump back to full light.
TEST(Soundtrack, SectionsChangeWhereThePictureChanges) {
  const Decoded &d = Audio();
  ASSERT_TRUE(d.ok) << d.error;
  const uint32_t kCuts[] = {1720000, 3090000,  4260000,  5430000,
                            8950000, 12450000, 14694000, 19500000};
  for (uint32_t cut : kCuts) {
    EXPECT_GT(LowLevelDb(d.pcm, cut, cut + 8820), LowLevelDb(d.pcm, cut - 8820, cut) + 4.0)
        << "cut at " << cut;
  }
}

TEST(Soundtrack, FadesWithThePictureBeforeTheEndPart) {
  const Decoded &d = Audio();
  ASSERT_TRUE(d.ok) << d.error;
  // The ghosts' picture sinks to black from 19300000 to 19500000; so does the music.
  EXPECT_LT(LevelDb(d.pcm, 19440000, 19500000), LevelDb(d.pcm, 19100000, 19300000) - 12.0);
}

TEST(Soundtrack, TheIntroFlickersAreAccented) {
  const Decoded &d = Audio();
  ASSERT_TRUE(d.ok) << d.error;
  const double before = LevelDb(d.pcm, 400000, 700000);
  EXPECT_GT(LevelDb(d.pcm, 760000, 840000), before + 6.0);
  EXPECT_GT(LevelDb(d.pcm, 870000, 930000), before + 3.0);
}

TEST(Soundtrack, HasAStereoImage) {
  const Decoded &d = Audio();
  ASSERT_TRUE(d.ok) << d.error;
  const double mid = LevelDb(d.pcm, 5440000, 12440000);
  const double side = LevelDb(d.pcm, 5440000, 12440000, true);
  EXPECT_GT(side, mid - 20.0); // not mono
  EXPECT_LT(side, mid - 3.0);  // not a hole in the middle
}

// The captions change every 176924 bytes, at 6600000 + 176924 * (k + 0.5). The kick sits
// exactly half a beat (44231 bytes) before and after every change, so the captions ride the
// offbeat: each kick's first 25 ms is clearly louder than the 25 ms before it.
TEST(Soundtrack, TheTunnelBeatLocksToTheCaptions) {
  const Decoded &d = Audio();
  ASSERT_TRUE(d.ok) << d.error;
  const auto onset = [&](uint32_t at) {
    const uint32_t window = 4410;
    return LevelDb(d.pcm, at, at + window) - LevelDb(d.pcm, at - window, at);
  };
  int marked = 0, kicks = 0;
  for (uint32_t k = 0; k < 12; ++k) {
    const uint32_t change = 6600000 + 176924 * k + 88462;
    for (uint32_t kick : {change - 44231, change + 44231}) {
      ++kicks;
      // The kick is the strongest onset around: a quarter of a beat off there is less.
      if (onset(kick) > 3.0 && onset(kick) > onset(kick + 22115) &&
          onset(kick) > onset(kick - 22115))
        ++marked;
    }
  }
  EXPECT_EQ(marked, kicks);
}

TEST(Soundtrack, EndsClearlyAfterTheShow) {
  const Decoded &d = Audio();
  ASSERT_TRUE(d.ok) << d.error;
  // The last chord still rings when the show ends...
  EXPECT_GT(LevelDb(d.pcm, 22400000, 22600000), -40.0);
  // ...and the final second is silence.
  EXPECT_LT(LevelDb(d.pcm, kSoundtrackBytes - 176400, kSoundtrackBytes), -70.0);
}

} // namespace
