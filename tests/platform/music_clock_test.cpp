#include "platform/music_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kBuffer = 4096; // 1024 frames of 16-bit stereo

MusicClock StartedClock(uint64_t atMicros) {
  MusicClock clock;
  MusicClockStart(clock, atMicros);
  return clock;
}

TEST(MusicClockTest, NothingIsHeardBeforeTheFirstReport) {
  MusicClock clock = StartedClock(4800000);
  EXPECT_EQ(MusicClockPosition(clock, 5000000), 0u);
}

TEST(MusicClockTest, AdvancesAtTheByteRateFromTheLatestReport) {
  MusicClock clock = StartedClock(0);
  MusicClockReport(clock, 8192, 1000000, 1000000);
  const uint32_t a = MusicClockPosition(clock, 1000000 + 5000);
  const uint32_t b = MusicClockPosition(clock, 1000000 + 6000);
  EXPECT_EQ(a, 8192u + 880u); // 5 ms at 176.4 bytes per ms, whole frames
  EXPECT_NEAR(static_cast<double>(b - a), 176.4, 4.0);
  EXPECT_EQ(a % 4, 0u);
  EXPECT_EQ(b % 4, 0u);
  // A reading taken on another thread just before the report counts as at the report.
  MusicClock other = StartedClock(0);
  MusicClockReport(other, 8192, 1000000, 1000000);
  EXPECT_EQ(MusicClockPosition(other, 999000), 8192u);
}

// While the first bytes are still on their way to the speaker the report is negative: the
// position stays at 0 until they arrive, then runs from there without a jump.
TEST(MusicClockTest, ANegativeReportMeansTheFirstBytesAreStillOnTheirWay) {
  MusicClock clock = StartedClock(0);
  MusicClockReport(clock, -8820, 100000, 0); // 50 ms away
  EXPECT_EQ(MusicClockPosition(clock, 30000), 0u);
  EXPECT_EQ(MusicClockPosition(clock, 50000), 0u);
  EXPECT_EQ(MusicClockPosition(clock, 60000), 1764u);
}

// What the output says, and when, and what the position is read as in between. The clock
// starts at 0 and waits a second for an overdue report.
enum class Step { Report, Lose, Read };
struct Event {
  Step step;
  uint64_t at;
  int64_t heard = 0;     // Report
  uint64_t limit = 0;    // Report
  uint32_t position = 0; // Read: the expected position
};
struct Case {
  const char *name;
  std::vector<Event> events;
};

const Case kOutputCases[] = {
    {"a late report: the position waits at the limit, then follows the new report",
     {{Step::Report, 0, 0, kBuffer},
      {Step::Read, 500000, 0, 0, kBuffer},
      {Step::Report, 510000, kBuffer + 100, 3 * kBuffer},
      {Step::Read, 510000, 0, 0, kBuffer + 100},
      {Step::Read, 520000, 0, 0, kBuffer + 100 + 1764}}},
    {"a report overdue by a second: from then on the position runs on from the limit",
     {{Step::Report, 0, 0, 16384},
      {Step::Read, 500000, 0, 0, 16384},
      {Step::Read, 999999, 0, 0, 16384},
      {Step::Read, 1500000, 0, 0, 16384 + 88200},
      {Step::Read, 2000000, 0, 0, 16384 + 176400}}},
    {"no report at all after the start: the position runs on from 0 a second later",
     {{Step::Read, 999999, 0, 0, 0}, {Step::Read, 2000000, 0, 0, 176400}}},
    {"the stall is counted from the latest report, which may have come late itself",
     {{Step::Report, 0, 0, 16384},
      {Step::Report, 900000, 140000, 160000},
      {Step::Read, 950000, 0, 0, 140000 + 8820},
      {Step::Read, 1899999, 0, 0, 160000},
      {Step::Read, 2000000, 0, 0, 160000 + 17640}}},
    // A stopped server that carries on where it stopped is seconds behind the picture.
    {"a report after the stall counts no more, neither behind nor ahead",
     {{Step::Report, 0, 0, 16384},
      {Step::Read, 3000000, 0, 0, 16384 + 352800},
      {Step::Report, 3000000, 16384, 32768},
      {Step::Read, 3100000, 0, 0, 16384 + 352800 + 17640},
      {Step::Report, 3200000, 10000000, 20000000},
      {Step::Read, 3200000, 0, 0, 16384 + 352800 + 35280}}},
    {"the output says it has stopped: the position runs on from what was heard then",
     {{Step::Report, 0, 0, 100000},
      {Step::Lose, 200000},
      {Step::Read, 200000, 0, 0, 35280},
      {Step::Read, 300000, 0, 0, 35280 + 17640},
      {Step::Report, 300000, 90000, 200000},
      {Step::Read, 400000, 0, 0, 35280 + 35280}}},
    {"a stop said after a later reading does not take the position back",
     {{Step::Report, 0, 0, 100000},
      {Step::Read, 400000, 0, 0, 70560},
      {Step::Lose, 100000},
      {Step::Read, 400000, 0, 0, 70560},
      {Step::Read, 500000, 0, 0, 70560 + 17640}}},
    // The outputs hand over silence past the end of the soundtrack: that is heard too.
    {"reports past the end of the soundtrack carry the position on",
     {{Step::Report, 0, 5000000, 5016384},
      {Step::Report, 20000, 5003528, 5019912},
      {Step::Read, 30000, 0, 0, 5003528 + 1764}}},
    {"near 2^32 bytes the position stays at the last whole frame instead of wrapping",
     {{Step::Report, 0, 0xFFFF0000, uint64_t{1} << 33},
      {Step::Read, 1000, 0, 0, 0xFFFF0000u + 176},
      {Step::Read, 999000, 0, 0, 0xFFFFFFFCu},
      {Step::Read, 5000000, 0, 0, 0xFFFFFFFCu}}},
};

