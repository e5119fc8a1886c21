// vorlanix-music OUT.mp3 [OUT.raw]: writes the soundtrack, and optionally its raw PCM
// (16-bit little-endian stereo, 44100 Hz) for listening checks.
#include "content/music/music.h"

#include <chrono>
#include <cstdio>

namespace {

bool WriteFile(const char *path, const void *data, size_t size) {
  FILE *f = std::fopen(path, "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUT.mp3 [OUT.raw]\n", argv[0]);
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const std::vector<int16_t> pcm = SynthesizeSoundtrack();
  const Clock::time_point synthesized = Clock::now();
  std::vector<uint8_t> mp3;
  std::string error;
  const bool encoded = EncodeSoundtrackMp3(pcm, mp3, &error);
  const Clock::time_point end = Clock::now();
  if (!encoded) {
    std::fprintf(stderr, "vorlanix-music: %s\n", error.c_str());
    return 1;
  }
  if (!WriteFile(argv[1], mp3.data(), mp3.size())) {
    std::fprintf(stderr, "vorlanix-music: cannot write %s\n", argv[1]);
    return 1;
  }
  if (argc == 3 && !WriteFile(argv[2], pcm.data(), pcm.size() * sizeof(int16_t))) {
    std::fprintf(stderr, "vorlanix-music: cannot write %s\n", argv[2]);
    return 1;
  }
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::printf("vorlanix-music: %s, %zu bytes, %zu PCM bytes; synthesis %.2f s, encoding %.2f s\n",
              argv[1], mp3.size(), pcm.size() * sizeof(int16_t), seconds(synthesized - start),
              seconds(end - synthesized));
  return 0;
}
