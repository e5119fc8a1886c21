// The real soundtrack layer, in a folder with a short "vorlanix.mp3": silent until played,
// then a position that grows at the byte rate and runs on past the end of the file. Without a
// sound card it follows the wall clock, so the bounds below hold under any load. Run once with
// the dummy driver asked for, and once with the default driver, which finds no sound card here
// and falls back to the dummy driver itself. What is played is heard through SDL's disk
// driver, which writes it to a file. A missing file ends the process with the message and exit
// code 1; run without a display, so that no box waits for a click.
#include "platform/platform.h"
#include "soundtrack_file.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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
  // `samples` 16-bit samples, of silence or of a 1 kHz tone, encoded at the rate (in kHz) and
  // channel mode (lame's "s" or "m") given.
  static void MakeMusic(const char *rate, const char *mode, size_t samples, int amplitude = 0) {
    const bool mono = std::string(mode) == "m";
    const double hertz = std::atof(rate) * 1000;
    std::vector<int16_t> pcm(samples);
    for (size_t i = 0; i < samples; ++i) {
      const double t = static_cast<double>(mono ? i : i / 2) / hertz;
      pcm[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * 1000 * t));
    }
    ASSERT_TRUE(WriteSoundtrack(pcm, rate, mode));
  }
  static void TearDownTestSuite() {
    for (const char *name : {"vorlanix.mp3", "played.raw"})
      unlink((directory + "/" + name).c_str());
    rmdir(directory.c_str());
  }
  static std::string directory;
};
std::string MusicSdlTest::directory;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TEST_F(MusicSdlTest, ThePositionGrowsAtTheByteRateOncePlaying) {
  MakeMusic("44.1", "s", 3 * 88200);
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
  // Three seconds of music, and the position runs on past their end at the same pace: the
  // show does not stop where a short soundtrack does.
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  const double c0 = Seconds();
  const uint32_t past = GetMusicPosition();
  const double c1 = Seconds();
  EXPECT_GT(past, 3u * 176400 + 4608); // past the end and the encoder's padding
  EXPECT_GE(static_cast<double>(past - second), (c0 - b1) * 176400 - slack);
  EXPECT_LE(static_cast<double>(past - second), (c1 - b0) * 176400 + slack);
  StopMusic();
}

// Heard through SDL's disk driver: one second of a mono tone at 22050 Hz becomes one second of
// 44100 Hz stereo, the same on both channels, at half volume.
TEST_F(MusicSdlTest, AMonoFileAtAnotherRateIsPlayedAs44100HzStereo) {
  constexpr int kAmplitude = 16000;
  MakeMusic("22.05", "m", 22050, kAmplitude);
  const char *driver = std::getenv("SDL_AUDIODRIVER");
  const std::string before = driver ? driver : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "played.raw", 1);
  StartMusic(-1, 44100, nullptr);
  ASSERT_TRUE(PlayMusic());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (GetMusicPosition() < 176400 * 3 / 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  StopMusic();
  if (driver)
    setenv("SDL_AUDIODRIVER", before.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");

  std::ifstream raw("played.raw", std::ios::binary | std::ios::ate);
  ASSERT_TRUE(raw) << "SDL's disk driver wrote nothing";
  std::vector<int16_t> played(static_cast<size_t>(raw.tellg()) / 2);
  raw.seekg(0);
  raw.read(reinterpret_cast<char *>(played.data()),
           static_cast<std::streamsize>(played.size() * 2));
  ASSERT_GE(played.size(), 2u * 44100) << "less than a second was played";
  size_t loud = 0;
  int peak = 0;
  for (size_t i = 0; i + 1 < played.size(); i += 2) {
    ASSERT_EQ(played[i], played[i + 1]) << "frame " << i / 2;
    peak = std::max(peak, std::abs(static_cast<int>(played[i])));
    if (std::abs(static_cast<int>(played[i])) > kAmplitude / 4)
      ++loud;
  }
  EXPECT_NEAR(peak, kAmplitude / 2, kAmplitude / 20);
  // At half volume a quarter of the amplitude is half the peak, which a sine exceeds two thirds
  // of the time: two thirds of 44100 frames. Unconverted, it would be a quarter of that.
  EXPECT_NEAR(static_cast<double>(loud), 44100.0 * 2 / 3, 44100.0 * 0.03);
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
