#include "platform/music_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr uint32_t kBuffer = 4096; // 1024 frames of 16-bit stereo

MusicClock MakeClock(uint64_t total) {
  MusicClock clock;
  clock.totalBytes = total;
  return clock;
}

TEST(MusicClockTest, NothingIsHeardBeforeTheFirstReport) {
  MusicClock clock = MakeClock(1000000);
  EXPECT_EQ(MusicClockPosition(clock, 5000000), 0u);
}

TEST(MusicClockTest, AdvancesAtTheByteRateFromTheLatestReport) {
  MusicClock clock = MakeClock(10000000);
  MusicClockReport(clock, 8192, 1000000, 1000000);
  const uint32_t a = MusicClockPosition(clock, 1000000 + 5000);
  const uint32_t b = MusicClockPosition(clock, 1000000 + 6000);
  EXPECT_EQ(a, 8192u + 880u); // 5 ms at 176.4 bytes per ms, whole frames
  EXPECT_NEAR(static_cast<double>(b - a), 176.4, 4.0);
  EXPECT_EQ(a % 4, 0u);
  EXPECT_EQ(b % 4, 0u);
  // A reading taken on another thread just before the report counts as at the report.
  MusicClock other = MakeClock(10000000);
  MusicClockReport(other, 8192, 1000000, 1000000);
  EXPECT_EQ(MusicClockPosition(other, 999000), 8192u);
}

TEST(MusicClockTest, StopsAtTheLimitUntilTheNextReport) {
  MusicClock clock = MakeClock(10000000);
  MusicClockReport(clock, 0, kBuffer, 0);
  // The next report is late: the position waits at what the output can have played.
  EXPECT_EQ(MusicClockPosition(clock, 500000), kBuffer);
  MusicClockReport(clock, kBuffer + 100, 3 * kBuffer, 510000);
  EXPECT_EQ(MusicClockPosition(clock, 510000), kBuffer + 100u);
}

// While the first bytes are still on their way to the speaker the report is negative: the
// position stays at 0 until they arrive, then runs from there without a jump.
TEST(MusicClockTest, ANegativeReportMeansTheFirstBytesAreStillOnTheirWay) {
  MusicClock clock = MakeClock(10000000);
  MusicClockReport(clock, -8820, 100000, 0); // 50 ms away
  EXPECT_EQ(MusicClockPosition(clock, 30000), 0u);
  EXPECT_EQ(MusicClockPosition(clock, 50000), 0u);
  EXPECT_EQ(MusicClockPosition(clock, 60000), 1764u);
}

TEST(MusicClockTest, NeverGoesBackwardsAndStopsAtTheEnd) {
  const uint64_t total = 176400 * 3;
  MusicClock clock = MakeClock(total);
  std::srand(7);
  uint64_t now = 0;
  int64_t handed = 0;
  uint32_t previous = 0;
  for (int i = 0; i < 2000; ++i) {
    // Reports come early and late around the 23.2 ms a buffer lasts, with a latency that
    // jitters by a few milliseconds; reads come in between and sometimes carry a time from
    // before the report.
    now += 15000 + static_cast<uint64_t>(std::rand() % 16000);
    const int64_t latency = 4096 + std::rand() % 1000;
    MusicClockReport(clock, handed - latency, static_cast<uint64_t>(handed + kBuffer), now);
    handed += kBuffer;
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

TEST(MusicClockTest, WithoutASoundCardThePositionFollowsTheWallClock) {
  MusicClock clock = MakeClock(176400 * 5);
  clock.wallClock = true;
  MusicClockStart(clock, 2000000);
  EXPECT_EQ(MusicClockPosition(clock, 1000000), 0u);
  // A dummy device that falls behind does not hold the position back.
  MusicClockReport(clock, 0, kBuffer, 2000000);
  EXPECT_EQ(MusicClockPosition(clock, 3000000), 176400u);
  EXPECT_EQ(MusicClockPosition(clock, 3001000), 176400u + 176u);
  EXPECT_EQ(MusicClockPosition(clock, 60000000), 176400u * 5); // and stops at the end
}

} // namespace
