// The soundtrack's playback position between two audio callbacks. The audio thread records
// what it handed to the device and when; the main thread turns that into the position that
// is being heard now, advancing smoothly at the byte rate and never going backwards.
#pragma once

#include <cstdint>

struct MusicClock {
  uint32_t bytesPerSecond = 176400;  // 44100 Hz, 2 channels, 16 bits
  uint64_t totalBytes = 0;           // decoded PCM of the whole file
  uint64_t latencyBytes = 0;         // queued in the device after a callback hands data over
  // Written by the audio callback (under the device lock): bytes the device had taken before
  // the latest callback, after it (silence past the end counts too), and the time it ran.
  uint64_t handedBefore = 0;
  uint64_t handedAfter = 0;
  uint64_t callbackMicros = 0;
  bool called = false;  // false until the first callback
  // Without a sound card nothing is heard and the dummy device's pace drifts with the load of
  // the machine: the position then follows the wall clock from the start of playback.
  bool wallClock = false;
  uint64_t startMicros = 0;
  // Kept by the reader so that the position never goes backwards.
  uint64_t lastPosition = 0;
};

// The audio callback handed `bytes` more to the device at time nowMicros.
void MusicClockHanded(MusicClock& clock, uint32_t bytes, uint64_t nowMicros);

// Playback starts at nowMicros (the wall clock's origin).
void MusicClockStart(MusicClock& clock, uint64_t nowMicros);

// The position being heard at nowMicros: the bytes handed over before the latest callback,
// plus the time since it at the byte rate (at most what that callback handed over), minus
// the device's latency; whole sample frames, at most the file's length, never less than the
// previous result. With wallClock: the time since the start at the byte rate instead.
uint32_t MusicClockPosition(MusicClock& clock, uint64_t nowMicros);
