// The start-up sequence, the ends of a run and the debug report, on the platform fakes and the
// GL recorder. The modules around the driver are stand-ins that record their calls.
#include "archive/zfs.h"
#include "assets/demo_assets.h"
#include "driver/debug_report.h"
#include "driver/load_show.h"
#include "driver/run_demo.h"
#include "driver/run_end.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "fakes/fake_platform.h"
#include "gl_recorder/gl_recorder.h"
#include "tests/driver/part_stubs.h"
#include "tests/driver/test_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// ---- stand-ins for the engine, the archive and the assets ---------------------------------
bool DebugMode = false;
int32_t TextureBytesLoaded = 0;
float LoadProgress = 0;
// LoadDemoAssets calls this without a null check, so the driver has to set it before loading
// whenever loadingFrames is above zero.
void (*FramePresenter)() = nullptr;

void InitRenderState() {
  FakeCalls.push_back("InitRenderState");
}
void SetColorOffset(float red, float green, float blue) {
  FakeCalls.push_back("SetColorOffset " + std::to_string(red) + " " + std::to_string(green) + " " +
                      std::to_string(blue));
}
void OpenDataArchive(std::string_view name) {
  FakeCalls.push_back("OpenDataArchive " + std::string(name));
}
namespace {
std::string archiveFault;
} // namespace
std::string DataArchiveFault() {
  return archiveFault;
}
void LoadFlarePositions() {
  FakeCalls.push_back("LoadFlarePositions");
}

namespace {
// The number of times LoadDemoAssets calls the presenter; SetUp puts it back to 3.
int loadingFrames = 3;
bool dataIsGood = true;
} // namespace

void LoadDemoAssets() {
  FakeCalls.push_back("LoadDemoAssets");
  // The loading display shows its frames through the presenter the driver set.
  for (int i = 0; i < loadingFrames; ++i)
    FramePresenter();
  // The line depends on DebugMode at this moment, so it shows both that the flag was set before
  // the assets load and where the loader's output falls among the console lines.
  if (DebugMode)
    ConsoleLine(std::string(kDebugMark) + "KVO: load scene:loading.kvo");
}

// Writes the message only on failure and leaves it untouched on success, which is why a good load
// is expected to hand back an empty fault.
bool CheckDemoAssets(std::string *message) {
  FakeCalls.push_back("CheckDemoAssets");
  if (!dataIsGood)
    *message = "vorlanix.kvo: needs at least 30 objects, has 12";
  return dataIsGood;
}

namespace {

using Calls = std::vector<std::string>;

// A hex escape takes in every hex digit that follows it. Here the space ends it; a letter such as
// b placed right behind E1 would become part of the escape.
const char kBanner[] = "kvO v2.9\xE1 by wenk/qwill!tarnhouse\r\n\r\nselect a videomode\r\n\r\n";
const char kWindowLines[] =
    "vorlanix -debug    [debugmode]\r\n\r\nloading please wait\r\nzfs: opening dat file\r\n";
const char kDebugLine[] = "press space to get current information\r\n";
// These lines are expected only once the assets passed their check: with broken data the console
// ends with the fault and has none of them.
const char kAfterLoading[] = "kvo: init opengl\r\nbass: init bass\r\ntimer: init timer\r\n";

class RunDemoTest : public ::testing::Test {
protected:
  // Tests that loop over cases call this again at the top of each case, so whatever one run
  // changes, here or in the fakes, has to be put back here or it leaks into the next case.
  void SetUp() override {
    FakePlatformReset();
    GlRecorderClear();
    PartHook = nullptr;
    DebugMode = false;
    TextureBytesLoaded = 0;
    // Nonzero on purpose: the full run expects 0 at its end, which proves something only if the
    // value was different before.
    LoadProgress = 55;
    FramePresenter = nullptr;
    loadingFrames = 3;
    dataIsGood = true;
    archiveFault.clear();
    console.clear();
    SetConsoleCapture(&console);
  }
  void TearDown() override {
    // The capture holds a pointer to the fixture's own string, so it is detached before the
    // fixture and its string are destroyed.
    SetConsoleCapture(nullptr);
    PartHook = nullptr;
  }

