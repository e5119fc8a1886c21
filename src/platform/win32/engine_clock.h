// The position of music played through an audio engine that is handed a buffer's worth ahead
// (shared_audio.h), reported by the thread that hands it over after every top-up.
//
// The position runs with the clock from the start of playback; it cannot pass the bytes
// handed over so far (when the engine has played them all, the sound stops, and the position
// with it, until more comes), and it never stays behind the engine's own position. The
// engine's own position alone will not do: Wine's falls behind what its sound server has
// played on a busy machine, by up to the whole buffer.
#pragma once

#include "platform/music_clock.h"

#include <cstdint>

// Playback starts at nowMicros with `handed` bytes in the engine.
void EngineClockStart(MusicClock &clock, uint64_t handed, uint64_t nowMicros);

// After a top-up at nowMicros: the engine says it has played enginePosition bytes and holds
// the music up to byte `handed`.
void EngineClockReport(MusicClock &clock, uint64_t enginePosition, uint64_t handed,
                       uint64_t nowMicros);
