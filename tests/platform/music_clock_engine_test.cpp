// The position of music handed to an audio engine a second ahead: simulated engines whose
// own position, and the bytes handed to them, are known at every moment; the thread reports
// every 10 ms, the frame loop reads in between.
#include "platform/music_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint64_t kRate = 176400;

uint64_t Bytes(uint64_t micros) {
  return micros * kRate / 1000000 / 4 * 4;
}

MusicClock NewClock() {
  MusicClock clock;
  clock.bytesPerSecond = kRate;
  return clock;
}

// An engine started at time 0 that plays what it holds; the feeding thread keeps it a second
// ahead, except while starved (from starvedFrom to starvedTo), when it neither hands over
// nor reports. The engine's own position runs at `pace` of what it played, `lead` ahead.
struct Engine {
  double pace = 1.0;
  uint64_t lead = 0;
  int64_t starvedFrom = -1;
  int64_t starvedTo = -1;
};

struct Case {
  const char *what;
  Engine engine;
  uint64_t atMicros; // when the frame loop reads
  uint64_t expected; // bytes, within a millisecond
};

uint32_t PlayUntil(const Engine &engine, uint64_t untilMicros) {
  MusicClock clock = NewClock();
  uint64_t handed = Bytes(1000000);
  uint64_t played = 0;
  MusicClockEngineStart(clock, handed, 0);
  uint32_t last = 0;
  for (uint64_t now = 10000; now <= untilMicros; now += 10000) {
    played = std::min(played + Bytes(10000), handed);
    const bool starved = static_cast<int64_t>(now) >= engine.starvedFrom &&
                         static_cast<int64_t>(now) < engine.starvedTo;
    if (!starved) {
      handed = played + Bytes(1000000);
      const uint64_t own = static_cast<uint64_t>(played * engine.pace) / 4 * 4 + engine.lead;
      MusicClockEngineReport(clock, own, handed, now);
    }
    // The frame loop reads between reports: never backwards, whole frames.
    if (now + 5000 > untilMicros)
      break;
    const uint32_t read = MusicClockPosition(clock, now + 5000);
    EXPECT_GE(read, last) << now;
    EXPECT_EQ(read % 4, 0u);
    last = read;
  }
  return MusicClockPosition(clock, untilMicros);
}

TEST(MusicClockEngine, FollowsTheClockHeldAtWhatWasHandedAndNeverBehindTheEngine) {
  Engine lagging;
  lagging.pace = 0.6; // Wine's on a busy machine
  Engine starved;
  starved.starvedFrom = 2000000; // the last top-up, at 1.99 s, reached 2.99 s of music
  starved.starvedTo = 4500000;
  Engine ahead;
  ahead.lead = Bytes(300000);
  const Case kCases[] = {
      {"an engine playing along", Engine{}, 10000000, Bytes(10000000)},
      {"an engine whose own position lags", lagging, 10000000, Bytes(10000000)},
      // Silent from 2.99 s, all handed over played, until the feeder comes back at 4.5 s;
      // the music goes on from where it stopped.
      {"a starved feeder, while silent", starved, 4000000, Bytes(2990000)},
      {"a starved feeder, afterwards", starved, 6000000, Bytes(4490000)},
      {"an engine ahead of the clock", ahead, 5000000, Bytes(5300000)},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    const uint32_t position = PlayUntil(c.engine, c.atMicros);
    EXPECT_LE(std::llabs(static_cast<long long>(position) - static_cast<long long>(c.expected)),
              static_cast<long long>(Bytes(1000)));
  }
}

TEST(MusicClockEngine, SilentBeforePlaybackAndHeldWhereTheHandedBytesEnd) {
  MusicClock clock = NewClock();
  EXPECT_EQ(MusicClockPosition(clock, 1000), 0u);
  MusicClockEngineStart(clock, 10002, 0);
  MusicClockEngineReport(clock, 0, 10002, 5000);
  // Reports keep coming, nothing more is handed over: the sound has stopped at its last byte.
  MusicClockEngineReport(clock, 0, 10002, 500000);
  EXPECT_EQ(MusicClockPosition(clock, 505000), 10000u);
}

} // namespace
