// Compares the Windows build's decode of an MP3 (raw 16-bit stereo PCM, as written by
// vx_music_probe --dump) with libmpg123's gapless decode of the same file here: the two must
// start at the same sample and be equally long, so that a music position means the same
// moment of the music on both systems; the samples may differ by the decoders' rounding.
//   vx_pcm_compare FILE.mp3 FILE.pcm    prints the offset found and exits 0 when it is 0
#include "tests/windows/mpg123_decode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Sum of absolute differences over a stretch of loud music, the second shifted by `lag`
// sample frames.
uint64_t Distance(const std::vector<int16_t> &a, const std::vector<int16_t> &b, long from,
                  long frames, long lag) {
  uint64_t sum = 0;
  for (long i = from; i < from + frames; ++i)
    for (int c = 0; c < 2; ++c)
      sum += std::abs(a[2 * i + c] - b[2 * (i + lag) + c]);
  return sum;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vx_pcm_compare FILE.mp3 FILE.pcm\n");
    return 2;
  }
  const std::vector<int16_t> here =
      vxtest::DecodeWithMpg123(vxtest::ReadFileBytes(argv[1]), MPG123_GAPLESS);
  const std::vector<uint8_t> raw = vxtest::ReadFileBytes(argv[2]);
  std::vector<int16_t> there(raw.size() / 2);
  std::memcpy(there.data(), raw.data(), there.size() * 2);
  const long frames = static_cast<long>(std::min(here.size(), there.size()) / 2);
  constexpr long kSearch = 4410; // 100 ms either way
  constexpr long kStretch = 44100;
  const long from = 10 * 44100; // ten seconds in: the music plays there
  if (frames < from + kStretch + kSearch) {
    std::printf("too short: %zu and %zu samples\n", here.size(), there.size());
    return 1;
  }
  long best = 0;
  uint64_t bestDistance = UINT64_MAX;
  for (long lag = -kSearch; lag <= kSearch; ++lag) {
    const uint64_t d = Distance(here, there, from, kStretch, lag);
    if (d < bestDistance) {
      bestDistance = d;
      best = lag;
    }
  }
  int worst = 0;
  for (long i = 0; i < 2 * frames; ++i)
    worst = std::max(worst, std::abs(here[i] - there[i]));
  std::printf("offset %ld sample frames, lengths %zu and %zu frames, largest difference %d\n", best,
              here.size() / 2, there.size() / 2, worst);
  const bool good = best == 0 && here.size() == there.size() && worst <= 4;
  return good ? 0 : 1;
}
