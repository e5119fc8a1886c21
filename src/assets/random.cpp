/*
 * Keeps one 32-bit state that each Random call advances and then scales to the range asked for.
 */
#include "assets/demo_assets.h"

namespace {
uint32_t state = 0;
} // namespace

int32_t Random(int32_t n) {
  state = state * 134775813u + 1u; // wraps modulo 2^32 by unsigned arithmetic
  // Tested after the step, so a call with n <= 0 still uses up one number.
  if (n <= 0)
    return 0;
  // The high half of the product scales the state: 134775814 with n = 200 gives 6.
  return static_cast<int32_t>((static_cast<uint64_t>(state) * static_cast<uint32_t>(n)) >> 32);
}

uint32_t RandomState() {
  return state;
}

void SetRandomState(uint32_t value) {
  state = value;
}
