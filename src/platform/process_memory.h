// Gives the heap's free pages back to the system while the show draws.
#pragma once

#include <cstdint>

// The GL driver allocates and frees much while it draws, and glibc keeps the pages of freed blocks
// that lie below blocks still in use: left alone, the demo's resident memory only grows, by about
// 50 MB over the show. Called after every presented frame with a clock in milliseconds (any
// origin); gives the free pages back at most every 250 ms, as that costs about a millisecond on the
// demo's heap (often enough to keep the peak about 40 MB lower, rare enough to cost 0.5% of the
// time). Does nothing where the C library is not glibc.
void ReturnFreedMemory(uint64_t nowMillis);