TEST(MusicClockTest, FollowsTheOutputWhileItReportsAndTheClockOnceItHasStopped) {
  for (const Case &c : kOutputCases) {
    MusicClock clock = StartedClock(0);
    for (const Event &e : c.events) {
      switch (e.step) {
      case Step::Report:
        MusicClockReport(clock, e.heard, e.limit, e.at);
        break;
      case Step::Lose:
        MusicClockLose(clock, e.at);
        break;
      case Step::Read:
        EXPECT_EQ(MusicClockPosition(clock, e.at), e.position) << c.name << ", read at " << e.at;
        break;
      }
    }
  }
}

TEST(MusicClockTest, NeverGoesBackwardsAndNeverStallsWhileReportsCome) {
  MusicClock clock = StartedClock(0);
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
      ASSERT_EQ(position % 4, 0u) << i;
      previous = position;
    }
  }
  EXPECT_FALSE(clock.lost);
  // The position is where the reports put it, not where a clock of its own would be.
  EXPECT_NEAR(static_cast<double>(previous), static_cast<double>(handed), 2.0 * kBuffer + 1000);
}

TEST(MusicClockTest, WithoutASoundCardThePositionFollowsTheWallClock) {
  MusicClock clock = StartedClock(2000000);
  clock.wallClock = true;
  EXPECT_EQ(MusicClockPosition(clock, 1000000), 0u);
  // A dummy device that falls behind does not hold the position back.
  MusicClockReport(clock, 0, kBuffer, 2000000);
  EXPECT_EQ(MusicClockPosition(clock, 3000000), 176400u);
  EXPECT_EQ(MusicClockPosition(clock, 3001000), 176400u + 176u);
  EXPECT_EQ(MusicClockPosition(clock, 62000000), 176400u * 60); // and runs on past any end
}

