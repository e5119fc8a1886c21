// The soundtrack's playback position between two reports of the sound output. The output
// says, now and then, which byte was being heard at which moment (the bytes handed over minus
// what its buffers, the audio server's and the device's still hold); the main thread turns
// the latest report into the position being heard now, advancing at the byte rate, never
// going backwards. When the output stops reporting (its server killed or stopped, the device
// gone), the position runs on by the clock alone, so that the show still reaches its end.
#pragma once

#include <cstdint>

struct MusicClock {
  uint32_t bytesPerSecond = 176400; // 44100 Hz, 2 channels, 16 bits
  // A report this much overdue means the output has stopped. The outputs report every 20 to
  // 25 ms, and a late answer of a busy server is passed over for at most a quarter second.
  uint64_t stallMicros = 1000000;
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
  // Once the output has stopped, the position runs on from lostBytes, reached at lostMicros,
  // by the clock alone; the output's reports count no more.
  bool lost = false;
  uint64_t lostBytes = 0;
  uint64_t lostMicros = 0;
  // Kept by the reader so that the position never goes backwards.
  uint64_t lastPosition = 0;
};

// The output reports that byte `heard` was being heard at atMicros, and that it cannot get
// past `limit` until it reports again. Once the output is lost, reports count no more.
void MusicClockReport(MusicClock &clock, int64_t heard, uint64_t limit, uint64_t atMicros);

// Playback starts at nowMicros: the wall clock's origin, and the moment from which the first
// report is awaited.
void MusicClockStart(MusicClock &clock, uint64_t nowMicros);

// The output says it has stopped for good at atMicros (its server went away): from what was
// heard then, the position runs on by the clock.
void MusicClockLose(MusicClock &clock, uint64_t atMicros);

// The position being heard at nowMicros: the latest report plus the time since it at the byte
// rate, at most its limit; when no report has come for stallMicros (counted from the latest
// one, or from the start), the output is lost from that moment on. Whole sample frames, never
// less than the previous result, at most the last whole frame below 2^32 bytes. With
// wallClock: the time since the start at the byte rate instead.
uint32_t MusicClockPosition(MusicClock &clock, uint64_t nowMicros);
