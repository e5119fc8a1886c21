// The process's signals: a console that has gone away is no end, the ending signals are only
// noted (the run ends at its next safe point), and what the starter ignores stays ignored.
#include "child_process.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/process_signals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace {

TEST(ProcessSdlTest, AWriteToAClosedPipeFailsAndTheProcessGoesOn) {
  const ChildEnd end = RunInChild(
      [] {
        InstallSignalHandlers();
        int ends[2];
        if (pipe(ends) != 0)
          _exit(2);
        close(ends[0]);
        const bool refused = write(ends[1], "line\r\n", 6) < 0 && errno == EPIPE;
        _exit(refused ? 0 : 3);
      },
      10);
  EXPECT_EQ(end.code, 0) << "-1: ended by signal " << end.signal;
}

TEST(ProcessSdlTest, AnEndingSignalIsNotedAndWakesTheWaiters) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const ChildEnd end = RunInChild(
        [signal] {
          InstallSignalHandlers();
          if (EndSignalPending())
            _exit(2);
          raise(signal);
          pollfd wake{EndSignalWakeFd(), POLLIN, 0};
          const bool woken = poll(&wake, 1, 1000) == 1;
          DrainEndSignalWakeFd();
          _exit(EndSignalPending() && woken ? 0 : 3);
        },
        10);
    EXPECT_EQ(end.code, 0) << strsignal(signal) << " (-1: ended by it)";
  }
}

TEST(ProcessSdlTest, ASignalTheStarterIgnoresStaysIgnored) {
  const ChildEnd end = RunInChild(
      [] {
        std::signal(SIGHUP, SIG_IGN); // as nohup starts a program
        InstallSignalHandlers();
        raise(SIGHUP);
        _exit(EndSignalPending() ? 3 : 0);
      },
      10);
  EXPECT_EQ(end.code, 0);
}

TEST(ProcessSdlTest, ARunToldToEndShowsNoBoxAndEndsWithCodeOne) {
  const ChildEnd end = RunInChild(
      [] {
        InstallSignalHandlers();
        raise(SIGTERM);
        ShowMessageBox("Fail: something.", "Error ...", MessageBoxIcon::Error);
        _exit(3); // the box came back
      },
      10);
  EXPECT_EQ(end.code, 1);
}

} // namespace
