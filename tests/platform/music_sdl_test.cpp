// The real soundtrack layer, in a folder with a short silent "vorlanix.mp3": silent until
// played, then a position that grows at the byte rate and stops at the end of the file.
// Without a sound card it follows the wall clock, so the bounds below hold under any load.
// Run once with the dummy driver asked for, and once with the default driver, which finds no
// sound card here and falls back to the dummy driver itself. A missing file ends the process
// with the message and exit code 1; run without a display, so that no box waits for a click.
#include "platform/platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A fresh folder with three seconds of silence as "vorlanix.mp3", made with lame.
class MusicSdlTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    char folder[] = "/tmp/vx_music_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    directory = folder;
  }
  // Seconds of silence encoded from raw 16-bit samples at the rate and channel count given.
  static void MakeMusic(const char *rate, const char *mode, int bytes) {
    const std::string command = "head -c " + std::to_string(bytes) + " /dev/zero > s.raw && " +
                                VX_LAME_PATH + std::string(" --quiet -r -s ") + rate +
                                " --bitwidth 16 --signed --little-endian -m " + mode +
                                " s.raw vorlanix.mp3 2>/dev/null && rm s.raw";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() {
    unlink((directory + "/vorlanix.mp3").c_str());
    rmdir(directory.c_str());
  }
  static std::string directory;
};
std::string MusicSdlTest::directory;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TEST_F(MusicSdlTest, ThePositionGrowsAtTheByteRateOncePlaying) {
  MakeMusic("44.1", "s", 3 * 176400);
  StartMusic(-1, 44100, nullptr);
  // Without a sound card the position runs on the wall clock and the bounds are exact; a real
  // device moves it with its buffers, which may be a buffer or two off the clock.
  const char *driver = SDL_GetCurrentAudioDriver();
  const bool dummy = driver && std::string(driver) == "dummy";
  const double slack = dummy ? 8 : 2 * 4096 + 8;
  EXPECT_EQ(GetMusicPosition(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(GetMusicPosition(), 0u); // not playing yet
  ASSERT_TRUE(PlayMusic());

  const double a0 = Seconds();
  const uint32_t first = GetMusicPosition();
  const double a1 = Seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double b0 = Seconds();
  const uint32_t second = GetMusicPosition();
  const double b1 = Seconds();
  const double grown = static_cast<double>(second - first);
  EXPECT_GE(grown, (b0 - a1) * 176400 - slack);
  EXPECT_LE(grown, (b1 - a0) * 176400 + slack);
  EXPECT_EQ(first % 4, 0u);
  EXPECT_EQ(second % 4, 0u);

  uint32_t previous = second;
  for (int i = 0; i < 2000; ++i) {
    const uint32_t now = GetMusicPosition();
    ASSERT_GE(now, previous);
    previous = now;
  }
  // Three seconds of music: the position stops at their end.
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  const uint32_t end = GetMusicPosition();
  EXPECT_LE(end, 3u * 176400 + 4608); // the encoder's padding may add a frame
  EXPECT_GE(end, 3u * 176400);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(GetMusicPosition(), end);
  StopMusic();
}

TEST_F(MusicSdlTest, AMonoFileAtAnotherRateIsPlayedAs44100HzStereo) {
  MakeMusic("22.05", "m", 22050 * 2); // one second
  StartMusic(-1, 44100, nullptr);
  ASSERT_TRUE(PlayMusic());
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  const uint32_t end = GetMusicPosition();
  EXPECT_GE(end, 176400u);
  // The encoder pads the start and the end; unconverted, the second would be 44100 bytes.
  EXPECT_LE(end, 176400u + 4 * 4608);
  StopMusic();
}

TEST(MusicSdlDeathTest, AMissingFileEndsWithTheMessageAndExitCode1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (chdir("/") != 0)
          std::abort();
        StartMusic(-1, 44100, nullptr);
      },
      ::testing::ExitedWithCode(1), "BASS can't music load file\\.");
}

// Only a regular file is a soundtrack: a pipe, a device or a folder of that name gets the same
// message at once. (A pipe nobody writes into would hold the open for good: the alarm ends a
// run that waits.)
TEST(MusicSdlDeathTest, ASoundtrackThatIsNoRegularFileGetsTheMessageAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char *what;
    const char *make;
  };
  const Case cases[] = {
      {"a pipe", "mkfifo vorlanix.mp3"},
      {"the endless device /dev/zero", "ln -s /dev/zero vorlanix.mp3"},
      {"a folder", "mkdir vorlanix.mp3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    char folder[] = "/tmp/vx_music_odd_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string make = std::string("cd ") + folder + " && " + c.make;
    ASSERT_EQ(std::system(make.c_str()), 0);
    EXPECT_EXIT(
        {
          alarm(20);
          if (chdir(folder) != 0)
            std::abort();
          StartMusic(-1, 44100, nullptr);
        },
        ::testing::ExitedWithCode(1), "BASS can't music load file\\.");
    const std::string clean = std::string("rm -rf ") + folder;
    ASSERT_EQ(std::system(clean.c_str()), 0);
  }
}

} // namespace
