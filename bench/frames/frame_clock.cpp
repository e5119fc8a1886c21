// Loaded into vorlanix-capture with LD_PRELOAD by bench/frames/run.sh: every glFinish, which the
// capture calls once for each frame it presents (the loading display's and the show's), writes
// the process's CPU time and the wall clock at its return, in nanoseconds, and the page faults
// so far to the file VX_FRAME_CLOCK names, one line each. The process's CPU time counts Mesa's
// rendering threads too. Any build of the capture can be measured so, without building anything
// into it.
#include <GL/gl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int out = -2; // not yet opened

int64_t Nanoseconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

extern "C" void glFinish() {
  using Finish = void (*)();
  static const Finish real = reinterpret_cast<Finish>(dlsym(RTLD_NEXT, "glFinish"));
  if (real)
    real();
  if (out == -2) {
    const char *name = std::getenv("VX_FRAME_CLOCK");
    out = name ? open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }
  if (out < 0)
    return;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  char line[96];
  const int n =
      std::snprintf(line, sizeof line, "%lld %lld %ld\n",
                    static_cast<long long>(Nanoseconds(CLOCK_PROCESS_CPUTIME_ID)),
                    static_cast<long long>(Nanoseconds(CLOCK_MONOTONIC)), usage.ru_minflt);
  if (n > 0 && write(out, line, size_t(n)) != n) {
    close(out);
    out = -1;
  }
}
