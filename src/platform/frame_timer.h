// The frame timer's state and its clock. The clock can be replaced (tests, the capture tool);
// by default it is the system's monotonic clock in milliseconds.
#pragma once

#include <cstdint>

struct FrameTimerState {
  uint32_t previousReading = 0; // the clock value at the last reading
  uint32_t accumulatedTime = 0; // milliseconds handed to GetElapsedTime so far
};
extern FrameTimerState FrameTimer;

// Milliseconds of a monotonic clock; only differences matter, and they are taken modulo 2^32.
extern uint32_t (*TimerClock)();
uint32_t MonotonicMilliseconds();

// The interval since the previous reading, modulo 2^32; moves the reading forward.
uint32_t TimerTick();
