#include "platform/frame_timer.h"

#include "platform/platform.h"

#include <chrono>

FrameTimerState FrameTimer;
uint32_t (*TimerClock)() = MonotonicMilliseconds;

uint32_t MonotonicMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint32_t TimerTick() {
  const uint32_t now = TimerClock();
  const uint32_t interval = now - FrameTimer.previousReading;
  FrameTimer.previousReading = now;
  return interval;
}

uint32_t StartFrameTimer() {
  return TimerTick();
}

uint32_t GetElapsedTime(uint32_t unitsPerSecond) {
  FrameTimer.accumulatedTime += TimerTick();
  // Callers ask for 1 to 1000 units; outside that range the division must still be defined:
  // 0 counts whole seconds, more than 1000 counts milliseconds.
  uint32_t divisor = unitsPerSecond == 0 ? 1000 : 1000 / unitsPerSecond;
  if (divisor == 0)
    divisor = 1;
  return FrameTimer.accumulatedTime / divisor;
}
