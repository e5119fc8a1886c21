#include "platform/music_clock.h"

#include <algorithm>

namespace {

// The position is an unsigned 32-bit count of bytes: past its last whole frame it stays
// there rather than wrap to the start of the show.
constexpr uint64_t kLastFrame = 0xFFFFFFFCu;

uint64_t BytesIn(const MusicClock &clock, uint64_t micros) {
  return micros * clock.bytesPerSecond / 1000000;
}

uint64_t MicrosOf(const MusicClock &clock, uint64_t bytes) {
  return bytes * 1000000 / clock.bytesPerSecond;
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

void MusicClockEngineStart(MusicClock &clock, uint64_t handed, uint64_t nowMicros) {
  // The engine is ours, not a server's: a feeding thread held up by a busy machine stops the
  // sound until it runs again, and the music goes on from there, so the position waits for it.
  // Only a feeder silent for this long is given up, the show then running on by the clock
  // (a server's output is given up after a second).
  clock.stallMicros = 10000000;
  MusicClockStart(clock, nowMicros);
  MusicClockReport(clock, 0, handed, nowMicros);
}

void MusicClockEngineReport(MusicClock &clock, uint64_t enginePosition, uint64_t handed,
                            uint64_t nowMicros) {
  // Where the clock has run to since the report it runs from, unrounded: reports come every
  // few milliseconds, and rounding each to whole frames would lose time.
  const uint64_t elapsed = nowMicros > clock.reportMicros ? nowMicros - clock.reportMicros : 0;
  const int64_t running = clock.heardBytes + static_cast<int64_t>(BytesIn(clock, elapsed));
  if (running > static_cast<int64_t>(clock.limitBytes)) {
    // The engine has played all it was given: the sound stopped there and goes on from now.
    MusicClockReport(clock, static_cast<int64_t>(clock.limitBytes), handed, nowMicros);
  } else if (static_cast<int64_t>(enginePosition) > running) {
    MusicClockReport(clock, static_cast<int64_t>(enginePosition), handed, nowMicros);
  } else {
    clock.limitBytes = handed;
  }
}

void MusicClockStepStart(MusicClock &clock, uint64_t stepBytes, uint64_t endBytes,
                         uint64_t nowMicros) {
  clock.steps = MusicClock::Steps{};
  clock.steps.stepBytes = stepBytes;
  clock.steps.endBytes = endBytes;
  // The readings are taken by the reader itself: a pause between two is the frame loop's (a
  // slow frame), not the device's. A device that stops moving still answers with its place,
  // and the position holds within its step, as the sound does: no stall to run on from.
  clock.stallMicros = UINT64_MAX;
  MusicClockStart(clock, nowMicros);
}

void MusicClockStepReading(MusicClock &clock, uint64_t deviceBytes, uint64_t nowMicros) {
  MusicClock::Steps &s = clock.steps;
  // Nothing has played yet while the device still says 0: no reading to learn from.
  if (deviceBytes == 0 || clock.lost)
    return;
  const int64_t now = static_cast<int64_t>(nowMicros);
  const int64_t earliest = now - static_cast<int64_t>(MicrosOf(clock, deviceBytes + s.stepBytes));
  const int64_t latest = now - static_cast<int64_t>(MicrosOf(clock, deviceBytes));
  if (s.anchored && deviceBytes >= s.lastDevice) {
    s.earliestStart = std::max(s.earliestStart, earliest);
    s.latestStart = std::min(s.latestStart, latest);
  }
  if (!s.anchored || deviceBytes < s.lastDevice || s.earliestStart >= s.latestStart) {
    s.earliestStart = earliest;
    s.latestStart = latest;
    s.anchored = true;
  }
  s.lastDevice = deviceBytes;
  const int64_t start = s.earliestStart + (s.latestStart - s.earliestStart) / 2;
  const uint64_t estimate = BytesIn(clock, now > start ? static_cast<uint64_t>(now - start) : 0);
  const uint64_t sinceHanded = nowMicros > clock.startMicros ? nowMicros - clock.startMicros : 0;
  const uint64_t limit = std::min(deviceBytes + s.stepBytes, BytesIn(clock, sinceHanded));
  const uint64_t heard = std::min(std::max(estimate, deviceBytes), limit);
  MusicClockReport(clock, static_cast<int64_t>(heard), limit, nowMicros);
  // The device has played (nearly) all it was given and will move no more: what follows is
  // silence at the byte rate, as the other outputs hand it over. (Held at the end, a soundtrack
  // shorter than the show would stop the show with it.)
  if (deviceBytes + s.stepBytes > s.endBytes)
    MusicClockLose(clock, nowMicros);
}
