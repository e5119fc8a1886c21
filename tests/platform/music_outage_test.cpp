// The soundtrack when the sound server misbehaves, on real private servers that
// music_outage_test.sh starts in the state asked for. Against servers that do not answer,
// StartMusic gives up on them within its deadline and the dummy output plays; an ending signal
// ends the run while the output is being chosen.
#include "child_process.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// StartMusic gives the servers 3 s in all; decoding a short file and the dummy output add
// little to that.
constexpr double kStartBound = 4.5;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class MusicOutageTest : public ::testing::Test {
protected:
  void SetUp() override {
    char folder[] = "/tmp/vx_music_outage_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    directory = folder;
    ASSERT_EQ(chdir(folder), 0);
  }
  void TearDown() override {
    for (const char *name : {"track.raw", "vorlanix.mp3", "pulse.sock", "pipewire-0"})
      unlink((directory + "/" + name).c_str());
    rmdir(directory.c_str());
  }
  // `seconds` of a quiet tone as vorlanix.mp3.
  static void MakeTrack(int seconds) {
    std::vector<int16_t> pcm(2 * 44100 * static_cast<size_t>(seconds));
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<int16_t>((i / 2) % 100 < 50 ? 300 : -300);
    std::ofstream("track.raw", std::ios::binary)
        .write(reinterpret_cast<const char *>(pcm.data()),
               static_cast<std::streamsize>(pcm.size() * 2));
    ASSERT_EQ(std::system(VX_LAME_PATH " --quiet -r -s 44.1 --bitwidth 16 --signed "
                                       "--little-endian -m s -b 128 track.raw vorlanix.mp3"),
              0);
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
