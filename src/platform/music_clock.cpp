#include "platform/music_clock.h"

void MusicClockHanded(MusicClock& clock, uint32_t bytes, uint64_t nowMicros) {
  clock.handedBefore = clock.handedAfter;
  clock.handedAfter += bytes;
  clock.callbackMicros = nowMicros;
  clock.called = true;
}

void MusicClockStart(MusicClock& clock, uint64_t nowMicros) { clock.startMicros = nowMicros; }

uint32_t MusicClockPosition(MusicClock& clock, uint64_t nowMicros) {
  uint64_t position = 0;
  if (clock.wallClock) {
    if (nowMicros > clock.startMicros)
      position = (nowMicros - clock.startMicros) * clock.bytesPerSecond / 1000000;
  } else if (clock.called) {
    const uint64_t elapsed =
        nowMicros > clock.callbackMicros ? nowMicros - clock.callbackMicros : 0;
    uint64_t heard = clock.handedBefore + elapsed * clock.bytesPerSecond / 1000000;
    if (heard > clock.handedAfter)
      heard = clock.handedAfter;
    position = heard > clock.latencyBytes ? heard - clock.latencyBytes : 0;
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
