// The timeline and the frame loop, with stub parts and the platform fakes. EndDemo and
// QuitDemo are stand-ins here that record themselves and end the "process" by throwing.
#include "driver/frame_loop.h"
#include "driver/run_end.h"
#include "fakes/fake_platform.h"
#include "tests/driver/part_stubs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void EndDemo() {
  FakeCalls.push_back("EndDemo");
  throw FakeProcessEnd{1};
}

void QuitDemo() {
  FakeCalls.push_back("QuitDemo");
  throw FakeProcessEnd{1};
}

namespace {

using Calls = std::vector<std::string>;

class TimelineTest : public ::testing::Test {
protected:
  void SetUp() override {
    FakePlatformReset();
    PartHook = nullptr;
  }
  void TearDown() override { PartHook = nullptr; }

  // One frame at a fixed position; the calls it made.
  static Calls FrameAt(uint32_t position) {
    // The reset makes each call independent, which is why the caller can expect a frame count of
    // exactly 0 or 1 after every position.
    FakePlatformReset();
    FakeMusicPosition(position);
    try {
      RunTimeline();
    } catch (const FakeProcessEnd &) {
    }
    return FakeCalls;
  }
};

// The picture overlay is the last call of a frame that does not end the run, whether or not a part
// was drawn, so the tables list just what comes before it.
Calls Framed(Calls parts) {
  parts.push_back("PictureOverlay");
  return parts;
}

TEST_F(TimelineTest, EachPositionRunsItsPartWithStrictBounds) {
  struct Case {
    uint32_t position;
    Calls expected;
  };
  // Both bounds of a part are excluded, so a shared bound such as 3090000 draws neither neighbour.
  // The captions have narrower bounds of their own: none at 6600000 or 8900000, though the tunnel
  // runs on until 8950000.
  const Case kCases[] = {
      {0, Framed({"IntroPart"})},
      {3089999, Framed({"IntroPart"})},
      {3090000, Framed({})},
      {3090001, Framed({"CyclePart"})},
      {4259999, Framed({"CyclePart"})},
      {4260000, Framed({})},
      {4260001, Framed({"MorphPart"})},
      {5430000, Framed({})},
      {5430001, Framed({"TunnelPart"})},
      {6600000, Framed({"TunnelPart"})},
      {6600004, Framed({"TunnelPart", "CaptionOverlay 0"})},
      {8899999, Framed({"TunnelPart", "CaptionOverlay 13"})},
      {8900000, Framed({"TunnelPart"})},
      {8949999, Framed({"TunnelPart"})},
      {8950000, Framed({})},
      {8950001, Framed({"MirrorPart"})},
      {12450000, Framed({})},
      {12450001, Framed({"GhostPart"})},
      {19499999, Framed({"GhostPart"})},
      {19500000, Framed({})},
      {19500001, Framed({"EndPart"})},
      {22599999, Framed({"EndPart"})},
      {22600000, Framed({})},
      // Past the end the run ends in this frame: no end part, no overlays, no swap.
      {22600001, {"EndDemo"}},
      {0xFFFFFFFFu, {"EndDemo"}},
  };
  for (const Case &c : kCases) {
    EXPECT_EQ(FrameAt(c.position), c.expected) << "position " << c.position;
    // The end is strict too: position 22600000 still presents an empty frame, and one more ends
    // the run without counting it.
    const bool ended = c.position > 22600000;
    EXPECT_EQ(FrameCount, ended ? 0u : 1u) << "position " << c.position;
  }
}

// The table fits a step of 176924 per caption: 88462 is half a step and gives 0, 265386 is one and
// a half and gives 2, and 442310 is two and a half and again gives 2.
TEST_F(TimelineTest, CaptionIndexRoundsHalvesToEven) {
  struct Case {
    uint32_t position;
    int32_t index;
  };
  const Case kCases[] = {
      {6600000, 0},          {6600004, 0},          {6600000 + 88461, 0},
      {6600000 + 88462, 0},                                                // exactly 0.5
      {6600000 + 88463, 1},  {6600000 + 265385, 1}, {6600000 + 265386, 2}, // exactly 1.5
      {6600000 + 442310, 2},                                               // exactly 2.5
      {6600000 + 442311, 3}, {8811550, 12},                                // exactly 12.5
      {8811551, 13}, // no caption has this index: the overlay draws nothing
      {8899999, 13},
  };
  for (const Case &c : kCases)
    EXPECT_EQ(CaptionIndex(c.position), c.index) << c.position;
}

TEST_F(TimelineTest, EveryTestReadsThePositionAnew) {
  struct Case {
    const char *what;
    std::vector<uint32_t> reads;
    Calls expected;
  };
  // The intro's test takes one read, then each later test its lower bound's read and, when that
  // holds, its upper bound's.
  const Case kCases[] = {
      {"crossing 4260000 between the cycle's and the morph's tests draws both parts",
       {4259999, 4259999, 4259999, 4260001},
       Framed({"CyclePart", "MorphPart"})},
      {"crossing it inside the cycle's test draws neither",
       {4259999, 4259999, 4260000, 4260000, 4260000},
       Framed({})},
      {"crossing 3090000 after the intro's test",
       {3089999, 3090001, 3090001},
       Framed({"IntroPart", "CyclePart"})},
      {"the end is reached between the ghost part and the end check",
       {19499999, 19499999, 19499999, 19499999, 19499999, 19499999, 19499999, 19499999, 19499999,
        19499999, 19499999, 22600001},
       {"GhostPart", "EndDemo"}},
  };
  // In the second case the cycle's lower bound sees 4259999 and passes, its upper bound sees
  // 4260000 and fails, and the morph's lower bound sees 4260000 and fails as well. One read shared
  // by the whole frame could not give the first or third result.
  for (const Case &c : kCases) {
    FakePlatformReset();
    FakeMusicScript(c.reads);
    try {
      RunTimeline();
    } catch (const FakeProcessEnd &) {
    }
    EXPECT_EQ(FakeCalls, c.expected) << c.what;
  }
}

TEST_F(TimelineTest, TheCaptionComesFromTheReadThatPassedTheUpperBound) {
  // The caption's lower bound sees 6600001, its upper bound 6600000 + 265386: caption 2.
  std::vector<uint32_t> reads(11, 6500000); // the parts and the end check before it
  reads.push_back(6600001);
  // Exactly one and a half steps, which rounds to 2. The read before it, 6600001, would give
  // caption 0, so the expected index shows which read was used.
  reads.push_back(6600000 + 265386);
  FakeMusicScript(reads);
  RunTimeline();
  EXPECT_EQ(FakeCalls, Framed({"TunnelPart", "CaptionOverlay 2"}));
}

TEST_F(TimelineTest, TheLoopEndsWhenQuitIsRequestedAfterAFrame) {
  FakeMusicPosition(1000);
  int frames = 0;
  // The flag set inside a frame, without the quit message: the frame is still presented.
  PartHook = [&] {
    if (++frames == 3)
      QuitRequested = true;
  };
  RunFrameLoop();
  EXPECT_EQ(FrameCount, 3u);
}

TEST_F(TimelineTest, EscEndsTheRunBeforeTheNextFrameIsDrawn) {
  FakeMusicPosition(1000);
  FakePresentHook = [] {
    if (FrameCount == 2)
      FakeQueueMessage(DemoMessageKind::Character, 27);
  };
  try {
    RunFrameLoop();
    FAIL() << "the loop returned";
  } catch (const FakeProcessEnd &end) {
    EXPECT_EQ(end.code, 1);
  }
  EXPECT_EQ(FrameCount, 2u);
  EXPECT_EQ(FakeCalls.back(), "QuitDemo");
  EXPECT_TRUE(QuitRequested);
  EXPECT_EQ(FakeCalls,
            Calls({"IntroPart", "PictureOverlay", "IntroPart", "PictureOverlay", "QuitDemo"}));
}

TEST_F(TimelineTest, ClosingTheWindowEndsTheRunLikeEsc) {
  FakeMusicPosition(5000000);
  // Queued before the loop starts, so not even one frame is drawn or counted.
  FakeQueueMessage(DemoMessageKind::Close);
  EXPECT_THROW(RunFrameLoop(), FakeProcessEnd);
  EXPECT_EQ(FakeCalls, Calls({"QuitDemo"}));
  EXPECT_EQ(FrameCount, 0u);
}

TEST_F(TimelineTest, SpacesReachTheReportAtTheTopOfAFrameAndOtherKeysNothing) {
  // Static so that the lambda can use it without a capture. It keeps its value if the test is
  // repeated in one process, so it is set to zero separately.
  static int reports;
  reports = 0;
  DebugReportHandler = [] {
    ++reports;
    FakeCalls.push_back("report");
  };
  FakeMusicPosition(1000);
  FakeQueueMessage(DemoMessageKind::Character, 32);
  FakeQueueMessage(DemoMessageKind::Character, 'a');
  FakeQueueMessage(DemoMessageKind::Other);
  FakeQueueMessage(DemoMessageKind::Character, 32);
  PartHook = [] { QuitRequested = true; };
  RunFrameLoop();
  EXPECT_EQ(reports, 2);
  // All waiting messages are handled before the first part: both reports come first, although
  // other messages lie between the two spaces.
  EXPECT_EQ(FakeCalls, Calls({"report", "report", "IntroPart", "PictureOverlay"}));
}

TEST_F(TimelineTest, TheRunEndsWhenTheMusicPassesTheEnd) {
  // Inside the end part. Presenting frame 4 moves the music past the end, and the fifth pass ends
  // in EndDemo before it is counted.
  FakeMusicPosition(22000000);
  FakePresentHook = [] {
    if (FrameCount == 4)
      FakeMusicPosition(22600001);
  };
  EXPECT_THROW(RunFrameLoop(), FakeProcessEnd);
  EXPECT_EQ(FrameCount, 4u);
  EXPECT_EQ(FakeCalls.back(), "EndDemo");
}

} // namespace
