// The soundtrack when the sound server misbehaves, on real private servers that
// music_outage_test.sh starts in the state asked for. A server killed or stopped during
// playback leaves the position running by the clock, and a server that comes back is not
// followed again; a soundtrack shorter than the show runs on past its end; against servers that
// do not answer, StartMusic gives up on them within its deadline and the dummy output plays;
// an ending signal ends the run while the output is being chosen.
#include "child_process.h"
#include "platform/platform.h"
#include "soundtrack_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr double kBytesPerSecond = 176400;
// StartMusic gives the servers 3 s in all; decoding a short file and the dummy output add
// little to that.
constexpr double kStartBound = 4.5;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<pid_t> ServerPids() {
  std::vector<pid_t> pids;
  if (const char *list = std::getenv("VX_SERVER_PIDS")) {
    std::istringstream in(list);
    for (pid_t pid = 0; in >> pid;)
      pids.push_back(pid);
  }
  return pids;
}

void SignalAll(const std::vector<pid_t> &pids, int signal) {
  for (pid_t pid : pids)
    kill(pid, signal);
}

// The position, checked on every read: never backwards, whole frames.
uint32_t lastPosition = 0;
uint32_t ReadPosition() {
  const uint32_t position = GetMusicPosition();
  EXPECT_GE(position, lastPosition) << "the position went backwards";
  EXPECT_EQ(position % 4, 0u);
  lastPosition = position;
  return position;
}

// Waits until the position reaches `target`; false after `seconds` without. The longest time
// the position stood still meanwhile goes to *standing.
bool WaitForPosition(uint32_t target, double seconds, double *standing = nullptr) {
  const double deadline = Now() + seconds;
  uint32_t seen = ReadPosition();
  double changed = Now();
  double longest = 0;
  while (seen < target && Now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const uint32_t position = ReadPosition();
    const double now = Now();
    if (position != seen) {
      longest = std::max(longest, now - changed);
      changed = now;
      seen = position;
    }
  }
  if (standing)
    *standing = std::max(longest, Now() - changed);
  return seen >= target;
}

// Over about `seconds` the position grows at the byte rate, within `slack` bytes: exactly when
// it runs by the clock alone, within the server's buffers when it follows its reports.
void ExpectPace(double seconds, double slack) {
  const double a0 = Now();
  const uint32_t first = ReadPosition();
  const double a1 = Now();
  while (Now() < a1 + seconds)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const double b0 = Now();
  const uint32_t second = ReadPosition();
  const double b1 = Now();
  const double grown = static_cast<double>(second - first);
  EXPECT_GE(grown, (b0 - a1) * kBytesPerSecond - slack) << "from " << first << " to " << second;
  EXPECT_LE(grown, (b1 - a0) * kBytesPerSecond + slack) << "from " << first << " to " << second;
}

// The loudest sample the server's sink plays over the next `seconds`, recorded from its monitor.
int RecordedPeak(double seconds) {
  const char *monitor = std::getenv("VX_PULSE_MONITOR");
  EXPECT_NE(monitor, nullptr) << "run through music_outage_test.sh";
  if (!monitor)
    return -1;
  const std::string command = std::string("parec --raw --format=s16le --rate=44100 --channels=2 "
                                          "--device=") +
                              monitor;
  std::FILE *pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (!pipe)
    return -1;
  std::vector<int16_t> pcm(static_cast<size_t>(seconds * 88200));
  const size_t got = std::fread(pcm.data(), 2, pcm.size(), pipe);
  pclose(pipe);
  EXPECT_EQ(got, pcm.size()) << "the recording ended early";
  int peak = 0;
  for (size_t i = 0; i < got; ++i)
    peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
  return peak;
}