  // Runs the demo with the given arguments after the program name; the exit code, or -1 when
  // RunDemo returned.
  int Run(std::vector<std::string> args) {
    // The pointers lead into program and args, both local to this call, so they stay valid and
    // writable for as long as RunDemo runs.
    std::vector<char *> argv;
    std::string program = "vorlanix";
    argv.push_back(program.data());
    for (std::string &a : args)
      argv.push_back(a.data());
    // The array ends with a null pointer, as main's argv does. It is not counted: with one
    // argument argc is 2 and the vector has three entries.
    argv.push_back(nullptr);
    try {
      RunDemo(static_cast<int>(args.size() + 1), argv.data());
    } catch (const FakeProcessEnd &end) {
      return end.code;
    } catch (const FakeFatalError &) {
      // A fatal error gives the same number as a normal EndProcess 1. A test that must tell the
      // two apart, or needs the error's text, calls RunDemo itself and catches the exception.
      return 1;
    }
    return -1;
  }

  std::string console;
};

TEST_F(RunDemoTest, ExitInTheDialogWritesTheBannerOnly) {
  FakeSetup.button = 2;
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(console, kBanner);
  EXPECT_EQ(FakeCalls, Calls({"RunSetupDialog", "EndProcess 0"}));
}

// List entry 5 opens 1024 by 768 at 16 bits, and the last 0 is the unset fullscreen flag. The
// music device is started before the archive is opened, but playing begins only after the check
// and the warm-up.
TEST_F(RunDemoTest, AFullRunStartsUpInOrderAndEndsWithTheBenchmark) {
  FakeSetup.fullscreen = false;
  FakeSetup.listIndex = 5;
  // One past the last position of the show, 22600000, so the first timeline pass ends the run. No
  // part is logged, and the benchmark shows zero.
  FakeMusicPosition(22600001);
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(console, std::string(kBanner) + kWindowLines + "\r\n" + kAfterLoading +
                         "\r\n Benchmark result : 0.00 qwill!MARK (0.00 fps)\r\n");
  EXPECT_EQ(FakeCalls,
            Calls({"RunSetupDialog", "OpenDemoWindow 1024 768 16 0", "StartMusic -1 44100",
                   "OpenDataArchive vorlanix.yip", "LoadFlarePositions", "InitRenderState",
                   "LoadDemoAssets", "CheckDemoAssets", "WarmUpParts",
                   "SetColorOffset 0.000000 0.000000 0.000000", "PlayMusic", "StopMusic",
                   "CloseDemoWindow", "EndProcess 1"}));
  // The whole GL log is compared, so an added, missing or reordered call during start-up fails
  // here. The model view matrix is left selected, with both matrices reset.
  EXPECT_EQ(GlCallTexts(), (std::vector<std::string>{
                               GlCallText(Gl("glDisable", {GL_CULL_FACE})),
                               GlCallText(Gl("glMatrixMode", {GL_PROJECTION})),
                               GlCallText(Gl("glLoadIdentity")),
                               GlCallText(Gl("glMatrixMode", {GL_MODELVIEW})),
                               GlCallText(Gl("glLoadIdentity")),
                           }));
  EXPECT_EQ(LoadProgress, 0.0f);
}

// The archive's own fault is told on stderr, right after the archive is opened; the console's
// bytes are the same as with a good archive.
TEST_F(RunDemoTest, TheArchivesFaultGoesToStderrAndTheConsoleStaysAsItIs) {
  for (const std::string fault : {"", "vorlanix.yip: not a ZIP archive (Missing or invalid local "
                                      "file header in ZIP file)"}) {
    SetUp();
    archiveFault = fault;
    FakeMusicPosition(22600001);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({}), 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The archive's fault does not stop the run: the exit code and the console match a good run,
    // and stderr gets the text with one line feed added.
    EXPECT_EQ(errors, fault.empty() ? "" : fault + "\n");
    EXPECT_EQ(console, std::string(kBanner) + kWindowLines + "\r\n" + kAfterLoading +
                           "\r\n Benchmark result : 0.00 qwill!MARK (0.00 fps)\r\n");
  }
}

// The switch has to be the one and only argument. Two copies of it leave debug mode off, as do
// another case, a missing dash or a trailing space.
TEST_F(RunDemoTest, OnlyExactlyMinusDebugTurnsOnDebugMode) {
  struct Case {
    std::vector<std::string> args;
    bool debug;
  };
  const Case kCases[] = {
      {{"-debug"}, true}, {{}, false},          {{"-DEBUG"}, false}, {{"-debug", "-debug"}, false},
      {{"debug"}, false}, {{"-debug "}, false},
  };
  for (const Case &c : kCases) {
    SetUp();
    FakeMusicPosition(22600001);
    EXPECT_EQ(Run(c.args), 1);
    EXPECT_EQ(DebugMode, c.debug);
    const std::string loaderLine = std::string(kDebugMark) + "KVO: load scene:loading.kvo\r\n";
    // Debug mode adds two lines at different places: the key hint before the blank line that
    // precedes loading, and the loader's own line after it.
    const std::string expected = std::string(kBanner) + kWindowLines + (c.debug ? kDebugLine : "") +
                                 "\r\n" + (c.debug ? loaderLine : "") + kAfterLoading +
                                 "\r\n Benchmark result : 0.00 qwill!MARK (0.00 fps)\r\n";
    EXPECT_EQ(console, expected) << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

TEST_F(RunDemoTest, BrokenDataStopsTheRunBeforeTheMusicPlays) {
  dataIsGood = false;
  try {
    // Called directly because Run would reduce the fatal error to exit code 1 and lose its text.
    // With a count of 1 the argument array is not needed, so null is passed.
    RunDemo(1, nullptr);
    FAIL() << "RunDemo returned";
  } catch (const FakeFatalError &error) {
    EXPECT_EQ(error.text, "vorlanix.kvo: needs at least 30 objects, has 12");
  }
  // The fault is written to the console as well as carried by the exception, and nothing follows
  // it, so the steps after the check did not run.
  EXPECT_EQ(console, std::string(kBanner) + kWindowLines + "\r\n" +
                         "vorlanix.kvo: needs at least 30 objects, has 12\r\n");
  for (const std::string &call : FakeCalls)
    EXPECT_NE(call, "PlayMusic");
}

// The capture tool loads with no console lines and no music, its faults marked as its own; the
// steps and the GL state it leaves are the demo's.
TEST_F(RunDemoTest, LoadingWithoutConsoleOrMusicTakesTheDemosSteps) {
  struct Case {
    const char *archiveFault;
    bool dataIsGood;
    const char *errors;
  };
  const Case kCases[] = {
      {"", true, ""},
      {"vorlanix.yip: not a ZIP archive", true, "tool: vorlanix.yip: not a ZIP archive\n"},
      {"", false, ""},
  };
  for (const Case &c : kCases) {
    SetUp();
    archiveFault = c.archiveFault;
    dataIsGood = c.dataIsGood;
    // Turned on beforehand so that the later checks mean something: LoadShow must switch it off
    // before the assets load, or the loader would write its line to the console.
    DebugMode = true;
    // Only the prefix and the presenter are set here; what ShowLoading holds by default gives the
    // silent load without console lines or music.
    ShowLoading how;
    how.faultPrefix = "tool: ";
    how.presenter = [] { PresentFrame(); };
    int presented = 0;
    FakePresentHook = [&] { ++presented; };
    std::string fault;
    testing::internal::CaptureStderr();
    const bool loaded = LoadShow(how, &fault);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors) << c.archiveFault;
    // The result follows the data check alone. In the second case the archive has a fault, which
    // goes to stderr with the prefix, and loading still succeeds.
    EXPECT_EQ(loaded, c.dataIsGood);
    EXPECT_EQ(fault, c.dataIsGood ? "" : "vorlanix.kvo: needs at least 30 objects, has 12");
    EXPECT_EQ(console, "");
    EXPECT_FALSE(DebugMode);
    Calls expected = {"OpenDataArchive vorlanix.yip", "LoadFlarePositions", "InitRenderState",
                      "LoadDemoAssets", "CheckDemoAssets"};
    // The warm-up only once the data are known to be good, before the music plays.
    if (c.dataIsGood)
      expected.insert(expected.end(), {"WarmUpParts", "SetColorOffset 0.000000 0.000000 0.000000"});
    EXPECT_EQ(FakeCalls, expected);
    // The loading display's frames reached the presenter, and are not counted once loaded.
    EXPECT_EQ(presented, 3);
    // The count is cleared only after the check has passed, so a failed load still shows the three
    // frames that the loading display presented.
    EXPECT_EQ(FrameCount, c.dataIsGood ? 0u : 3u);
    // Culling is switched off before the data are checked, so that call appears in both outcomes;
    // the matrix resets belong to the steps after a good check.
    std::vector<std::string> gl = {GlCallText(Gl("glDisable", {GL_CULL_FACE}))};
    if (c.dataIsGood)
      gl.insert(gl.end(),
                {GlCallText(Gl("glMatrixMode", {GL_PROJECTION})), GlCallText(Gl("glLoadIdentity")),
                 GlCallText(Gl("glMatrixMode", {GL_MODELVIEW})), GlCallText(Gl("glLoadIdentity"))});
    EXPECT_EQ(GlCallTexts(), gl);
  }
}

TEST_F(RunDemoTest, LoadingFramesAreNotCounted) {
  loadingFrames = 40;
  FakeMusicPosition(1000);
  // A start value that the check below rejects, so the test also fails if the hook never ran.
  uint32_t countAtFirstFrame = 99;
  PartHook = [&] {
    countAtFirstFrame = FrameCount;
    // The flag does not cut the frame short: this first frame is still presented and counted,
    // which gives the final count of 1, and then the loop returns.
    QuitRequested = true;
  };
  EXPECT_EQ(Run({}), -1); // RunDemo returns: the program ends with exit code 0
  EXPECT_EQ(countAtFirstFrame, 0u);
  EXPECT_EQ(FrameCount, 1u);
}

TEST_F(RunDemoTest, EscDuringTheDemoStopsTheMusicAndWritesNothing) {
  FakeMusicPosition(1000);
  FakePresentHook = [] {
    // The default three loading frames cannot bring the count to 5, so the key arrives during the
    // show. It is queued while frame 5 is presented and is handled before the next frame is drawn.
    if (FrameCount == 5)
      FakeQueueMessage(DemoMessageKind::Character, 27);
  };
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(console, std::string(kBanner) + kWindowLines + "\r\n" + kAfterLoading);
  // Just the last two calls are compared, as the drawn frames have logged their parts before them.
  // Unlike the end by benchmark, no CloseDemoWindow comes between the two.
  const Calls tail(FakeCalls.end() - 2, FakeCalls.end());
  EXPECT_EQ(tail, Calls({"StopMusic", "EndProcess 1"}));
}

TEST_F(RunDemoTest, SpaceInDebugModeWritesTheReportBetweenFrames) {
  // With loading frames the count could pass 2 and 3 before the show starts, and the hook would
  // queue the key and move the music too early.
  loadingFrames = 0;
  FakeMusicPosition(1000);
  FakePresentHook = [] {
    // The key queued at frame 2 is handled before frame 3 is drawn, so the report says 2 rendered
    // frames at position 1000. Presenting frame 3 then moves the music past the end, and the next
    // pass ends the run.
    if (FrameCount == 2)
      FakeQueueMessage(DemoMessageKind::Character, 32);
    if (FrameCount == 3)
      FakeMusicPosition(22600001);
  };
  EXPECT_EQ(Run({"-debug"}), 1);
  const std::string block = "\r\n[\xFE]debuginfo\r\n"
                            "   Bass Position     :1000\r\n"
                            "   Rendered frames   :2\r\n"
                            "   Running time      :0.0000\r\n"
                            "   Frame per seconds :0.0000\r\n"
                            "   Texture size      :0.00 Mb\r\n";
  EXPECT_EQ(console, std::string(kBanner) + kWindowLines + kDebugLine + "\r\n" + kDebugMark +
                         "KVO: load scene:loading.kvo\r\n" + kAfterLoading + block +
                         "\r\n Benchmark result : 0.00 qwill!MARK (0.00 fps)\r\n");
}

TEST_F(RunDemoTest, EndDemoWritesTheBenchmarkClosesAndExits) {
  // The clock starts away from zero, so the result is right only if time is measured from
  // StartFrameTimer.
  FakeClockSet(1000);
  StartFrameTimer();
  // The benchmark counts whole seconds: 45999 ms is 45, and 2000 / 45 gives 44.44 fps. With 45.999
  // seconds it would be 43.48.
  FakeClockAdvance(45999);
  FrameCount = 2000;
  try {
    EndDemo();
  } catch (const FakeProcessEnd &end) {
    EXPECT_EQ(end.code, 1);
  }
  EXPECT_EQ(console, "\r\n Benchmark result : 4444.44 qwill!MARK (44.44 fps)\r\n");
  EXPECT_EQ(FakeCalls, Calls({"StopMusic", "CloseDemoWindow", "EndProcess 1"}));
}

TEST_F(RunDemoTest, QuitDemoStopsTheMusicAndWritesNothing) {
  EXPECT_THROW(QuitDemo(), FakeProcessEnd);
  EXPECT_EQ(console, "");
  EXPECT_EQ(FakeCalls, Calls({"StopMusic", "EndProcess 1"}));
}

// The score is the rate times 100, formed before rounding: 7 frames in 3 seconds give 2.33 fps but
// a score of 233.33, not 233.00. In the large case the product is 10000000000, beyond the
// 4294967295 that 32 bits hold.
TEST(BenchmarkLineTest, ScoreAndRateHaveTwoDecimals) {
  struct Case {
    uint32_t frames;
    uint32_t seconds;
    const char *line;
  };
  const Case kCases[] = {
      {2000, 45, " Benchmark result : 4444.44 qwill!MARK (44.44 fps)"},
      {4523, 100, " Benchmark result : 4523.00 qwill!MARK (45.23 fps)"},
      {7, 3, " Benchmark result : 233.33 qwill!MARK (2.33 fps)"},
      // frames * 100 is not taken modulo 2^32
      {100000000, 100, " Benchmark result : 100000000.00 qwill!MARK (1000000.00 fps)"},
      // no whole second: a defined line instead of a division by zero
      {25, 0, " Benchmark result : 0.00 qwill!MARK (0.00 fps)"},
  };
  for (const Case &c : kCases)
    EXPECT_EQ(BenchmarkLine(c.frames, c.seconds), c.line) << c.frames << "/" << c.seconds;
}

// Adds nothing to the fixture; it gives the report tests a group name of their own with the same
// reset and console capture.
class DebugReportTest : public RunDemoTest {};

TEST_F(DebugReportTest, WritesTheFiveLabelledLines) {
  DebugMode = true;
  FakeMusicPosition(5000000);
  FrameCount = 300;
  TextureBytesLoaded = 35000000;
  FakeClockSet(777);
  StartFrameTimer();
  // The time is cut to hundredths, so 12345 ms prints as 12.3400, while the rate uses whole
  // seconds: 300 / 12 is 25.0000. The texture size divides by 1048576, and 35000000 bytes give
  // 33.38.
  FakeClockAdvance(12345);
  PrintDebugReport();
  EXPECT_EQ(console, "\r\n[\xFE]debuginfo\r\n"
                     "   Bass Position     :5000000\r\n"
                     "   Rendered frames   :300\r\n"
                     "   Running time      :12.3400\r\n"
                     "   Frame per seconds :25.0000\r\n"
                     "   Texture size      :33.38 Mb\r\n");
}

TEST_F(DebugReportTest, WritesNothingWithoutDebugMode) {
  FakeMusicPosition(5000000);
  PrintDebugReport();
  EXPECT_EQ(console, "");
  // No position was read, so the report leaves before it touches the music and not merely before
  // it writes.
  EXPECT_EQ(FakeMusicReads(), 0);
}

TEST_F(DebugReportTest, TheFirstSecondHasADefinedRate) {
  struct Case {
    uint32_t frames;
    uint32_t milliseconds;
    const char *time;
  };
  // At 999 ms the time already shows 0.9900, but no whole second has passed, so the rate stays
  // 0.0000 even with 57 frames.
  const Case kCases[] = {{0, 0, "0.0000"}, {57, 999, "0.9900"}};
  for (const Case &c : kCases) {
    SetUp();
    DebugMode = true;
    FrameCount = c.frames;
    StartFrameTimer();
    FakeClockAdvance(c.milliseconds);
    PrintDebugReport();
    EXPECT_NE(console.find(std::string("   Running time      :") + c.time + "\r\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("   Frame per seconds :0.0000\r\n"), std::string::npos) << console;
  }
}

} // namespace

// A mode given beforehand runs as the dialog's "Start" with that choice, without the dialog:
// the same console bytes and calls. A refused value ends the run before the first line.
TEST_F(RunDemoTest, AModeGivenBeforehandSkipsTheDialog) {
  struct Case {
    const char *mode;
    const char *fullscreen;
    int code;
    const char *window;
  };
  // A mode without a depth gets 32 bits. Without a mode, the fullscreen variable alone is enough
  // to skip the dialog, and the window is 640 by 480. A null window marks a refused value, which
  // ends with code 2.
  const Case kCases[] = {
      {"800x600", "0", 1, "OpenDemoWindow 800 600 32 0"},
      {"640x480x16", "1", 1, "OpenDemoWindow 640 480 16 1"},
      {nullptr, "0", 1, "OpenDemoWindow 640 480 32 0"},
      {"1280x720", "1", 2, nullptr},
      {"800x600", "true", 2, nullptr},
  };
  for (const Case &c : kCases) {
    SetUp();
    SetTestVariable("VORLANIX_MODE", c.mode);
    SetTestVariable("VORLANIX_FULLSCREEN", c.fullscreen);
    FakeMusicPosition(22600001);
    testing::internal::CaptureStderr();
    const int code = Run({});
    const std::string errors = testing::internal::GetCapturedStderr();
    // Cleared before the checks, because the continue and a failing ASSERT_GE both leave the loop
    // body early and would otherwise let the variables reach later cases or tests.
    SetTestVariable("VORLANIX_MODE", nullptr);
    SetTestVariable("VORLANIX_FULLSCREEN", nullptr);
    EXPECT_EQ(code, c.code) << c.mode;
    if (!c.window) {
      EXPECT_EQ(console, "");
      EXPECT_EQ(FakeCalls, Calls({"EndProcess 2"}));
      // A search with rfind from position 0 can match only at the start, so this tests a prefix;
      // it fits the message for either variable.
      EXPECT_EQ(errors.rfind("vorlanix: VORLANIX_", 0), 0u) << errors;
      continue;
    }
    EXPECT_EQ(errors, "");
    EXPECT_EQ(console, std::string(kBanner) + kWindowLines + "\r\n" + kAfterLoading +
                           "\r\n Benchmark result : 0.00 qwill!MARK (0.00 fps)\r\n");
    // Stops the test here if calls are missing, since the two lines below index the list directly.
    ASSERT_GE(FakeCalls.size(), 2u);
    EXPECT_EQ(FakeCalls[0], c.window);
    EXPECT_EQ(FakeCalls[1], "StartMusic -1 44100");
  }
}
