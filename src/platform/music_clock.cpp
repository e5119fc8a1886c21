#include "platform/music_clock.h"

void MusicClockReport(MusicClock &clock, int64_t heard, uint64_t limit, uint64_t atMicros) {
  clock.heardBytes = heard;
  clock.limitBytes = limit;
  clock.reportMicros = atMicros;
  clock.reported = true;
}

void MusicClockStart(MusicClock &clock, uint64_t nowMicros) {
  clock.startMicros = nowMicros;
}

uint32_t MusicClockPosition(MusicClock &clock, uint64_t nowMicros) {
  uint64_t position = 0;
  if (clock.wallClock) {
    if (nowMicros > clock.startMicros)
      position = (nowMicros - clock.startMicros) * clock.bytesPerSecond / 1000000;
  } else if (clock.reported) {
    // A reading taken just before the report (another thread's clock) counts as the report's.
    const uint64_t elapsed = nowMicros > clock.reportMicros ? nowMicros - clock.reportMicros : 0;
    const int64_t heard =
        clock.heardBytes + static_cast<int64_t>(elapsed * clock.bytesPerSecond / 1000000);
    if (heard > 0)
      position = static_cast<uint64_t>(heard);
    if (position > clock.limitBytes)
      position = clock.limitBytes;
  }
  position &= ~uint64_t{3};
  if (position > clock.totalBytes)
    position = clock.totalBytes;
  if (position < clock.lastPosition)
    position = clock.lastPosition;
  clock.lastPosition = position;
  // The file is far shorter than 2^32 bytes; a longer one simply wraps like the original.
  return static_cast<uint32_t>(position);
}
