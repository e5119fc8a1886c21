#include "platform/music_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr uint32_t kBuffer = 4096;  // 1024 frames of 16-bit stereo

MusicClock MakeClock(uint64_t total, uint64_t latency = 0) {
  MusicClock clock;
  clock.totalBytes = total;
  clock.latencyBytes = latency;
  return clock;
}

TEST(MusicClockTest, NothingIsHeardBeforeTheFirstCallback) {
  MusicClock clock = MakeClock(1000000);
  EXPECT_EQ(MusicClockPosition(clock, 5000000), 0u);
}

TEST(MusicClockTest, AdvancesSmoothlyBetweenCallbacks) {
  MusicClock clock = MakeClock(10000000);
  MusicClockHanded(clock, kBuffer, 1000000);
  MusicClockHanded(clock, kBuffer, 1023220);  // the device took the second buffer
  const uint32_t a = MusicClockPosition(clock, 1023220 + 5000);
  const uint32_t b = MusicClockPosition(clock, 1023220 + 6000);
  EXPECT_EQ(a, kBuffer + 880u);  // 5 ms at 176.4 bytes per ms, whole frames
  EXPECT_NEAR(static_cast<double>(b - a), 176.4, 4.0);
  EXPECT_EQ(a % 4, 0u);
  EXPECT_EQ(b % 4, 0u);
}

TEST(MusicClockTest, StopsAtWhatTheLatestCallbackHandedOver) {
  MusicClock clock = MakeClock(10000000);
  MusicClockHanded(clock, kBuffer, 0);
  // The next callback is late: the position waits at the end of the data handed over.
  EXPECT_EQ(MusicClockPosition(clock, 500000), kBuffer);
}

TEST(MusicClockTest, TheDevicesLatencyIsTakenOff) {
  MusicClock clock = MakeClock(10000000, kBuffer);
  MusicClockHanded(clock, kBuffer, 0);
  EXPECT_EQ(MusicClockPosition(clock, 10000), 0u);  // the first buffer is not heard yet
  MusicClockHanded(clock, kBuffer, 23220);
  MusicClockHanded(clock, kBuffer, 46440);
  EXPECT_EQ(MusicClockPosition(clock, 46440), kBuffer);
}

TEST(MusicClockTest, NeverGoesBackwardsAndStopsAtTheEnd) {
  const uint64_t total = 176400 * 3;
  MusicClock clock = MakeClock(total, kBuffer);
  std::srand(7);
  uint64_t now = 0;
  uint32_t previous = 0;
  for (int i = 0; i < 2000; ++i) {
    // Callbacks come early and late around the 23.2 ms a buffer lasts; reads come in between
    // and sometimes carry a time from before the callback (another thread's clock reading).
    now += 15000 + static_cast<uint64_t>(std::rand() % 16000);
    MusicClockHanded(clock, kBuffer, now);
    for (int r = 0; r < 3; ++r) {
      const uint64_t when = now + static_cast<uint64_t>(std::rand() % 30000) - 2000;
      const uint32_t position = MusicClockPosition(clock, when);
      ASSERT_GE(position, previous) << i;
      ASSERT_LE(position, total) << i;
      previous = position;
    }
  }
  EXPECT_EQ(previous, total);
}

TEST(MusicClockTest, PlayingInRealTimeGivesTheByteRate) {
  MusicClock clock = MakeClock(100000000);
  // Ten seconds of callbacks at the rate the device takes buffers.
  uint64_t now = 0;
  for (int i = 0; i < 431; ++i) {
    MusicClockHanded(clock, kBuffer, now);
    now = (static_cast<uint64_t>(i) + 1) * 1000000 * 1024 / 44100;
  }
  EXPECT_NEAR(static_cast<double>(MusicClockPosition(clock, 10000000)), 1764000.0, 4096.0);
}

}  // namespace

namespace {

TEST(MusicClockTest, WithoutASoundCardThePositionFollowsTheWallClock) {
  MusicClock clock = MakeClock(176400 * 5, kBuffer);
  clock.wallClock = true;
  MusicClockStart(clock, 2000000);
  EXPECT_EQ(MusicClockPosition(clock, 1000000), 0u);
  // A dummy device that falls behind does not hold the position back.
  MusicClockHanded(clock, kBuffer, 2000000);
  EXPECT_EQ(MusicClockPosition(clock, 3000000), 176400u);
  EXPECT_EQ(MusicClockPosition(clock, 3001000), 176400u + 176u);
  EXPECT_EQ(MusicClockPosition(clock, 60000000), 176400u * 5);  // and stops at the end
}

}  // namespace
