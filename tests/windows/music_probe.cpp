// With --dump FILE: writes the decoded soundtrack of the current folder to FILE and ends.
// Otherwise plays the soundtrack in the current folder through the Windows music layer (the
// shared audio engine, or waveOut with --waveout) for --seconds (60) and compares, every
// millisecond, the position the demo reads with the output's own and with the clock since
// PlayMusic. Prints the output's name, one line a second, the position when stopped and a
// summary. Exit code 1 when the position ever went backwards, ran ahead of the clock, or fell
// more than a step behind the lesser of the two, or (waveOut) ran past the device's step (or,
// with --pace-tolerance MS, wandered more than that against the clock after 1 s). The shared
// engine's own position may lag: Wine's falls behind what was played on a busy machine.
#include "platform/platform.h"
#include "platform/win32/music_win32.h"
#include "platform/win32/win32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double Seconds(const LARGE_INTEGER &from, const LARGE_INTEGER &frequency) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - from.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

} // namespace

int main(int argc, char **argv) {
  double duration = 60;
  double paceTolerance = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
      // The decoded music at full volume, as raw 16-bit stereo PCM.
      std::vector<uint8_t> pcm;
      if (!DecodeMp3File("vorlanix.mp3", 44100, &pcm))
        return 1;
      FILE *out = std::fopen(argv[i + 1], "wb");
      const bool written = out && std::fwrite(pcm.data(), 1, pcm.size(), out) == pcm.size();
      if (out)
        std::fclose(out);
      return written ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      duration = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--pace-tolerance") == 0 && i + 1 < argc)
      paceTolerance = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--waveout") == 0)
      PreferWaveOut();
  }
  StartMusic(-1, 44100, nullptr);
  const bool waveOut = std::strcmp(MusicOutputName(), "waveOut") == 0;
  std::printf("output: %s\n", MusicOutputName());
  LARGE_INTEGER frequency;
  LARGE_INTEGER start;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  PlayMusic();
  const double rate = 176400.0;
  uint32_t previous = 0;
  double aheadOfDevice = -1e9; // position minus the device's, ms: at most its 10 ms step
  double aheadOfWall = -1e9;   // position minus the time since PlayMusic: never above 0
  double behind = -1e9;        // the lesser of those two minus the position: at most a step
  double minPace = 1e9, maxPace = -1e9; // position minus the time since PlayMusic, after 1 s
  long backwards = 0, readings = 0;
  double nextPrint = 1;
  for (;;) {
    const double t = Seconds(start, frequency);
    if (t > duration)
      break;
    // The device read after the position, so that it is never the older of the two.
    const uint32_t position = GetMusicPosition();
    const uint64_t device = DeviceMusicPosition();
    const double ms = position / rate * 1000;
    const double deviceMs = static_cast<double>(device) / rate * 1000;
    ++readings;
    if (position < previous)
      ++backwards;
    previous = position;
    if (device > 0) {
      aheadOfDevice = std::max(aheadOfDevice, ms - deviceMs);
      aheadOfWall = std::max(aheadOfWall, ms - t * 1000);
      behind = std::max(behind, std::min(deviceMs, t * 1000) - ms);
      if (t > 1) { // the first second shows how the device starts
        minPace = std::min(minPace, ms - t * 1000);
        maxPace = std::max(maxPace, ms - t * 1000);
      }
    }
    if (t >= nextPrint) {
      std::printf("t %7.3f s  device %9llu  position %9u  position-device %+7.2f ms  "
                  "position-wall %+8.2f ms\n",
                  t, static_cast<unsigned long long>(device), position, ms - deviceMs,
                  ms - t * 1000);
      std::fflush(stdout);
      nextPrint += 1;
    }
    Sleep(1);
  }
  const uint32_t last = GetMusicPosition();
  StopMusic();
  std::printf("position when stopped %u (%.3f s)\n", last, last / rate);
  std::printf("readings %ld, backwards %ld; at most %+.2f ms ahead of the device, %+.2f ms "
              "ahead of the clock, %.2f ms behind the lesser; position-clock after 1 s from "
              "%+.2f to %+.2f ms\n",
              readings, backwards, aheadOfDevice, aheadOfWall, behind, minPace, maxPace);
  bool good = backwards == 0 && (!waveOut || aheadOfDevice <= 10.01) && aheadOfWall <= 0.5 &&
              behind <= 10.5;
  if (paceTolerance >= 0)
    good = good && maxPace - minPace <= paceTolerance;
  return good ? 0 : 1;
}
