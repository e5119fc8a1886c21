#include "platform/music_clock.h"

#include <algorithm>

namespace {

// The position is an unsigned 32-bit count of bytes: past its last whole frame it stays
// there rather than wrap to the start of the show.
constexpr uint64_t kLastFrame = 0xFFFFFFFCu;

uint64_t BytesIn(const MusicClock &clock, uint64_t micros) {
  return micros * clock.bytesPerSecond / 1000000;
}

// The byte the latest report puts at nowMicros: at most its limit, 0 before the first report.
uint64_t Heard(const MusicClock &clock, uint64_t nowMicros) {
  if (!clock.reported)
    return 0;
  // A reading taken just before the report (another thread's clock) counts as the report's.
  const uint64_t elapsed = nowMicros > clock.reportMicros ? nowMicros - clock.reportMicros : 0;
  const int64_t heard = clock.heardBytes + static_cast<int64_t>(BytesIn(clock, elapsed));
  return heard > 0 ? std::min(static_cast<uint64_t>(heard), clock.limitBytes) : 0;
}

// A position already read past this point holds until the clock has caught up with it.
void Lose(MusicClock &clock, uint64_t atMicros) {
  clock.lostBytes = Heard(clock, atMicros);
  clock.lostMicros = atMicros;
  clock.lost = true;
}

} // namespace

void MusicClockReport(MusicClock &clock, int64_t heard, uint64_t limit, uint64_t atMicros) {
  clock.heardBytes = heard;
  clock.limitBytes = limit;
  clock.reportMicros = atMicros;
  clock.reported = true;
}

void MusicClockStart(MusicClock &clock, uint64_t nowMicros) {
  clock.startMicros = nowMicros;
}

void MusicClockLose(MusicClock &clock, uint64_t atMicros) {
  if (!clock.lost)
    Lose(clock, atMicros);
}

uint32_t MusicClockPosition(MusicClock &clock, uint64_t nowMicros) {
  uint64_t position = 0;
  if (clock.wallClock) {
    if (nowMicros > clock.startMicros)
      position = BytesIn(clock, nowMicros - clock.startMicros);
  } else {
    const uint64_t awaitedSince = clock.reported ? clock.reportMicros : clock.startMicros;
    if (!clock.lost && nowMicros > awaitedSince && nowMicros - awaitedSince >= clock.stallMicros)
      Lose(clock, awaitedSince + clock.stallMicros);
    if (clock.lost) {
      const uint64_t since = nowMicros > clock.lostMicros ? nowMicros - clock.lostMicros : 0;
      position = clock.lostBytes + BytesIn(clock, since);
    } else {
      position = Heard(clock, nowMicros);
    }
  }
  position = std::min(position & ~uint64_t{3}, kLastFrame);
  position = std::max(position, clock.lastPosition);
  clock.lastPosition = position;
  return static_cast<uint32_t>(position);
}
