#include "platform/win32/engine_clock.h"

void EngineClockStart(MusicClock &clock, uint64_t handed, uint64_t nowMicros) {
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
