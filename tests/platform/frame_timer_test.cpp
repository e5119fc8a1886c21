/*
 * Drives the global frame timer from a hand-set millisecond clock, so the expected counts are
 * exact. The fixture installs that clock and clears the timer before each test; a test then starts
 * the timer, moves the clock and reads the total in some unit.
 */
#include "platform/frame_timer.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

uint32_t now = 0;
uint32_t TestClock() {
  return now;
}

class FrameTimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    TimerClock = TestClock;
    FrameTimer = FrameTimerState{};
    now = 0;
  }
  // TimerClock is global, so the fake must not outlive the test.
  void TearDown() override { TimerClock = MonotonicMilliseconds; }
};

TEST_F(FrameTimerTest, UnitsAreTheTotalDividedByTheTruncatedDivisor) {
  struct Case {
    uint32_t unitsPerSecond;
    uint32_t expected;
  };
  // 12345 ms in total. 300 units per second divide by 3 (1000 div 300), not multiply by 0.3.
  const Case kCases[] = {{1, 12}, {100, 1234}, {1000, 12345}, {300, 4115}, {7, 86}};
  for (const Case &c : kCases) {
    // Without this, each case would add to the previous total.
    FrameTimer = FrameTimerState{};
    now = 5000;
    StartFrameTimer();
    now += 12345;
    EXPECT_EQ(GetElapsedTime(c.unitsPerSecond), c.expected) << c.unitsPerSecond;
  }
}

TEST_F(FrameTimerTest, LessThanASecondIsNoWholeSecond) {
  now = 100;
  StartFrameTimer();
  now += 999;
  EXPECT_EQ(GetElapsedTime(1), 0u);
  EXPECT_EQ(GetElapsedTime(1000), 999u);
}

TEST_F(FrameTimerTest, IntervalsSurviveTheClockWrappingAround) {
  now = 0xFFFFFFF0u;
  StartFrameTimer();
  // Unsigned subtraction across the wrap: 0x10 - 0xFFFFFFF0 = 32.
  now = 0x00000010u;
  EXPECT_EQ(GetElapsedTime(1000), 32u);
  EXPECT_EQ(TimerTick(), 0u);
}

TEST_F(FrameTimerTest, ReadingsInBetweenDoNotDisturbTheTotal) {
  now = 40;
  StartFrameTimer();
  for (int i = 0; i < 100; ++i) {
    now += 37;
    // Rounding must not eat remainders: 37 ms is 3 hundredths, with 7 ms left over.
    GetElapsedTime(i % 2 ? 1 : 100);
  }
  EXPECT_EQ(GetElapsedTime(1000), 3700u);
}

TEST_F(FrameTimerTest, ASecondStartDropsTheIntervalButKeepsTheTotal) {
  StartFrameTimer();
  now += 1000;
  EXPECT_EQ(GetElapsedTime(1000), 1000u);
  now += 500;
  // Returns the 500 ms since the last reading, which never join the total: 1000 + 200.
  EXPECT_EQ(StartFrameTimer(), 500u);
  now += 200;
  EXPECT_EQ(GetElapsedTime(1000), 1200u);
}

TEST_F(FrameTimerTest, UnitsOutsideTheCallersRangeStayDefined) {
  StartFrameTimer();
  now += 2500;
  EXPECT_EQ(GetElapsedTime(0), 2u);       // counted as whole seconds
  // 1000 / 5000 truncates to a divisor of 0.
  EXPECT_EQ(GetElapsedTime(5000), 2500u); // counted as milliseconds
}

} // namespace
