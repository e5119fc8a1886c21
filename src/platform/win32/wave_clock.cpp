/*
 * Turns the device's stepped byte count into a smooth position by estimating when playback began.
 * Each non-zero reading narrows or restarts the interval held in WaveClock, and the estimate from
 * its middle then passes through the limits in turn. The hand-over limit applies only once
 * WaveClockStart has set handedMicros.
 */
#include "platform/win32/wave_clock.h"

namespace {

int64_t BytesToMicros(const WaveClock &clock, uint64_t bytes) {
  return static_cast<int64_t>(bytes * 1000000 / clock.bytesPerSecond);
}

} // namespace

void WaveClockStart(WaveClock &clock, int64_t nowMicros) {
  clock.handedMicros = nowMicros;
}

uint32_t WaveClockPosition(WaveClock &clock, uint64_t deviceBytes, int64_t nowMicros) {
  uint64_t position = clock.lastPosition;
  // Nothing has played yet while the device still says 0: no reading to learn from.
  if (deviceBytes > 0) {
    // With the defaults, 17640 bytes read at 500000 give a start between 390000 and 400000; the
    // middle, 395000, makes the estimate 18522 bytes.
    const int64_t earliest = nowMicros - BytesToMicros(clock, deviceBytes + clock.stepBytes);
    const int64_t latest = nowMicros - BytesToMicros(clock, deviceBytes);
    if (clock.anchored && deviceBytes >= clock.lastDevice) {
      if (earliest > clock.earliestStart)
        clock.earliestStart = earliest;
      if (latest < clock.latestStart)
        clock.latestStart = latest;
    }
    // The lower bound is exclusive, so equal bounds already leave no possible start.
    if (!clock.anchored || deviceBytes < clock.lastDevice ||
        clock.earliestStart >= clock.latestStart) {
      clock.earliestStart = earliest;
      clock.latestStart = latest;
      clock.anchored = true;
    }
    clock.lastDevice = deviceBytes;
    const int64_t start = clock.earliestStart + (clock.latestStart - clock.earliestStart) / 2;
    const int64_t elapsed = nowMicros > start ? nowMicros - start : 0;
    uint64_t estimate = static_cast<uint64_t>(elapsed) * clock.bytesPerSecond / 1000000;
    if (estimate < deviceBytes)
      estimate = deviceBytes;
    if (estimate > deviceBytes + clock.stepBytes)
      estimate = deviceBytes + clock.stepBytes;
    position = estimate;
  }
  if (clock.handedMicros >= 0) {
    const int64_t since = nowMicros > clock.handedMicros ? nowMicros - clock.handedMicros : 0;
    const uint64_t possible = static_cast<uint64_t>(since) * clock.bytesPerSecond / 1000000;
    if (position > possible)
      position = possible;
  }
  if (position > clock.totalBytes)
    position = clock.totalBytes;
  // Rounds down to whole 4-byte frames: 18523 becomes 18520.
  position &= ~uint64_t{3};
  // Comes last, so neither a restarted interval nor a limit above can move the result back.
  if (position < clock.lastPosition)
    position = clock.lastPosition;
  clock.lastPosition = position;
  return static_cast<uint32_t>(position);
}
