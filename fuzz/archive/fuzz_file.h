// The fuzz input as a file: an in-memory file reachable by descriptor and by path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

struct FuzzFile {
  int fd;
  std::string path;
  FuzzFile() {
    fd = memfd_create("vx_fuzz", 0);
    if (fd < 0)
      abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  void Set(const uint8_t *data, size_t size, size_t offset = 0) {
    if (ftruncate(fd, 0) != 0)
      abort();
    if (offset > 0 && ftruncate(fd, static_cast<off_t>(offset)) != 0)
      abort();
    if (size > 0 &&
        pwrite(fd, data, size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size)) {
      abort();
    }
  }
};
