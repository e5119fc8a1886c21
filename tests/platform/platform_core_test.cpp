// What every platform layer shares: the demo window's key rules, the exit hooks, the ends of a
// run and the decoded soundtrack's limits and volume. The ends of a run really end the
// process: those tests run in a child (a death test) and read what it wrote on stderr.
#include "platform/platform_core.h"
#include "platform/process_signals.h"
#include "platform/soundtrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// The layer's own calls, as the ends of a run make them: each says so on stderr.
namespace {
bool signalled = false;
}
void CloseDemoWindow() {
  std::fputs("CloseDemoWindow\n", stderr);
}
void ShowMessageBox(const char *text, const char *caption, MessageBoxIcon icon) {
  std::fprintf(stderr, "ShowMessageBox %s|%s|%s\n", text, caption ? caption : "(none)",
               icon == MessageBoxIcon::Error ? "error" : "plain");
}
void StopMusic() {
  std::fputs("StopMusic\n", stderr);
}
bool EndSignalPending() {
  return signalled;
}

namespace {

int reports = 0;
int quitMessages = 0;
void CountReport() {
  ++reports;
}
void CountQuitMessage() {
  ++quitMessages;
}

DemoMessage Message(DemoMessageKind kind, uint32_t character = 0) {
  DemoMessage message;
  message.kind = kind;
  message.character = character;
  return message;
}

// Each layer's messages as the window procedure sees them, and what they must do.
TEST(PlatformCoreTest, EscAndClosingQuitASpaceAsksForTheReport) {
  struct Case {
    const char *what;
    DemoMessage message;
    bool quits;
    bool reports;
  };
  const Case kCases[] = {
      {"Esc", Message(DemoMessageKind::Character, 27), true, false},
      {"the close box", Message(DemoMessageKind::Close), true, false},
      {"a space", Message(DemoMessageKind::Character, 32), false, true},
      {"another character", Message(DemoMessageKind::Character, 'q'), false, false},
      {"a character past 8 bits that ends like Esc", Message(DemoMessageKind::Character, 283),
       false, false},
      {"the quit message itself", Message(DemoMessageKind::Quit), false, false},
      {"anything else", Message(DemoMessageKind::Other, 27), false, false},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    QuitRequested = false;
    DebugReportHandler = CountReport;
    reports = 0;
    quitMessages = 0;
    HandleDemoInput(DemoInputOfMessage(c.message), CountQuitMessage);
    EXPECT_EQ(QuitRequested, c.quits);
    EXPECT_EQ(quitMessages, c.quits ? 1 : 0);
    EXPECT_EQ(reports, c.reports ? 1 : 0);
  }
  // Win32 hands the typed character on its own, and closing as an input of its own.
  EXPECT_EQ(DemoInputOfCharacter(27), DemoInput::Escape);
  EXPECT_EQ(DemoInputOfCharacter(32), DemoInput::Space);
  EXPECT_EQ(DemoInputOfCharacter(13), DemoInput::Other);
  QuitRequested = false;
}

TEST(PlatformCoreTest, ASpaceWithoutAReportHandlerDoesNothing) {
  QuitRequested = false;
  DebugReportHandler = nullptr;
  quitMessages = 0;
  HandleDemoInput(DemoInput::Space, CountQuitMessage);
  EXPECT_FALSE(QuitRequested);
  EXPECT_EQ(quitMessages, 0);
}

std::string closeSteps;

// The desktop's mode comes back first and only once; the context and the cursor at each close.
TEST(PlatformCoreTest, ClosingPutsTheModeBackFirstAndOnlyOnce) {
  const DemoWindowCloseSteps steps = {[] { closeSteps += "mode "; },
                                      [] { closeSteps += "context "; },
                                      [] { closeSteps += "cursor "; }};
  DisplayModeChanged = true;
  closeSteps.clear();
  CloseDemoWindowInOrder(steps);
  EXPECT_EQ(closeSteps, "mode context cursor ");
  EXPECT_FALSE(DisplayModeChanged);
  closeSteps.clear();
  CloseDemoWindowInOrder(steps);
  EXPECT_EQ(closeSteps, "context cursor ");
  // A new switch to full screen is put back again.
  DisplayModeChanged = true;
  closeSteps.clear();
  CloseDemoWindowInOrder(steps);
  EXPECT_EQ(closeSteps, "mode context cursor ");
}

// The children's stderr is read as written: on Windows, in text mode, each line would end in
// CR LF. The Windows build runs the same process_end.cpp; these run on Linux.
#ifndef _WIN32
void FirstHook() {
  std::fputs("first hook\n", stderr);
}
void SecondHook() {
  std::fputs("second hook\n", stderr);
}

// A window or an output opened twice still undoes itself once; hooks run last first.
TEST(PlatformCoreDeathTest, EachExitHookRunsOnceLastInstalledFirst) {
  EXPECT_EXIT(
      {
        InstallExitHookOnce(FirstHook);
        InstallExitHookOnce(SecondHook);
        InstallExitHookOnce(FirstHook);
        InstallExitHookOnce(SecondHook);
        EndProcess(3);
      },
      testing::ExitedWithCode(3), "^second hook\nfirst hook\n$");
}

// The desktop comes back before the box, and the run ends with code 1.
TEST(PlatformCoreDeathTest, AFatalErrorClosesTheWindowThenShowsTheBoxThenEnds) {
  EXPECT_EXIT(
      ShowFatalError("Fail: wglCreateContext."), testing::ExitedWithCode(1),
      "^CloseDemoWindow\nShowMessageBox Fail: wglCreateContext.\\|Error \\.\\.\\.\\|error\n$");
  EXPECT_EXIT(
      EndRunWithMessage("BASS initialization error.", nullptr, MessageBoxIcon::None),
      testing::ExitedWithCode(1),
      "^CloseDemoWindow\nShowMessageBox BASS initialization error.\\|\\(none\\)\\|plain\n$");
}

TEST(PlatformCoreDeathTest, AnEndingSignalStopsTheMusicAndEndsTheRun) {
  signalled = false;
  EndRunIfSignalled(); // nothing yet: the run goes on
  signalled = true;
  EXPECT_EXIT(EndRunIfSignalled(), testing::ExitedWithCode(1), "^StopMusic\n$");
  signalled = false;
}

#endif

// ---- the decoded soundtrack ---------------------------------------------------------------

TEST(SoundtrackTest, HalfVolumeHalvesEachSampleTowardsZero) {
  struct Case {
    int16_t sample;
    int16_t half;
  };
  const Case kCases[] = {{0, 0},     {1, 0},         {-1, 0},          {3, 1},
                         {-3, -1},   {32767, 16383}, {-32768, -16384}, {-32767, -16383},
                         {256, 128}, {-257, -128}};
  for (const Case &c : kCases) {
    const uint16_t bits = static_cast<uint16_t>(c.sample);
    const uint8_t in[2] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)};
    uint8_t out[2] = {0xAA, 0xAA};
    HalveVolume(out, in, 2);
    EXPECT_EQ(static_cast<int16_t>(out[0] | out[1] << 8), c.half) << c.sample;
  }
  // In place, little-endian whatever the machine, and an odd last byte left alone.
  uint8_t samples[5] = {0x00, 0x01, 0xFF, 0xFF, 0x77};
  HalveVolume(samples, samples, sizeof samples);
  EXPECT_EQ(std::vector<uint8_t>(samples, samples + 5),
            (std::vector<uint8_t>{0x80, 0x00, 0x00, 0x00, 0x77}));
}

