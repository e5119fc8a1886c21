// The setup dialog's loop on FLTK against a real X server: it ends when the dialog goes away
// without a button, and an ending signal wakes it and ends the run with exit code 1.
#include "child_process.h"
#include "platform/platform.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

int readyPipe[2] = {-1, -1};

void HideTheDialog(void *) {
  if (Fl_Window *dialog = Fl::first_window())
    dialog->hide();
}

void TellTheParent(void *) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(readyPipe[1], &byte, 1);
}

TEST(SetupDialogFltkTest, ADialogThatGoesAwayWithoutAButtonEndsTheLoop) {
  const ChildEnd end = RunInChild(
      [] {
        Fl::add_timeout(0.3, HideTheDialog);
        _exit(RunSetupDialog() ? 10 : 20);
      },
      10);
  EXPECT_EQ(end.code, 20) << "-2: the loop was still running after 10 s";
}

TEST(SetupDialogFltkTest, AnEndingSignalEndsTheRunFromTheWaitingDialog) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    ASSERT_EQ(pipe(readyPipe), 0);
    const ChildEnd end = RunInChild(
        [] {
          InstallSignalHandlers();
          // Once the dialog is up and the loop about to wait for its next event.
          Fl::add_timeout(0.3, TellTheParent);
          RunSetupDialog();
          _exit(30); // the dialog returned: the signal was lost
        },
        10,
        [signal](pid_t child) {
          close(readyPipe[1]); // a child that ends early ends the read
          char byte = 0;
          if (read(readyPipe[0], &byte, 1) == 1)
            kill(child, signal);
        });
    close(readyPipe[0]);
    EXPECT_EQ(end.code, 1) << strsignal(signal) << " (-1: killed by it, -2: still waiting)";
  }
}

} // namespace
