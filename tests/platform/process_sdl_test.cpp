// The process's signals: a console that has gone away is no end, the ending signals are only
// noted (the run ends at its next safe point), and what the starter ignores stays ignored.
#include "child_process.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/process_signals.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its templates.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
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

// True while a mapped top-level window of the display has this title.
bool WindowShown(Display *display, const char *title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return false;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    XTextProperty name{};
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable && XGetWMName(display, children[i], &name)) {
      found = name.value && std::strcmp(reinterpret_cast<char *>(name.value), title) == 0;
      XFree(name.value);
    }
  }
  XFree(children);
  return found;
}

// Kills and reaps every child of this process (after a failure: what the program left).
void EndChildren() {
  const std::string list = "/proc/self/task/" + std::to_string(getpid()) + "/children";
  if (std::FILE *f = std::fopen(list.c_str(), "r")) {
    int pid = 0;
    while (std::fscanf(f, "%d", &pid) == 1)
      kill(pid, SIGKILL);
    std::fclose(f);
  }
  while (waitpid(-1, nullptr, 0) > 0) {
  }
}

// Polls `done` every 20 ms for at most `seconds`.
template <typename Done> bool WaitFor(Done done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A failure box ends with the program that shows it: whatever ends the program, nothing of it
// stays behind holding the box (and the program's display connection). This test process
// takes in every orphan of its children, so a box process left behind would come to it.
TEST(ProcessSdlTest, AFailureBoxEndsWithTheProgram) {
  Display *display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no X display";
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      InstallSignalHandlers();
      ShowMessageBox("Fail: something.", "Error ...", MessageBoxIcon::Error);
      _exit(3); // the box came back without a click
    }
    EXPECT_TRUE(WaitFor([&] { return WindowShown(display, "Error ..."); }, 30))
        << "the box was never shown";
    kill(program, signal);
    int status = 0;
    EXPECT_TRUE(WaitFor([&] { return waitpid(program, &status, WNOHANG) == program; }, 5))
        << "the program did not end";
    if (signal == SIGKILL)
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    else
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    // Every process the program left: each comes here once orphaned.
    const bool noneLeft = WaitFor(
        [] {
          while (waitpid(-1, nullptr, WNOHANG) > 0) {
          }
          return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
        },
        5);
    EXPECT_TRUE(noneLeft) << "a process of the program outlived it";
    EXPECT_TRUE(WaitFor([&] { return !WindowShown(display, "Error ..."); }, 5))
        << "the box is still shown";
    if (!noneLeft)
      EndChildren();
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  XCloseDisplay(display);
}

} // namespace