TEST(SoundtrackTest, KeptWithinTheLimitAndInWholeFrames) {
  const std::vector<uint8_t> block = {1, 2, 3, 4, 5, 6, 7};
  struct Case {
    size_t blocks;
    size_t limit;
    size_t kept;
  };
  const Case kCases[] = {
      {1, 100, 4},  // a part frame at the end goes
      {4, 100, 28}, // whole frames stay whole
      {4, 18, 16},  // cut at the limit, then to whole frames
      {4, 16, 16},  // the limit itself
      {0, 16, 0},
  };
  for (const Case &c : kCases) {
    std::vector<uint8_t> samples;
    for (size_t i = 0; i < c.blocks; ++i)
      AppendSoundtrack(samples, block.data(), block.size(), c.limit);
    EXPECT_LE(samples.size(), c.limit);
    FinishSoundtrack(samples, c.limit);
    ASSERT_EQ(samples.size(), c.kept) << c.blocks << " blocks, limit " << c.limit;
    for (size_t i = 0; i < samples.size(); ++i)
      EXPECT_EQ(samples[i], block[i % block.size()]) << i;
  }
  // The room taken for what the decoder expects, at most the limit: samples decoded into it
  // never move.
  for (const size_t expected : {size_t{0}, size_t{28}, size_t{1000}}) {
    std::vector<uint8_t> samples;
    ReserveSoundtrack(samples, expected, 100);
    EXPECT_EQ(samples.capacity(), std::min<size_t>(expected, 100)) << expected;
    const uint8_t *room = samples.data();
    for (int i = 0; i < 4; ++i)
      AppendSoundtrack(samples, block.data(), block.size(), 100);
    if (expected >= 28) {
      EXPECT_EQ(samples.data(), room) << expected;
    }
  }
  // The real limit leaves the last whole frame below 2^32 reachable.
  EXPECT_EQ(kSoundtrackLimitBytes % 4, 0u);
  EXPECT_LT(uint64_t{kSoundtrackLimitBytes}, uint64_t{1} << 32);
}

} // namespace
