// vorlanix-music OUT.mp3 [OUT.raw]: writes the soundtrack, and optionally its raw PCM
// (16-bit little-endian stereo, 44100 Hz) for listening checks.
#include "content/music/music.h"
#include "tools/common/command_line.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

bool WriteFile(const char *path, const void *data, size_t size) {
  FILE *f = std::fopen(path, "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

const char kUsage[] =
    "usage: vorlanix-music OUT.mp3 [OUT.raw]\n"
    "Synthesizes the soundtrack and writes it as MP3, and optionally as raw PCM (16-bit\n"
    "little-endian stereo, 44100 Hz) for listening checks.\n"
    "  -h, --help     print this help\n"
    "      --version  print the version\n";

} // namespace

int main(int argc, char **argv) {
  ToolCommandLine line{"vorlanix-music", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv, {});
  ToolExpectOperands(line, 1, 2);
  const char *mp3Path = line.operands[0].c_str();
  const char *rawPath = line.operands.size() == 2 ? line.operands[1].c_str() : nullptr;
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
  const auto write = [](const char *path, const void *data, size_t size) {
    if (WriteFile(path, data, size))
      return true;
    std::fprintf(stderr, "vorlanix-music: %s: cannot write: %s\n", path, std::strerror(errno));
    return false;
  };
  if (!write(mp3Path, mp3.data(), mp3.size()) ||
      (rawPath && !write(rawPath, pcm.data(), pcm.size() * sizeof(int16_t))))
    return 1;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::printf("vorlanix-music: %s, %zu bytes, %zu PCM bytes; synthesis %.2f s, encoding %.2f s\n",
              mp3Path, mp3.size(), pcm.size() * sizeof(int16_t), seconds(synthesized - start),
              seconds(end - synthesized));
  return 0;
}
