#include "platform/process_memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define VX_GLIBC_HEAP 1
#include <unistd.h>
#endif

namespace {

#ifdef VX_GLIBC_HEAP
long ResidentPages() {
  long size = 0;
  long resident = 0;
  FILE *statm = std::fopen("/proc/self/statm", "r");
  if (!statm)
    return -1;
  const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
  std::fclose(statm);
  return read == 2 ? resident : -1;
}

// 4 MB of freed heap below a block still in use: pages glibc keeps resident by itself. Returns
// that block, to be freed by the caller.
void *LeaveAFreedHole() {
  constexpr size_t kBlock = 32 << 10; // below glibc's threshold for blocks of their own
  constexpr int kBlocks = 128;
  void *blocks[kBlocks + 1];
  for (void *&block : blocks) {
    block = std::malloc(kBlock);
    std::memset(block, 1, kBlock);
    asm volatile("" : : "r"(block) : "memory"); // the allocation must not be left out
  }
  for (int i = 0; i < kBlocks; ++i)
    std::free(blocks[i]);
  return blocks[kBlocks]; // the last one taken lies above the others
}

const long kHolePages = (4 << 20) / sysconf(_SC_PAGESIZE);
#endif

// The first call gives the hole back; a call within 250 ms after it does not (it would cost a
// millisecond on every frame), one 250 ms later does.
TEST(ProcessMemoryTest, FreedHeapPagesGoBackEvery250Ms) {
#ifndef VX_GLIBC_HEAP
  GTEST_SKIP() << "glibc's heap only";
#else
  struct Step {
    uint64_t nowMillis;
    bool returns;
  };
  const Step kSteps[] = {{5000, true}, {5249, false}, {5250, true}, {5400, false}, {1000000, true}};
  for (const Step &step : kSteps) {
    void *above = LeaveAFreedHole();
    const long before = ResidentPages();
    ReturnFreedMemory(step.nowMillis);
    const long returned = before - ResidentPages();
    std::free(above);
    if (step.returns)
      EXPECT_GE(returned, kHolePages * 9 / 10) << "at " << step.nowMillis << " ms";
    else
      EXPECT_LT(returned, kHolePages / 10) << "at " << step.nowMillis << " ms";
  }
#endif
}

} // namespace
