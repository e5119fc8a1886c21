// The music position between the steps of the sound device's own. waveOutGetPosition moves
// in steps (10 ms on the systems measured), and the position the demo reads must run smoothly
// between them and never go backwards.
//
// Every reading says when playback must have begun: a device position p at time t means the
// true position lies in [p, p + step), so the start lies in (t - (p + step) / rate,
// t - p / rate]. The clock keeps the intersection of these intervals, which narrows with
// every reading, and reports the time since the middle of it at the byte rate, held within
// the device's current step. When a reading does not fit (a stall, an underrun, a clock that
// drifts), the intersection starts anew from that reading.
//
// Nothing can be heard before the music was handed to the device, so the position never runs
// ahead of the time since then at the byte rate. Some devices count what they have taken, not
// what was played: Wine's waveOut says 100 ms at once and stays ahead of the clock.
#pragma once

#include <cstdint>

struct WaveClock {
  uint32_t bytesPerSecond = 176400; // 44100 Hz, 2 channels, 16 bits
  uint32_t stepBytes = 1764;        // 10 ms
  uint64_t totalBytes = 0;          // the end of the music
  bool anchored = false;
  int64_t earliestStart = 0; // microseconds, exclusive
  int64_t latestStart = 0;   // microseconds, inclusive
  uint64_t lastDevice = 0;
  int64_t handedMicros = -1; // when the music went to the device; -1 before that
  uint64_t lastPosition = 0; // so that the position never goes backwards
};

// The music goes to the device at nowMicros.
void WaveClockStart(WaveClock &clock, int64_t nowMicros);

// The position being heard at nowMicros, given the device's position in bytes: whole sample
// frames, at most totalBytes, never less than the previous result.
uint32_t WaveClockPosition(WaveClock &clock, uint64_t deviceBytes, int64_t nowMicros);