class MusicOutageTest : public ::testing::Test {
protected:
  void SetUp() override {
    char folder[] = "/tmp/vx_music_outage_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    directory = folder;
    ASSERT_EQ(chdir(folder), 0);
    lastPosition = 0;
  }
  void TearDown() override {
    for (const char *name : {"vorlanix.mp3", "pulse.sock", "pipewire-0"})
      unlink((directory + "/" + name).c_str());
    rmdir(directory.c_str());
  }
  // `seconds` of a quiet tone as vorlanix.mp3.
  static void MakeTrack(int seconds) {
    std::vector<int16_t> pcm(2 * 44100 * static_cast<size_t>(seconds));
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<int16_t>((i / 2) % 100 < 50 ? 300 : -300);
    ASSERT_TRUE(WriteSoundtrack(pcm, "44.1", "s"));
  }
  // A socket at `name` in the test's folder that listens and never accepts: a server that
  // hangs before its first answer.
  int Listen(const char *name) {
    const std::string path = directory + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0) << path;
    EXPECT_EQ(listen(fd, 16), 0);
    return fd;
  }
  // Points the child's sound clients at the socket Listen made.
  void UseSocket(bool pipeWire) const {
    if (pipeWire)
      setenv("PIPEWIRE_RUNTIME_DIR", directory.c_str(), 1);
    else
      setenv("PULSE_SERVER", ("unix:" + directory + "/pulse.sock").c_str(), 1);
  }

  std::string directory;
};

// Plays a long soundtrack until the server has been heard for a second, then does `outage` to
// the server: the position runs on by the clock, standing still for at most about the second
// in which a report is awaited.
void PlayThrough(const std::function<void()> &outage, const char *what) {
  StartMusic(-1, 44100, nullptr);
  ASSERT_TRUE(PlayMusic());
  ASSERT_TRUE(WaitForPosition(176400, 10)) << "the music did not start: " << lastPosition;
  outage();
  const uint32_t before = ReadPosition();
  double standing = 0;
  ASSERT_TRUE(WaitForPosition(before + 2 * 176400, 10, &standing))
      << "the position stayed at " << lastPosition << " after the server was " << what;
  std::printf("position %u when the server was %s; stood still for at most %.3f s\n", before, what,
              standing);
  std::fflush(stdout);
  EXPECT_LT(standing, 1.5);
  ExpectPace(0.5, 8);
}

TEST_F(MusicOutageTest, AKilledServerLeavesThePositionRunningByTheClock) {
  const std::vector<pid_t> server = ServerPids();
  ASSERT_FALSE(server.empty()) << "run through music_outage_test.sh";
  MakeTrack(30);
  PlayThrough([&] { kill(server[0], SIGKILL); }, "killed");
  StopMusic();
}

TEST_F(MusicOutageTest, AStoppedServerLeavesThePositionRunningByTheClockWhenItComesBack) {
  const std::vector<pid_t> server = ServerPids();
  ASSERT_FALSE(server.empty()) << "run through music_outage_test.sh";
  MakeTrack(30);
  PlayThrough([&] { SignalAll(server, SIGSTOP); }, "stopped");
  // The server carries on seconds behind: the picture does not wait for it, and what it plays
  // from then on is silence, not the soundtrack out of step with the picture.
  SignalAll(server, SIGCONT);
  ExpectPace(1.0, 8);
  EXPECT_LT(RecordedPeak(1.0), 16);
  StopMusic();
}

TEST_F(MusicOutageTest, AShortSoundtrackRunsOnPastItsEnd) {
  MakeTrack(1);
  StartMusic(-1, 44100, nullptr);
  ASSERT_TRUE(PlayMusic());
  ASSERT_TRUE(WaitForPosition(3 * 176400, 10))
      << "the position stayed at " << lastPosition << " at the end of a 1 s soundtrack";
  // The output goes on playing silence, and its reports carry the position.
  ExpectPace(1.0, 2 * 16384);
  StopMusic();
}

