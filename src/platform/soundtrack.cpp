/*
 * Gathers decoded audio bytes under a size limit, trims them to whole frames and halves their
 * volume.
 */
#include "platform/soundtrack.h"

#include <algorithm>

void ReserveSoundtrack(std::vector<uint8_t> &samples, uint64_t expected, size_t limit) {
  samples.reserve(static_cast<size_t>(std::min<uint64_t>(expected, limit)));
}

void AppendSoundtrack(std::vector<uint8_t> &samples, const uint8_t *bytes, size_t count,
                      size_t limit) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (samples.size() >= limit)
    return;
  samples.insert(samples.end(), bytes, bytes + std::min(count, limit - samples.size()));
}

void FinishSoundtrack(std::vector<uint8_t> &samples, size_t limit) {
  // A frame is 4 bytes, so clearing the low two bits turns 10 into 8.
  samples.resize(std::min(samples.size(), limit) & ~size_t{3});
}

void HalveVolume(uint8_t *to, const uint8_t *from, size_t bytes) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const int16_t sample = static_cast<int16_t>(from[i] | (from[i + 1] << 8));
    // Division truncates, so -3 becomes -1 where a right shift would give -2.
    const uint16_t half = static_cast<uint16_t>(sample / 2);
    to[i] = static_cast<uint8_t>(half);
    to[i + 1] = static_cast<uint8_t>(half >> 8);
  }
}
