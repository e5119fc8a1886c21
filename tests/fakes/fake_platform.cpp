#include "fakes/fake_platform.h"

#include "platform/platform.h"

#include <utility>

bool QuitRequested = false;
uint32_t FrameCount = 0;
std::function<void()> FakePresentHook;

namespace {
std::vector<uint32_t> script{0};
size_t next = 0;
int reads = 0;
}  // namespace

void FakeMusicScript(std::vector<uint32_t> positions) {
  script = positions.empty() ? std::vector<uint32_t>{0} : std::move(positions);
  next = 0;
  reads = 0;
}

void FakeMusicPosition(uint32_t position) { FakeMusicScript({position}); }

int FakeMusicReads() { return reads; }

uint32_t GetMusicPosition() {
  ++reads;
  uint32_t value = script[next];
  if (next + 1 < script.size())
    ++next;
  return value;
}

bool PresentFrame() {
  ++FrameCount;
  if (FakePresentHook)
    FakePresentHook();
  return true;
}
