// The soundtrack layer on a real audio server (started by music_server_test.sh): PulseAudio,
// where it plays through its own libpulse stream, or PipeWire, where it plays through its own
// PipeWire stream rather than through PipeWire's PulseAudio server. Either way the sink's
// monitor records the music itself at the program's half volume (not silence, nothing lost,
// nothing doubled), and the position advances from 0 to the end of the file, never backwards.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kRate = 44100;
constexpr int kToneFrames = 2 * kRate;                // two seconds of tone
constexpr int kTrackFrames = kToneFrames + kRate / 2; // then half a second of silence
constexpr int kAmplitude = 16000;

std::string Output(const std::string &command) {
  std::string out;
  if (std::FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

class MusicPulseTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "run through music_server_test.sh";
    char folder[] = "/tmp/vx_music_pulse_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    directory = folder;
    ASSERT_EQ(chdir(folder), 0);
    // A 1 kHz tone on both channels: easy to tell from silence and from noise.
    std::vector<int16_t> pcm(2 * static_cast<size_t>(kTrackFrames), 0);
    for (int i = 0; i < kToneFrames; ++i) {
      const auto v = static_cast<int16_t>(kAmplitude * std::sin(2 * M_PI * 1000.0 * i / kRate));
      pcm[2 * static_cast<size_t>(i)] = v;
      pcm[2 * static_cast<size_t>(i) + 1] = v;
    }
    std::ofstream("track.raw", std::ios::binary)
        .write(reinterpret_cast<const char *>(pcm.data()),
               static_cast<std::streamsize>(pcm.size() * 2));
    ASSERT_EQ(std::system(VX_LAME_PATH " --quiet -r -s 44.1 --bitwidth 16 --signed "
                                       "--little-endian -m s -b 320 track.raw vorlanix.mp3"),
              0);
  }
  void TearDown() override {
    for (const char *name : {"track.raw", "vorlanix.mp3", "recording.raw"})
      unlink((directory + "/" + name).c_str());
    rmdir(directory.c_str());
  }

  // parec records the null sink's monitor into recording.raw until StopRecording.
  void StartRecording() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "recording.raw", O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const std::string device = std::string("--device=") + std::getenv("VX_PULSE_MONITOR");
    const char *args[] = {"parec",        "--raw",        "--format=s16le",
                          "--rate=44100", "--channels=2", "--latency-msec=20",
                          device.c_str(), nullptr};
    ASSERT_EQ(
        posix_spawnp(&recorder, "parec", &actions, nullptr, const_cast<char **>(args), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // An idle null sink renders ahead in long blocks: the monitor's first data may take a
    // while. The music starts once the recording runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (RecordedBytes() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(RecordedBytes(), 0);
  }
  static long RecordedBytes() {
    std::ifstream raw("recording.raw", std::ios::binary | std::ios::ate);
    return raw ? static_cast<long>(raw.tellg()) : 0;
  }
  std::vector<int16_t> StopRecording() {
    kill(recorder, SIGINT);
    int status = 0;
    waitpid(recorder, &status, 0);
    std::ifstream raw("recording.raw", std::ios::binary | std::ios::ate);
    std::vector<int16_t> pcm(static_cast<size_t>(raw.tellg()) / 2);
    raw.seekg(0);
    raw.read(reinterpret_cast<char *>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    return pcm;
  }

  std::string directory;
  pid_t recorder = 0;
};

TEST_F(MusicPulseTest, PlaysThroughItsOwnStreamAndThePositionFollowsTheMusic) {
  ASSERT_NO_FATAL_FAILURE(StartRecording());
  StartMusic(-1, 44100, nullptr);
  // The stream is the program's own, not SDL's; on PipeWire it is not a PulseAudio client's.
  const std::string inputs = Output("pactl list sink-inputs");
  EXPECT_NE(inputs.find("application.name = \"vorlanix\""), std::string::npos) << inputs;
  EXPECT_EQ(inputs.find("client.api = \"pipewire-pulse\""), std::string::npos) << inputs;
  EXPECT_EQ(GetMusicPosition(), 0u); // silent until played

  const long recordedAtPlay = RecordedBytes();
  ASSERT_TRUE(PlayMusic());
  const uint32_t end = static_cast<uint32_t>(kTrackFrames) * 4;
  std::vector<uint32_t> positions;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    positions.push_back(GetMusicPosition());
    if (positions.back() >= end)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The end of the music on its way through the monitor into the recording: the recording
  // (in the track's own format) has grown by the whole track and half a second more for the
  // servers' latency, which stays far below that.
  const long wanted = recordedAtPlay + static_cast<long>(end) + 4 * kRate / 2;
  const auto recorded = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (RecordedBytes() < wanted && std::chrono::steady_clock::now() < recorded)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(RecordedBytes(), wanted) << "the recording did not reach the music's end in 10 s";
  StopMusic();
  const std::vector<int16_t> recording = StopRecording();

  // The position advances through the whole file, whole frames, never backwards, and in
  // small steps: the clock runs between the server's answers.
  ASSERT_FALSE(positions.empty());
  EXPECT_GE(positions.back(), end);
  EXPECT_LE(positions.back(), end + 2 * 1152 * 4); // the decoder may add a frame's padding
  size_t between = 0;
  uint32_t largestStep = 0;
  for (size_t i = 1; i < positions.size(); ++i) {
    ASSERT_GE(positions[i], positions[i - 1]) << i;
    EXPECT_EQ(positions[i] % 4, 0u);
    if (positions[i] > 0 && positions[i] < end)
      ++between;
    largestStep = std::max(largestStep, positions[i] - positions[i - 1]);
  }
  EXPECT_GT(between, 100u);
  EXPECT_LT(largestStep, 176400u / 4); // no jump of a quarter second

  // The recording holds the tone at half volume, as long as the track holds it. The level is
  // judged on the steady middle of the tone: where it starts and stops, it rings (the MP3
  // encoder's pre-echo, on PipeWire also the resampler between the stream and the graph),
  // with peaks up to a tenth above the tone's, which say nothing about the volume.
  size_t loud = 0;
  size_t first = recording.size();
  size_t last = 0;
  int peak = 0;
  size_t peakAt = 0;
  for (size_t i = 0; i < recording.size(); i += 2) {
    const int v = std::abs(static_cast<int>(recording[i]));
    if (v > peak) {
      peak = v;
      peakAt = i / 2;
    }
    if (v > kAmplitude / 4)
      ++loud;
    if (v > kAmplitude / 8) {
      first = std::min(first, i / 2);
      last = i / 2;
    }
  }
  ASSERT_LT(first + kRate * 3 / 2, last) << "less than 1.5 s of tone in the recording";
  // Where the stream ran dry (a starved machine: the program not fed in time), the server
  // plays silence and the tone goes on after it. Those stretches are the server's, not the
  // volume's: the level is taken on the tone's own frames. Half a period of the 1 kHz tone
  // (22 frames) below an eighth of the amplitude is silence, never the tone near a zero.
  std::vector<size_t> tone;
  size_t silent = 0;
  size_t inserted = 0;
  for (size_t frame = first; frame <= last; ++frame) {
    if (std::abs(static_cast<int>(recording[2 * frame])) > kAmplitude / 8) {
      if (silent >= 22)
        inserted += silent;
      else
        for (size_t back = frame - silent; back < frame; ++back)
          tone.push_back(back);
      silent = 0;
      tone.push_back(frame);
    } else {
      ++silent;
    }
  }
  ASSERT_GE(tone.size(), static_cast<size_t>(kRate * 3 / 2)) << "less than 1.5 s of tone";
  // Its level over the middle second: a sine's RMS is its amplitude over the square root of
  // two. A 320 kbit/s MP3 and 16-bit samples keep it to far better than the 3 % allowed.
  double sum = 0;
  for (size_t i = kRate / 2; i < kRate / 2 + kRate; ++i) {
    const double v = recording[2 * tone[i]];
    sum += v * v;
  }
  const double rms = std::sqrt(sum / kRate);
  const double halfVolumeRms = kAmplitude / 2 / std::sqrt(2.0);
  EXPECT_NEAR(rms, halfVolumeRms, halfVolumeRms * 0.03);
  std::printf("tone from frame %zu to %zu (%zu frames of %d, %zu of them silence the server put "
              "in), RMS %.0f (expected %.0f), peak %d at frame %zu\n",
              first, last, last - first + 1, kToneFrames, inserted, rms, halfVolumeRms, peak,
              peakAt);
  // At half volume a quarter of the track's amplitude is half the recorded peak, which a sine
  // exceeds two thirds of the time. The servers' monitors are not sample-exact where a stream
  // starts: they lose or add up to a few of their processing blocks there (measured: the tone
  // recorded as 87415 to 90078 frames of 88200), which the 3 % allowed covers.
  const double toneFrames = static_cast<double>(kToneFrames) * 2 / 3;
  EXPECT_NEAR(static_cast<double>(loud), toneFrames, toneFrames * 0.03);
}

} // namespace
