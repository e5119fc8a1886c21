// The soundtrack's playback position between two reports of the sound output. The output
// says, now and then, which byte was being heard at which moment (the bytes handed over minus
// what its buffers, the audio server's and the device's still hold); the main thread turns
// the latest report into the position being heard now, advancing at the byte rate, never
// going backwards.
#pragma once

#include <cstdint>

struct MusicClock {
  uint32_t bytesPerSecond = 176400; // 44100 Hz, 2 channels, 16 bits
  uint64_t totalBytes = 0;          // decoded PCM of the whole file
  // The latest report: at reportMicros the byte heardBytes was being heard (negative while
  // the first bytes handed over are still on their way), and nothing past limitBytes can be
  // heard before the next report comes.
  int64_t heardBytes = 0;
  uint64_t limitBytes = 0;
  uint64_t reportMicros = 0;
  bool reported = false; // false until the first report
  // Without a sound card nothing is heard and the dummy device's pace drifts with the load of
  // the machine: the position then follows the wall clock from the start of playback.
  bool wallClock = false;
  uint64_t startMicros = 0;
  // Kept by the reader so that the position never goes backwards.
  uint64_t lastPosition = 0;
};

// The output reports that byte `heard` was being heard at atMicros, and that it cannot get
// past `limit` until it reports again.
void MusicClockReport(MusicClock &clock, int64_t heard, uint64_t limit, uint64_t atMicros);

// Playback starts at nowMicros (the wall clock's origin).
void MusicClockStart(MusicClock &clock, uint64_t nowMicros);

// The position being heard at nowMicros: the latest report plus the time since it at the byte
// rate, at most its limit; whole sample frames, at most the file's length, never less than the
// previous result. With wallClock: the time since the start at the byte rate instead.
uint32_t MusicClockPosition(MusicClock &clock, uint64_t nowMicros);
