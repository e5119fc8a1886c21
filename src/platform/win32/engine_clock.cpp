#include "platform/win32/engine_clock.h"

void EngineClockStart(MusicClock &clock, uint64_t handed, uint64_t nowMicros) {
  // The engine is ours, not a server's: a feeding thread held up by a busy machine stops the
  // sound until it runs again, and the music goes on from there, so the position waits for it.
  // Only a feeder silent for this long is given up, the show then running on by the clock.
  clock.stallMicros = 10000000;
  MusicClockReport(clock, 0, handed, nowMicros);
}

void EngineClockReport(MusicClock &clock, uint64_t enginePosition, uint64_t handed,
                       uint64_t nowMicros) {
  // Where the clock has run to since the report it runs from, unrounded: reports come every
  // few milliseconds, and rounding each to whole frames would lose time.
  const uint64_t elapsed = nowMicros > clock.reportMicros ? nowMicros - clock.reportMicros : 0;
  const int64_t running =
      clock.heardBytes + static_cast<int64_t>(elapsed * clock.bytesPerSecond / 1000000);
  if (running > static_cast<int64_t>(clock.limitBytes)) {
    // The engine has played all it was given: the sound stopped there and goes on from now.
    MusicClockReport(clock, static_cast<int64_t>(clock.limitBytes), handed, nowMicros);
  } else if (static_cast<int64_t>(enginePosition) > running) {
    MusicClockReport(clock, static_cast<int64_t>(enginePosition), handed, nowMicros);
  } else {
    clock.limitBytes = handed;
  }
}
