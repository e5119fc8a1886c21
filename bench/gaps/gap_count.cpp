// Counts the gaps in a recording of the soundtrack as a run of the show played it: silent
// stretches longer than 2 ms that the music itself does not have. The recording is followed
// against the music frame by frame, so a pause of the music is told from a gap, the length a
// gap added to the show is known exactly, and sound that went missing or was changed shows as
// frames off the music.
//
//   vx_bench_gaps MUSIC.mp3 RECORDING.raw [--end BYTES]
//
// RECORDING: 16-bit little-endian stereo at 44100 Hz (a null sink's monitor), the music at half
// volume as the program plays it. --end: the music position at which the show stops (22600000
// bytes), to say how far past it the sound went. Sound dropped or repeated without a silence
// is counted apart. Exit code 0 when the recording holds the music, 1 when it does not, 2 for
// bad arguments.
#include "tests/windows/mpg123_decode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr long kRate = 44100;
constexpr long kLongGap = 89;   // frames: more than 2 ms
constexpr int kTolerance = 2;   // the decoders may round a sample differently
constexpr long kQuiet = 8;      // silent frames in a row that split the recording
constexpr long kShortest = 32;  // an audible stretch shorter than this is not placed
constexpr long kCompared = 128; // frames of a stretch compared when it is placed
constexpr long kSearch = kRate; // how far either way a stretch is looked for when lost
constexpr long kBlock = 441;    // a stretch is checked in blocks of 10 ms
constexpr long kJump = 4096;    // how far either way a block is looked for when off

struct Frame {
  int l = 0;
  int r = 0;
};

// An audible stretch of the recording, [from, to).
struct Stretch {
  long from = 0;
  long to = 0;
};

bool Silent(const Frame &f) {
  return std::abs(f.l) <= 1 && std::abs(f.r) <= 1;
}

bool Same(const Frame &a, const Frame &b) {
  return std::abs(a.l - b.l) <= kTolerance && std::abs(a.r - b.r) <= kTolerance;
}

struct Follower {
  std::vector<Frame> music; // what the program plays: the decode at half volume
  std::vector<Frame> recording;

  // Frames of the stretch from j to `to` that differ from the music when recording frame j
  // plays music frame j - lag.
  long Differing(long j, long to, long lag) const {
    long count = 0;
    for (; j < to; ++j) {
      const long i = j - lag;
      count += i < 0 || i >= static_cast<long>(music.size()) || !Same(recording[j], music[i]);
    }
    return count;
  }

  bool Fits(const Stretch &s, long lag) const {
    const long to = std::min(s.to, s.from + kCompared);
    return Differing(s.from, to, lag) * 20 <= to - s.from; // 95% the same
  }

  // The lag nearest to `lag`, not `lag` itself, at which the frames from..to fit, or `lag`.
  long Nearest(long from, long to, long lag) const {
    for (long d = 1; d <= kJump; ++d) {
      for (const long candidate : {lag + d, lag - d})
        if (Fits({from, to}, candidate))
          return candidate;
    }
    return lag;
  }

  // The stretches split at every kQuiet silent frames in a row; shorter ones left out.
  std::vector<Stretch> Stretches() const {
    std::vector<Stretch> found;
    const long size = static_cast<long>(recording.size());
    long j = 0;
    while (j < size) {
      while (j < size && Silent(recording[j]))
        ++j;
      Stretch s{j, j};
      long quiet = 0;
      while (s.to < size && quiet < kQuiet) {
        quiet = Silent(recording[s.to]) ? quiet + 1 : 0;
        ++s.to;
      }
      if (quiet == kQuiet)
        s.to -= kQuiet;
      if (s.to - s.from >= kShortest)
        found.push_back(s);
      j = s.to;
    }
    return found;
  }
};

} // namespace

