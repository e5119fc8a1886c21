// The Windows music layer's pieces that tools and tests reach beyond platform.h.
#pragma once

#include <cstdint>
#include <vector>

// Decodes a whole MP3 file with the system's MP3 codec (ACM) into 16-bit stereo PCM at `rate`
// Hz, trimmed to the music (see mp3_stream.h) and at full volume. False when the file cannot
// be read or decoded.
bool DecodeMp3File(const char *path, uint32_t rate, std::vector<uint8_t> *pcm);

// The sound output's own position in bytes, 0 before playback: the shared engine's as last
// read, or waveOutGetPosition's.
uint64_t DeviceMusicPosition();

// Plays through waveOut even where the shared audio engine is there (for tests of that
// output); called before StartMusic.
void PreferWaveOut();
// The output StartMusic opened: "shared audio engine", "waveOut", "clock" (no sound: the
// engine's server did not answer) or "none".
const char *MusicOutputName();