// Every kind of output reports its own way; read once a millisecond, the position must follow
// what is being heard in each, never go back and stay in whole frames. Time runs from 0, when
// playback starts; Bytes(t) is what t microseconds play.
namespace kinds {

uint64_t Bytes(int64_t micros) {
  return micros <= 0 ? 0 : static_cast<uint64_t>(micros) * 176400 / 1000000;
}
uint64_t Frames(uint64_t bytes) {
  return bytes / 4 * 4;
}

// The server's own report every `period`: the byte heard `latency` after the start, the
// stream's buffer of 93 ms ahead of it. Nothing in (silentFrom, silentTo]: the answer is late.
struct Server {
  int64_t period;
  int64_t latency;
  int64_t silentFrom = -1;
  int64_t silentTo = -1;
};
void ServerTick(MusicClock &clock, const Server &s, int64_t now) {
  if (now % s.period != 0 || (now > s.silentFrom && now <= s.silentTo))
    return;
  const int64_t heard = static_cast<int64_t>(Bytes(now)) - static_cast<int64_t>(Bytes(s.latency));
  MusicClockReport(clock, heard, static_cast<uint64_t>(heard + 16404), static_cast<uint64_t>(now));
}

struct Check {
  int64_t at;
  uint64_t expected;
  uint64_t tolerance;
};
struct Kind {
  const char *name;
  void (*start)(MusicClock &clock);
  void (*tick)(MusicClock &clock, int64_t now); // before each read
  std::vector<Check> checks;
  int64_t until = 6000000;
};

constexpr uint64_t kMilli = 176; // bytes in a millisecond, about

// libpulse: the stream's time, asked every 20 ms; the device 50 ms behind the handing over.
const Server kPulse{20000, 50000};
// PipeWire: the graph's delay at each cycle of 1024 frames at 48 kHz.
const Server kPipeWire{21000, 42000};
// A busy server whose answer comes 300 ms late: the position waits at the buffer's end.
const Server kLate{20000, 50000, 1000000, 1300000};
// A server that stops answering for good at 2 s (stopped, not killed: it says nothing).
const Server kStalled{20000, 50000, 2000000, 100000000};

int64_t sdlNext = 0;
uint64_t sdlHanded = 0;
uint64_t engineHanded = 0;
uint64_t shortEnd = 0;

const Kind kKinds[] = {
    {"libpulse: the server's latency every 20 ms",
     [](MusicClock &) {},
     [](MusicClock &c, int64_t now) { ServerTick(c, kPulse, now); },
     {{1000000, Bytes(950000), kMilli}, {5500000, Bytes(5450000), kMilli}}},
    {"PipeWire: the graph's delay every cycle",
     [](MusicClock &) {},
     [](MusicClock &c, int64_t now) { ServerTick(c, kPipeWire, now); },
     {{1000000, Bytes(958000), kMilli}, {5500000, Bytes(5458000), kMilli}}},
    // A callback per 1024 frames, up to a millisecond late; one device buffer is the delay.
    {"SDL: a callback per device buffer",
     [](MusicClock &) {
       sdlNext = 0;
       sdlHanded = 0;
     },
     [](MusicClock &c, int64_t now) {
       if (now < sdlNext)
         return;
       const int64_t heard = static_cast<int64_t>(sdlHanded) - 4096;
       MusicClockReport(c, heard, static_cast<uint64_t>(std::max<int64_t>(heard + 4096, 0)),
                        static_cast<uint64_t>(now));
       sdlHanded += 4096;
       sdlNext = static_cast<int64_t>(sdlHanded * 1000000 / 176400);
     },
     {{1000000, Bytes(1000000 - 23220), 2 * kMilli},
      {5500000, Bytes(5500000 - 23220), 2 * kMilli}}},
    // waveOut: the device's position in 10 ms steps, read by the frame loop itself.
    {"waveOut: 10 ms steps",
     [](MusicClock &c) { MusicClockStepStart(c, 1764, Bytes(60000000), 0); },
     [](MusicClock &c, int64_t now) {
       MusicClockStepReading(c, Bytes(now - 7000) / 1764 * 1764, static_cast<uint64_t>(now));
     },
     {{1000000, Bytes(993000), kMilli}, {5500000, Bytes(5493000), kMilli}}},
    // Windows' shared engine, topped up a second ahead every 10 ms, its own position behind.
    {"an engine fed a second ahead",
     [](MusicClock &c) {
       engineHanded = Bytes(1000000);
       MusicClockEngineStart(c, engineHanded, 0);
     },
     [](MusicClock &c, int64_t now) {
       if (now % 10000 != 0)
         return;
       engineHanded = Bytes(now + 1000000);
       MusicClockEngineReport(c, Frames(Bytes(now) * 6 / 10), engineHanded,
                              static_cast<uint64_t>(now));
     },
     {{1000000, Bytes(1000000), kMilli}, {5500000, Bytes(5500000), kMilli}}},
    {"a server report that arrives late",
     [](MusicClock &) {},
     [](MusicClock &c, int64_t now) { ServerTick(c, kLate, now); },
     // The last report, at 1 s, allowed 93 ms past 950 ms; the next one puts it right.
     {{1200000, Frames(Bytes(950000) + 16404), 4}, {1320000, Bytes(1270000), kMilli}}},
    // The last report at 2 s; a second later the position runs on from that report's limit.
    {"a stall: no report for a second",
     [](MusicClock &) {},
     [](MusicClock &c, int64_t now) { ServerTick(c, kStalled, now); },
     {{2500000, Frames(Bytes(1950000) + 16404), 4},
      {5000000, Frames(Bytes(1950000) + 16404 + Bytes(2000000)), 8}}},
    // waveOut given a 2 s soundtrack: the device stops there, the show goes on to its end.
    {"a soundtrack shorter than the show, on waveOut",
     [](MusicClock &c) {
       shortEnd = Bytes(2000000);
       MusicClockStepStart(c, 1764, shortEnd, 0);
     },
     [](MusicClock &c, int64_t now) {
       const uint64_t device = std::min(Bytes(now - 7000) / 1764 * 1764, shortEnd);
       MusicClockStepReading(c, device, static_cast<uint64_t>(now));
     },
     {{1500000, Bytes(1493000), kMilli}, {5500000, Bytes(5493000), kMilli}}},
    // The outputs hand over silence after the soundtrack: the reports simply go on.
    {"a soundtrack shorter than the show, on a server",
     [](MusicClock &) {},
     [](MusicClock &c, int64_t now) { ServerTick(c, kPulse, now); },
     {{5500000, Bytes(5450000), kMilli}}},
};

TEST(MusicClockTest, FollowsEachKindOfOutputsReports) {
  for (const Kind &kind : kKinds) {
    SCOPED_TRACE(kind.name);
    MusicClock clock = StartedClock(0);
    kind.start(clock);
    uint32_t last = 0;
    size_t next = 0;
    for (int64_t now = 0; now <= kind.until; now += 1000) {
      kind.tick(clock, now);
      const uint32_t position = MusicClockPosition(clock, static_cast<uint64_t>(now));
      ASSERT_GE(position, last) << "at " << now;
      ASSERT_EQ(position % 4, 0u) << "at " << now;
      last = position;
      if (next < kind.checks.size() && kind.checks[next].at == now) {
        const Check &check = kind.checks[next++];
        EXPECT_NEAR(static_cast<double>(position), static_cast<double>(check.expected),
                    static_cast<double>(check.tolerance))
            << "at " << now;
      }
    }
    EXPECT_EQ(next, kind.checks.size());
  }
}

} // namespace kinds

} // namespace
