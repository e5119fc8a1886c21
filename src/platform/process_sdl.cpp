#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/process_signals.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t endSignal = 0;
volatile sig_atomic_t endAtOnce = 0;
int wakePipe[2] = {-1, -1};
bool showingBox = false;
pid_t boxOwner = 0;

void OnEndSignal(int signal) {
  if (endAtOnce)
    _exit(1);
  endSignal = signal;
  const int saved = errno;
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    // A full pipe already wakes its reader.
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
  }
  errno = saved;
}

// SDL shows its X11 box from a forked child, which holds our display connection (and with it
// the demo's window) for as long as it lives. Such a child must not outlive us, however we end:
// the kernel kills it when we are gone.
void TieBoxProcessToOwner() {
  if (!showingBox)
    return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != boxOwner)
    _exit(1); // the owner ended before the tie was made
}

} // namespace

void InstallSignalHandlers() {
  // A console line that cannot be written (the reader of a pipe has gone) is dropped.
  std::signal(SIGPIPE, SIG_IGN);
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
    wakePipe[0] = wakePipe[1] = -1;
  // SDL would otherwise turn SIGINT and SIGTERM into quit events of its own, and only while
  // its video system runs.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART; // a console write in progress completes
  const int endings[] = {SIGINT, SIGTERM, SIGHUP};
  for (int signal : endings) {
    // A signal the starter chose to ignore stays ignored: nohup's SIGHUP, a background job's
    // SIGINT.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
      continue;
    sigaction(signal, &action, nullptr);
  }
}

bool EndSignalPending() {
  return endSignal != 0;
}

int EndSignalWakeFd() {
  return wakePipe[0];
}

void DrainEndSignalWakeFd() {
  char bytes[16];
  while (wakePipe[0] >= 0 && read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

void ShowMessageBox(const char *text, const char *caption, MessageBoxIcon icon) {
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  std::fflush(stdout);
  const Uint32 flags = icon == MessageBoxIcon::Error ? SDL_MESSAGEBOX_ERROR : 0;
  // A run already told to end shows no box that would wait for a click.
  if (EndSignalPending())
    EndProcess(1);
  // The box's own loop cannot be woken: while it waits, an ending signal ends the process at
  // once. Every box comes after the window has been closed, so the exit hooks would find
  // nothing left to undo.
  endAtOnce = 1;
  if (EndSignalPending())
    _exit(1);
  static const bool tied = pthread_atfork(nullptr, nullptr, TieBoxProcessToOwner) == 0;
  boxOwner = getpid();
  showingBox = tied;
  // Without a display the box cannot be shown; the line on stderr has said it all then.
  SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
  showingBox = false;
  endAtOnce = 0;
}
