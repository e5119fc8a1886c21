// With --dump FILE: writes the decoded soundtrack of the current folder to FILE and ends.
// Otherwise plays the soundtrack in the current folder through the Windows music layer and
// compares, many times a second, the position the demo reads with the sound device's own
// (waveOutGetPosition) and with the wall clock since PlayMusic. Prints one line per second and
// a summary; exit code 1 when the position ever went backwards, left the device's step, or
// (with --check-pace) ran more than --pace-tolerance ms away from the wall clock.
#include "platform/platform.h"
#include "platform/win32/music_win32.h"
#include "platform/win32/win32.h"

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
  }
  StartMusic(-1, 44100, nullptr);
  LARGE_INTEGER frequency;
  LARGE_INTEGER start;
  QueryPerformanceFrequency(&frequency);
  PlayMusic();
  QueryPerformanceCounter(&start);
  const double rate = 176400.0;
  uint32_t previous = 0;
  double worstAhead = 0, worstBehind = 0; // position against the device, ms
  double minPace = 1e9, maxPace = -1e9;   // position minus wall clock, ms
  long backwards = 0, readings = 0;
  double nextPrint = 1;
  for (;;) {
    const double t = Seconds(start, frequency);
    if (t > duration)
      break;
    const uint64_t device = DeviceMusicPosition();
    const uint32_t position = GetMusicPosition();
    ++readings;
    if (position < previous)
      ++backwards;
    previous = position;
    if (device > 0) {
      const double againstDevice = (static_cast<double>(position) - device) / rate * 1000;
      if (againstDevice > worstAhead)
        worstAhead = againstDevice;
      if (againstDevice < worstBehind)
        worstBehind = againstDevice;
      const double pace = position / rate * 1000 - t * 1000;
      if (t > 1) { // the first second shows how the device starts
        if (pace < minPace)
          minPace = pace;
        if (pace > maxPace)
          maxPace = pace;
      }
    }
    if (t >= nextPrint) {
      std::printf("t %7.3f s  device %9llu  position %9u  position-device %+7.2f ms  "
                  "position-wall %+8.2f ms\n",
                  t, static_cast<unsigned long long>(device), position,
                  (static_cast<double>(position) - device) / rate * 1000,
                  position / rate * 1000 - t * 1000);
      std::fflush(stdout);
      nextPrint += 1;
    }
    Sleep(1);
  }
  StopMusic();
  std::printf("readings %ld  backwards %ld  position-device from %+.2f to %+.2f ms  "
              "position-wall from %+.2f to %+.2f ms\n",
              readings, backwards, worstBehind, worstAhead, minPace, maxPace);
  bool good = backwards == 0 && worstBehind >= 0 && worstAhead <= 10.0 + 0.1;
  if (paceTolerance >= 0)
    good = good && maxPace - minPace <= paceTolerance;
  return good ? 0 : 1;
}
