// Runs a piece of a test in a child process, for what ends or hangs a process: signals, exit
// codes, a loop that might never return.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// How a child ended: its exit code, or -1 for a signal, or -2 when it was still running at the
// deadline (it is killed then).
struct ChildEnd {
  int code = -2;
  int signal = 0;
};

// Forks; the child runs body and then exits with code 0. While the child runs, the parent
// calls whileRunning (if given) once with the child's pid. Waits at most deadlineSeconds.
inline ChildEnd RunInChild(const std::function<void()> &body, double deadlineSeconds,
                           const std::function<void(pid_t)> &whileRunning = nullptr) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  ChildEnd end;
  if (child < 0)
    return end;
  if (whileRunning)
    whileRunning(child);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(deadlineSeconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) {
    end.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.code = -1;
    end.signal = WTERMSIG(status);
  }
  return end;
}
