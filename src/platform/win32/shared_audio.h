// The soundtrack through the system's audio engine in shared mode (WASAPI, Windows Vista and
// later). A thread of its own keeps a second of music queued in the engine's buffer, topping
// it up every few milliseconds whatever the frame loop is doing, and reports the position
// after every top-up (music_clock.h).
//
// waveOut under Wine stutters on a busy machine even with the whole soundtrack queued: Wine
// moves its engine's position one period per timer tick, and a tick there can take longer
// than a period, so the position falls behind what the sound server has played; waveOut lets
// the program's sound run only 100 ms ahead of that position, and the server runs dry. Here
// the engine is given a second.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SharedAudioOpen {
  Opened,
  Absent,   // the system has no such engine, or it takes neither the format nor a converted one
  NoAnswer, // the engine did not open within 3 s, or an ending signal came first
};

// Opens the default output for 16-bit stereo at `rate`, silent.
SharedAudioOpen OpenSharedAudio(uint32_t rate);

// Queues the start of `pcm` (kept by the caller until CloseSharedAudio) and starts playback.
// False when the engine refuses.
bool StartSharedAudio(const uint8_t *pcm, size_t size);

// The position being heard now, in bytes of the music (0 before playback), never going back.
uint32_t SharedAudioPosition();

// The engine's own position in bytes as last read (0 before playback).
uint64_t SharedAudioEnginePosition();

// Stops playback, ends the thread and releases the engine; safe when not open, and twice.
void CloseSharedAudio();