// StartMusic in a child process (after `prepare`): how long it took, and whether the show then
// went on, the position moving, without a crash (exit code 0).
struct StartUp {
  ChildEnd end;
  double seconds = -1;
};
StartUp StartInChild(const std::function<void()> &prepare) {
  int took[2];
  EXPECT_EQ(pipe(took), 0);
  StartUp start;
  start.end = RunInChild(
      [&] {
        prepare();
        const double begin = Now();
        StartMusic(-1, 44100, nullptr);
        const double seconds = Now() - begin;
        if (write(took[1], &seconds, sizeof seconds) != sizeof seconds || !PlayMusic())
          _exit(3);
        const uint32_t first = GetMusicPosition();
        const double deadline = Now() + 10;
        while (GetMusicPosition() < first + 17640 && Now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        _exit(GetMusicPosition() >= first + 17640 ? 0 : 4);
      },
      30);
  close(took[1]);
  if (read(took[0], &start.seconds, sizeof start.seconds) != sizeof start.seconds)
    start.seconds = -1;
  close(took[0]);
  return start;
}

void ExpectPromptStart(const StartUp &start, const char *what) {
  EXPECT_EQ(start.end.code, 0) << what << ": -1: ended by signal " << start.end.signal
                               << ", -2: still running, 3: no playback, 4: no position";
  EXPECT_GE(start.seconds, 0) << what << ": StartMusic did not return";
  EXPECT_LT(start.seconds, kStartBound) << what;
  std::printf("%s: StartMusic took %.3f s\n", what, start.seconds);
  std::fflush(stdout); // before the next child inherits it
}

// The server as music_outage_test.sh left it: stopped, without a sink, without its session
// manager, ...
TEST_F(MusicOutageTest, AnOutputIsChosenWithinTheDeadlineWhateverTheServerDoes) {
  MakeTrack(2);
  ExpectPromptStart(StartInChild([] {}), "the server as prepared");
}

struct SocketCase {
  const char *name;
  bool pipeWire; // a PipeWire socket, else a PulseAudio one
};
const SocketCase kSocketCases[] = {
    {"a PulseAudio socket that never accepts", false},
    {"a PipeWire socket that never accepts", true},
};

TEST_F(MusicOutageTest, ASocketThatNeverAcceptsHoldsTheStartForAtMostTheDeadline) {
  MakeTrack(2);
  for (const SocketCase &c : kSocketCases) {
    const int listener = Listen(c.pipeWire ? "pipewire-0" : "pulse.sock");
    ExpectPromptStart(StartInChild([&] { UseSocket(c.pipeWire); }), c.name);
    close(listener);
    unlink((directory + (c.pipeWire ? "/pipewire-0" : "/pulse.sock")).c_str());
  }
}

TEST_F(MusicOutageTest, AnEndingSignalEndsTheRunWhileTheOutputIsChosen) {
  MakeTrack(2);
  for (const SocketCase &c : kSocketCases) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      const int listener = Listen(c.pipeWire ? "pipewire-0" : "pulse.sock");
      double sent = 0;
      const ChildEnd end = RunInChild(
          [&] {
            UseSocket(c.pipeWire);
            // As a foreground program gets them, whatever the test was started from.
            for (int ending : {SIGINT, SIGTERM, SIGHUP})
              std::signal(ending, SIG_DFL);
            InstallSignalHandlers();
            StartMusic(-1, 44100, nullptr);
            _exit(0); // StartMusic came back instead of ending the run
          },
          30,
          [&](pid_t child) {
            // The child's connection waits in the socket's queue: it waits for the server.
            pollfd waiting{listener, POLLIN, 0};
            EXPECT_EQ(poll(&waiting, 1, 10000), 1) << c.name << ": the child never connected";
            sent = Now();
            kill(child, signal);
          });
      const double seconds = Now() - sent;
      EXPECT_EQ(end.code, 1) << c.name << ", " << strsignal(signal) << " (-1: ended by signal "
                             << end.signal << ", -2: still running)";
      EXPECT_LT(seconds, 1.0) << c.name << ", " << strsignal(signal);
      std::printf("%s, %s: ended %.3f s after the signal\n", c.name, strsignal(signal), seconds);
      std::fflush(stdout); // before the next child inherits it
      close(listener);
      unlink((directory + (c.pipeWire ? "/pipewire-0" : "/pulse.sock")).c_str());
    }
  }
}

} // namespace
