/*
 * Runs a program as a child process that reads frames from a pipe, and finds out how it ended.
 * After a successful start the caller writes to `frames`, then calls FinishVideoEncoder. That
 * closes the stream before it waits, since the end of input tells the child that no more frames
 * come.
 */
#include "tools/capture/video_encoder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char **environ;

bool StartVideoEncoder(const std::string &program, const std::vector<std::string> &args,
                       VideoEncoder &encoder) {
  // Both ends close on exec: the child keeps only the copy made its standard input, or it would
  // hold the writing end itself and never see the end of the frames.
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "vorlanix-capture: no pipe for %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);

  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawnp returns the error number instead of setting errno, so the messages below use
  // `error`.
  const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // If the parent kept this read end, writes after the child's death would fill the pipe and block
  // instead of failing.
  close(pipeEnds[0]);
  if (error != 0) {
    close(pipeEnds[1]);
    if (error == ENOENT)
      std::fprintf(stderr, "vorlanix-capture: --video needs %s (apt-get install %s)\n",
                   program.c_str(), program.c_str());
    else
      std::fprintf(stderr, "vorlanix-capture: cannot start %s: %s\n", program.c_str(),
                   std::strerror(error));
    return false;
  }
  encoder.pid = pid;
  encoder.frames = fdopen(pipeEnds[1], "wb");
  if (!encoder.frames) {
    std::fprintf(stderr, "vorlanix-capture: no stream to %s: %s\n", program.c_str(),
                 std::strerror(errno));
    // A failed fdopen leaves the descriptor open. Unless it is closed first, the child could wait
    // for input forever, and the wait below with it.
    close(pipeEnds[1]);
    FinishVideoEncoder(encoder, program, nullptr);
    return false;
  }
  return true;
}

bool FinishVideoEncoder(VideoEncoder &encoder, const std::string &program, std::string *why) {
  bool closed = true;
  if (encoder.frames)
    closed = std::fclose(encoder.frames) == 0;
  encoder.frames = nullptr;
  if (encoder.pid <= 0)
    return false;
  int status = 0;
  pid_t waited;
  do
    waited = waitpid(encoder.pid, &status, 0);
  while (waited < 0 && errno == EINTR);
  // A second call finds no process to wait for and returns false without touching `why`.
  encoder.pid = -1;
  std::string end;
  // The child's own ending outranks a failed close: with exit status 1 and a failed last flush,
  // the status is reported.
  if (waited < 0)
    end = program + " could not be waited for: " + std::strerror(errno);
  else if (WIFSIGNALED(status))
    end = program + " was ended by signal " + std::to_string(WTERMSIG(status));
  else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    end = program + " exited with status " + std::to_string(WEXITSTATUS(status));
  else if (!closed)
    end = program + " did not take the last frames";
  if (why)
    *why = end;
  return end.empty();
}
