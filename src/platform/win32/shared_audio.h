// The soundtrack through the system's audio engine in shared mode (WASAPI, Windows Vista and
// later). A thread of its own keeps a second of music queued in the engine's buffer, topping
// it up every few milliseconds whatever the frame loop is doing.
//
// The position runs with the clock from the start of playback, never past the bytes handed to
// the engine (when the engine has played all it was given, the sound stops and so does the
// position), and never behind the engine's own position. Wine's engine, on a busy machine,
// lets its own position fall behind what its sound server has played (it moves it one period
// per timer tick, and a tick there takes longer than a period), by up to the whole buffer;
// the position the show follows must not.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the default output for 16-bit stereo at `rate`, silent. False when the system has no
// such engine or it takes neither that format nor a converted one.
bool OpenSharedAudio(uint32_t rate);

// Queues the start of `samples` (kept by the caller until CloseSharedAudio) and starts
// playback. False when the engine refuses.
bool StartSharedAudio(const uint8_t *samples, size_t size);

// The position being heard now, in bytes of the music (0 before playback), never going back.
uint32_t SharedAudioPosition();

// The engine's own latest position in bytes and when it was read (PerformanceMicros), and the
// bytes handed to it by then.
struct SharedAudioReading {
  uint64_t bytes = 0;
  int64_t atMicros = -1; // -1 before the first reading
  uint64_t handed = 0;
};
SharedAudioReading LatestSharedAudioReading();

// Stops playback, ends the thread and releases the engine; safe when not open, and twice.
void CloseSharedAudio();
