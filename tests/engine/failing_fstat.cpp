// fstat for engine_test: the C library's, or a failure on demand (FstatFailure). Defined in the
// program itself, it is the one every fstat call of the program reaches.
#include "engine/engine_fixtures.h"

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

int FstatFailure = 0;

extern "C" int fstat(int fd, struct stat *st) noexcept {
  if (FstatFailure != 0) {
    errno = FstatFailure;
    return -1;
  }
  using Fstat = int (*)(int, struct stat *);
  static const Fstat next = reinterpret_cast<Fstat>(dlsym(RTLD_NEXT, "fstat"));
  return next(fd, st);
}
