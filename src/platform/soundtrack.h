// What the music layers do to the decoded soundtrack, whichever decoder made it: keep it within
// what a 32-bit position can reach, in whole sample frames, and play it at half volume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The position is an unsigned 32-bit count of bytes: nothing beyond this can be reached.
constexpr size_t kSoundtrackLimitBytes = 0xFFFFFFF0u;

// Takes room for the `expected` bytes the decoder says the file holds (at most `limit`), so that
// appending never moves the samples decoded so far. A wrong guess costs only time.
void ReserveSoundtrack(std::vector<uint8_t> &samples, uint64_t expected,
                       size_t limit = kSoundtrackLimitBytes);

// Appends decoded bytes to the soundtrack; what would pass `limit` is dropped.
void AppendSoundtrack(std::vector<uint8_t> &samples, const uint8_t *bytes, size_t count,
                      size_t limit = kSoundtrackLimitBytes);

// Once decoded: at most `limit` bytes, cut to whole frames of 16-bit stereo.
void FinishSoundtrack(std::vector<uint8_t> &samples, size_t limit = kSoundtrackLimitBytes);

// Writes `bytes` bytes of 16-bit little-endian samples at half volume, each halved towards
// zero; `to` may be `from`. An odd last byte is left alone. The Linux outputs halve each block
// as they are handed it; on Windows waveOut plays straight from the decoded samples, so they
// are halved once, in place, after decoding.
void HalveVolume(uint8_t *to, const uint8_t *from, size_t bytes);
