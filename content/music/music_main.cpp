// vorlanix-music OUT.mp3 [OUT.raw]: writes the soundtrack, and optionally its raw PCM
// (16-bit little-endian stereo, 44100 Hz) for listening checks.
#include "content/music/music.h"
#include "tools/common/command_line.h"
#include "tools/common/whole_file.h"

#include <chrono>
#include <cstdio>

namespace {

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
  // Both pointers refer into the strings held by line.operands, so line must stay unchanged while
  // they are in use.
  const char *mp3Path = line.operands[0].c_str();
  const char *rawPath = line.operands.size() == 2 ? line.operands[1].c_str() : nullptr;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // Synthesis and encoding are called separately instead of through MakeSoundtrackMp3, because the
  // samples are needed again for the raw file and each stage is timed.
  const std::vector<int16_t> pcm = SynthesizeSoundtrack();
  const Clock::time_point synthesized = Clock::now();
  std::vector<uint8_t> mp3;
  std::string error;
  // The result is checked only after the end time is taken, so the measured span holds nothing but
  // the encoding.
  const bool encoded = EncodeSoundtrackMp3(pcm, mp3, &error);
  const Clock::time_point end = Clock::now();
  if (!encoded) {
    std::fprintf(stderr, "vorlanix-music: %s\n", error.c_str());
    return 1;
  }
  // Takes untyped data and a size in bytes, so it serves both the MP3 bytes and the 16-bit
  // samples.
  const auto write = [&error](const char *path, const void *data, size_t size) {
    if (WriteWholeFile(path, static_cast<const uint8_t *>(data), size, &error))
      return true;
    std::fprintf(stderr, "vorlanix-music: %s\n", error.c_str());
    return false;
  };
  // The raw file is tried only after the MP3 was written. Its size counts bytes, two per sample:
  // 5777100 stereo frames make 23108400 bytes.
  if (!write(mp3Path, mp3.data(), mp3.size()) ||
      (rawPath && !write(rawPath, pcm.data(), pcm.size() * sizeof(int16_t))))
    return 1;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::printf("vorlanix-music: %s, %zu bytes, %zu PCM bytes; synthesis %.2f s, encoding %.2f s\n",
              mp3Path, mp3.size(), pcm.size() * sizeof(int16_t), seconds(synthesized - start),
              seconds(end - synthesized));
  return 0;
}