int main(int argc, char **argv) {
  if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--end") == 0)) {
    std::fprintf(stderr, "usage: vx_bench_gaps MUSIC.mp3 RECORDING.raw [--end BYTES]\n");
    return 2;
  }
  const long endBytes = argc == 5 ? std::atol(argv[4]) : 0;
  Follower f;
  const std::vector<int16_t> decoded =
      vxtest::DecodeWithMpg123(vxtest::ReadFileBytes(argv[1]), MPG123_GAPLESS);
  for (size_t i = 0; i + 1 < decoded.size(); i += 2)
    f.music.push_back({decoded[i] / 2, decoded[i + 1] / 2});
  const std::vector<uint8_t> raw = vxtest::ReadFileBytes(argv[2]);
  for (size_t i = 0; i + 3 < raw.size(); i += 4) {
    f.recording.push_back({static_cast<int16_t>(raw[i] | raw[i + 1] << 8),
                           static_cast<int16_t>(raw[i + 2] | raw[i + 3] << 8)});
  }
  if (f.music.empty() || f.recording.empty()) {
    std::fprintf(stderr, "no music in %s or no recording in %s\n", argv[1], argv[2]);
    return 2;
  }
  const long size = static_cast<long>(f.recording.size());
  const std::vector<Stretch> stretches = f.Stretches();
  long musicFirst = 0;
  while (musicFirst < static_cast<long>(f.music.size()) && Silent(f.music[musicFirst]))
    ++musicFirst;
  // The first stretch that fits the music near where the music starts sets the lag.
  const long none = -(1L << 40);
  long lag = none;
  size_t k = 0;
  for (; k < stretches.size() && lag == none; ++k) {
    const long guess = stretches[k].from - musicFirst;
    for (long l = guess - 4096; l <= guess + 4096 && lag == none; ++l)
      if (f.Fits(stretches[k], l))
        lag = l;
  }
  if (lag == none) {
    std::printf("the recording does not hold the music\n");
    return 1;
  }
  const long first = stretches[k - 1].from;
  long last = stretches[k - 1].to;
  long off = f.Differing(first, last, lag);
  long gaps = 0, gapFrames = 0, longest = 0, shortGaps = 0, shortFrames = 0;
  long skips = 0, skippedFrames = 0, unplaced = 0, jumps = 0, jumpedFrames = 0;
  std::vector<std::pair<long, long>> listed; // where and how long, the first few gaps
  for (; k < stretches.size(); ++k) {
    const Stretch &s = stretches[k];
    // Sound that went on where it left off came after `added` frames of silence the music
    // does not have; the rest of the silence is the music's own. Most often all of it was
    // added, so that is tried first.
    const long silence = s.from - last;
    long added = none;
    for (long d = silence; d >= 0 && added == none; --d)
      if (f.Fits(s, lag + d))
        added = d;
    if (added == none) {
      for (long d = -kSearch; d <= kSearch && added == none; ++d)
        if ((d < 0 || d > silence) && f.Fits(s, lag + d))
          added = d;
      if (added == none) {
        unplaced += s.to - s.from; // not the music at all
        continue;
      }
      ++skips;
      skippedFrames += std::labs(added);
    } else if (added >= kLongGap) {
      ++gaps;
      gapFrames += added;
      longest = std::max(longest, added);
      if (listed.size() < 20)
        listed.push_back({last, added});
    } else if (added > 0) {
      ++shortGaps;
      shortFrames += added;
    }
    lag += added;
    // Sound can also go missing or come twice without a silence between: a block that no
    // longer fits is looked for nearby.
    for (long from = s.from; from < s.to; from += kBlock) {
      const long to = std::min(s.to, from + kBlock);
      long differing = f.Differing(from, to, lag);
      if (differing * 20 > to - from && from > s.from) {
        const long moved = f.Nearest(from, to, lag);
        if (moved != lag) {
          ++jumps;
          jumpedFrames += std::labs(moved - lag);
          lag = moved;
          differing = f.Differing(from, to, lag);
        }
      }
      off += differing;
    }
    last = s.to;
  }

  const auto ms = [](long frames) { return frames * 1000.0 / kRate; };
  const long heardTo = last - lag; // music frames played up to the end of the sound
  std::printf("recording %.3f s; sound from %.3f s to %.3f s (%.3f s); music heard to %.3f s",
              size / double(kRate), first / double(kRate), last / double(kRate),
              (last - first) / double(kRate), heardTo / double(kRate));
  if (endBytes > 0)
    std::printf(" (%+.1f ms past the end position)", ms(heardTo - endBytes / 4));
  std::printf("\ngaps longer than 2 ms: %ld, %.1f ms in all, longest %.1f ms\n", gaps,
              ms(gapFrames), ms(longest));
  for (const auto &g : listed)
    std::printf("  at %8.3f s: %6.1f ms\n", g.first / double(kRate), ms(g.second));
  if (gaps > static_cast<long>(listed.size()))
    std::printf("  ...\n");
  std::printf("gaps up to 2 ms: %ld (%.1f ms); music skipped or repeated: %ld times after a "
              "silence (%.1f ms), %ld times without (%.1f ms); frames off the music: %ld (%.4f%%), "
              "not placed: %ld\n",
              shortGaps, ms(shortFrames), skips, ms(skippedFrames), jumps, ms(jumpedFrames), off,
              100.0 * off / double(last - first), unplaced);
  return 0;
}
