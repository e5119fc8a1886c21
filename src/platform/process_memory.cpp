#include "platform/process_memory.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr uint64_t kIntervalMillis = 250;
bool returnedOnce = false;
uint64_t lastReturn = 0;

} // namespace

void ReturnFreedMemory(uint64_t nowMillis) {
  if (returnedOnce && nowMillis - lastReturn < kIntervalMillis)
    return;
  returnedOnce = true;
  lastReturn = nowMillis;
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
