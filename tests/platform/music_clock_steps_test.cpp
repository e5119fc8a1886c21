// The music position between the sound device's 10 ms steps: simulated devices whose true
// position is known, read the way the frame loop reads them (bursts of reads once a frame).
#include "platform/music_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint64_t kRate = 176400;
constexpr uint64_t kStep = 1764;

// A device whose position is the played bytes rounded down to its 10 ms step. Playback began
// at startMicros; from stallAt on it plays nothing for stallMicros (an underrun).
struct Device {
  int64_t startMicros = 0;
  int64_t stallAt = -1;
  int64_t stallMicros = 0;
  uint64_t TrueBytes(int64_t now) const {
    int64_t played = now - startMicros;
    if (stallAt >= 0 && now > stallAt)
      played -= now - stallAt < stallMicros ? now - stallAt : stallMicros;
    return played <= 0 ? 0 : static_cast<uint64_t>(played) * kRate / 1000000;
  }
  uint64_t Reading(int64_t now) const { return TrueBytes(now) / kStep * kStep; }
};

// The music, a minute of it, went to the device at handedMicros.
MusicClock NewClock(int64_t handedMicros = 0, uint64_t totalBytes = 60 * kRate) {
  MusicClock clock;
  clock.bytesPerSecond = kRate;
  MusicClockStepStart(clock, kStep, totalBytes, static_cast<uint64_t>(handedMicros));
  return clock;
}

uint32_t Read(MusicClock &clock, uint64_t deviceBytes, int64_t now) {
  MusicClockStepReading(clock, deviceBytes, static_cast<uint64_t>(now));
  return MusicClockPosition(clock, static_cast<uint64_t>(now));
}

struct Readings {
  uint32_t worstError = 0; // bytes, against the true position, after the first second
  bool monotonic = true;
  bool withinStep = true; // never below the device, never past its next step
  bool wholeFrames = true;
  uint32_t last = 0;
};

// Frames of frameMicros: each reads the position five times, 200 us apart.
Readings Play(const Device &device, MusicClock &clock, int64_t from, int64_t to,
              int64_t frameMicros) {
  Readings run;
  for (int64_t frame = from; frame < to; frame += frameMicros) {
    for (int read = 0; read < 5; ++read) {
      const int64_t now = frame + read * 200;
      const uint64_t reading = device.Reading(now);
      const uint32_t position = Read(clock, reading, now);
      run.monotonic = run.monotonic && position >= run.last;
      run.last = position;
      run.wholeFrames = run.wholeFrames && position % 4 == 0;
      if (reading > 0)
        run.withinStep = run.withinStep && position + 4 > reading && position <= reading + kStep;
      if (now - device.startMicros > 1000000) {
        const int64_t error =
            static_cast<int64_t>(position) - static_cast<int64_t>(device.TrueBytes(now));
        const uint32_t size = static_cast<uint32_t>(std::llabs(error));
        if (size > run.worstError)
          run.worstError = size;
      }
    }
  }
  return run;
}

TEST(MusicClockSteps, SilentUntilTheDeviceMoves) {
  MusicClock clock = NewClock();
  EXPECT_EQ(Read(clock, 0, 1000), 0u);
  EXPECT_EQ(Read(clock, 0, 50000), 0u);
  // However long it takes: the readings are the reader's, a device at 0 has played nothing.
  EXPECT_EQ(Read(clock, 0, 5000000), 0u);
}

TEST(MusicClockSteps, FollowsTheTruePositionBetweenSteps) {
  struct Case {
    const char *what;
    int64_t frameMicros;
    uint32_t tolerance; // bytes; 176 is 1 ms
  };
  const Case kCases[] = {
      {"fast frames", 2000, 176},
      {"18 fps, slower than the steps", 55000, 176},
      {"frames at the step's own period", 10000, 176},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    Device device;
    device.startMicros = 123457;
    MusicClock clock = NewClock();
    const Readings run = Play(device, clock, 0, 20000000, c.frameMicros + 37);
    EXPECT_TRUE(run.monotonic);
    EXPECT_TRUE(run.withinStep);
    EXPECT_TRUE(run.wholeFrames);
    EXPECT_LE(run.worstError, c.tolerance);
  }
}

// While the device stalls the position must not run on past its step; once it plays again
// the clock starts over from the new readings and is back within a millisecond.
TEST(MusicClockSteps, AStallHoldsThePositionAndIsFollowedAfterwards) {
  Device device;
  device.startMicros = 5000;
  device.stallAt = 3000000;
  device.stallMicros = 250000;
  MusicClock clock = NewClock();
  const Readings during = Play(device, clock, 0, 3400000, 3000);
  EXPECT_TRUE(during.monotonic);
  EXPECT_TRUE(during.withinStep);
  const Readings after = Play(device, clock, 4400000, 8000000, 3000);
  EXPECT_TRUE(after.monotonic);
  EXPECT_LE(after.worstError, 176u);
}

// A device that counts what it has taken rather than what was played (Wine's waveOut says
// 100 ms at once and then runs 25 ms ahead): nothing can be heard before the music was handed
// over, so the position keeps to the time since then.
TEST(MusicClockSteps, NeverAheadOfTheTimeSinceTheMusicWasHandedOver) {
  const int64_t handed = 70000;
  MusicClock clock = NewClock(handed);
  uint32_t last = 0;
  for (int64_t now = handed; now < handed + 3000000; now += 1300) {
    const int64_t elapsed = now - handed;
    const uint64_t claimed = elapsed < 100000 ? 17640 : (elapsed + 25000) * kRate / 1000000;
    const uint32_t position = Read(clock, claimed / kStep * kStep, now);
    const uint64_t possible = static_cast<uint64_t>(elapsed) * kRate / 1000000;
    ASSERT_LE(position, possible) << elapsed;
    ASSERT_GE(position, last);
    last = position;
    if (elapsed > 200000) {
      ASSERT_GE(position + 176, possible) << elapsed; // and no more than 1 ms behind it
    }
  }
}

TEST(MusicClockSteps, NeverBackwards) {
  MusicClock clock = NewClock();
  const uint32_t first = Read(clock, 8820, 60000);
  EXPECT_GE(first, 8820u);
  // A device that starts over (reopened, reset) reads lower: the position holds.
  EXPECT_EQ(Read(clock, 1764, 61000), first);
  EXPECT_EQ(Read(clock, 1764, 62000), first);
}

// A soundtrack shorter than the show: once the device has played what it was given it moves
// no more, and the position runs on through the silence after it, as the sound does, so that
// the show reaches its end.
TEST(MusicClockSteps, RunsOnByTheClockPastTheEndOfAShortSoundtrack) {
  Device device;
  device.startMicros = 5000;
  const uint64_t total = 2 * kRate + 1000; // not a whole step
  MusicClock clock = NewClock(0, total);
  uint32_t last = 0;
  for (int64_t now = 0; now <= 5000000; now += 2000) {
    const uint64_t reading = std::min<uint64_t>(device.Reading(now), total);
    last = Read(clock, reading, now);
    if (now == 1500000) {
      EXPECT_NEAR(last, device.TrueBytes(now), 176.0);
    }
  }
  EXPECT_NEAR(last, device.TrueBytes(5000000), 176.0);
}

} // namespace
