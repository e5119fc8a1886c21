// Raw DEFLATE (RFC 1951) decoding of one byte range of a member, from its first byte.
//
// Output goes either straight into the caller's buffer (a whole member from byte 0) or
// through the 32 KB window, which is flushed 32 KB at a time into the wanted range. The
// window buffer keeps the previous 32 KB in front of the one being filled, so a
// back-reference never wraps and matches can be copied 8 bytes at a time.
#include <cstring>
#include <memory>
#include <new>

#include "archive/zfs.h"
#include "archive/zfs_internal.h"

namespace {

constexpr uint32_t kWindowSize = 32768;
constexpr uint32_t kInputSize = 4096;
// Writes of a symbol that starts before an output limit end within this many bytes past
// it: the longest match plus the overshoot of the word copies (and the 7 bytes a short
// period's pattern load reads ahead).
constexpr uint32_t kOutSlack = 320;
// Whole-member decoding saves the caller's bytes this far ahead before it decodes over
// them, so that bytes past the end of a short stream can be put back.
constexpr uint32_t kSegment = 16384;
// Whole-member reads shorter than this go through the window; not worth a second path.
constexpr uint32_t kDirectMinimum = 4096;

constexpr unsigned kLitlenBits = 11;
constexpr unsigned kDistBits = 8;
constexpr unsigned kPrecodeBits = 7;
// Room for the main table and every sub-table, by a simple bound. A sub-table has at most
// 2^(15 - root) entries. In a complete code (literal/length codes always are) every
// sub-table is full and so holds at least two codes: 288 codes need at most 144 sub-tables
// of 16. A distance code may be incomplete: at most 32 sub-tables of 128. The builder
// checks the room anyway.
constexpr size_t kLitlenTableSize = 2048 + 144 * 16;
constexpr size_t kDistTableSize = 256 + 32 * 128;

// Table entry: bits 0-7 bits to drop (code + extra), bits 8-11 code bits, bits 12-15
// flags, bits 16-31 value (literal, length or distance base, sub-table offset).
// A sub-table pointer instead holds the root bits in 0-7 and the sub-table bits in 8-11.
constexpr uint32_t kLiteral = 0x1000;
constexpr uint32_t kEndOfBlock = 0x2000;
constexpr uint32_t kSubtable = 0x4000;
constexpr uint32_t kInvalid = 0x8000;

// Per-symbol part of an entry: value << 16 | flags | extra bits.
struct SymbolTables {
  uint32_t litlen[288];
  uint32_t dist[32];
  uint32_t precode[19];
  constexpr SymbolTables() : litlen(), dist(), precode() {
    constexpr uint16_t lengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                         15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                         67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    constexpr uint16_t distBase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    constexpr uint8_t distExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (uint32_t i = 0; i < 256; ++i)
      litlen[i] = (i << 16) | kLiteral;
    litlen[256] = kEndOfBlock;
    for (uint32_t i = 0; i < 29; ++i)
      litlen[257 + i] = (uint32_t{lengthBase[i]} << 16) | lengthExtra[i];
    litlen[286] = litlen[287] = kInvalid; // in the fixed code, but never valid
    for (uint32_t i = 0; i < 30; ++i)
      dist[i] = (uint32_t{distBase[i]} << 16) | distExtra[i];
    dist[30] = dist[31] = kInvalid;
    for (uint32_t i = 0; i < 19; ++i)
      precode[i] = i << 16;
  }
};
constexpr SymbolTables kSymbols;

constexpr uint8_t kPrecodeOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

// The bit buffer and the pattern copies take bytes in memory order as the low bits.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian machines only");

inline uint64_t Load64(const uint8_t *p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}
inline void Copy8(uint8_t *dest, const uint8_t *src) {
  memcpy(dest, src, 8);
}

// Huffman codes are stored most significant bit first; the bit buffer gives the first bit
// lowest, so tables are indexed by the reversed code.
struct ReversedBytes {
  uint8_t value[256];
  constexpr ReversedBytes() : value() {
    for (unsigned i = 0; i < 256; ++i) {
      unsigned r = 0;
      for (unsigned b = 0; b < 8; ++b)
        r |= ((i >> b) & 1u) << (7 - b);
      value[i] = static_cast<uint8_t>(r);
    }
  }
  constexpr uint8_t operator[](unsigned i) const { return value[i]; }
};
constexpr ReversedBytes kReversedByte;

inline uint32_t MakeEntry(uint32_t symbol, uint32_t codeBits) {
  return (symbol & 0xFFFFF000u) | (codeBits << 8) | (codeBits + (symbol & 0xFF));
}

// Canonical Huffman decoding table for `count` code lengths. False when the code is
// oversubscribed, or incomplete and that isn't allowed, or the table would not fit.
bool BuildTable(uint32_t *table, size_t capacity, unsigned rootBits, const uint8_t *lengths,
                unsigned count, const uint32_t *symbols, bool incompleteAllowed) {
  uint16_t lengthCount[16] = {};
  for (unsigned i = 0; i < count; ++i)
    lengthCount[lengths[i]]++;
  lengthCount[0] = 0;
  int32_t left = 1;
  unsigned maxLength = 0;
  for (unsigned len = 1; len <= 15; ++len) {
    left = (left << 1) - lengthCount[len];
    if (left < 0)
      return false;
    if (lengthCount[len] != 0)
      maxLength = len;
  }
  if (left > 0 && !incompleteAllowed)
    return false;

  uint16_t offsets[16];
  uint16_t nextCode[16];
  offsets[1] = 0;
  nextCode[1] = 0;
  for (unsigned len = 1; len < 15; ++len) {
    offsets[len + 1] = static_cast<uint16_t>(offsets[len] + lengthCount[len]);
    nextCode[len + 1] = static_cast<uint16_t>((nextCode[len] + lengthCount[len]) << 1);
  }
  uint16_t sorted[288];
  for (unsigned i = 0; i < count; ++i) {
    if (lengths[i] != 0)
      sorted[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
  }
  unsigned used = 0;
  for (unsigned len = 1; len <= 15; ++len)
    used += lengthCount[len];

  const uint32_t mainSize = 1u << rootBits;
  if (capacity < mainSize)
    return false;
  // Only an incomplete code leaves entries unfilled; they must decode as invalid.
  const bool complete = left == 0;
  if (!complete) {
    for (uint32_t i = 0; i < mainSize; ++i)
      table[i] = kInvalid;
  }
  size_t next = mainSize;
  uint32_t subPrefix = UINT32_MAX;
  size_t subStart = 0;
  unsigned subBits = 0;
  uint16_t remaining[16];
  memcpy(remaining, lengthCount, sizeof remaining);
  for (unsigned k = 0; k < used; ++k) {
    unsigned symbol = sorted[k];
    unsigned len = lengths[symbol];
    uint32_t code = nextCode[len]++;
    const uint32_t reversed =
        ((uint32_t{kReversedByte[code & 0xFF]} << 8) | kReversedByte[code >> 8]) >> (16 - len);
    if (len <= rootBits) {
      uint32_t entry = MakeEntry(symbols[symbol], len);
      for (uint32_t i = reversed; i < mainSize; i += 1u << len)
        table[i] = entry;
    } else {
      uint32_t prefix = reversed & (mainSize - 1);
      if (prefix != subPrefix) {
        // Size the sub-table for the codes that share this prefix: grow while the codes
        // of the next length can't fill it.
        subBits = len - rootBits;
        int32_t room = 1 << subBits;
        while (subBits + rootBits < maxLength) {
          room -= remaining[subBits + rootBits];
          if (room <= 0)
            break;
          subBits++;
          room <<= 1;
        }
        size_t size = size_t{1} << subBits;
        if (next + size > capacity)
          return false;
        subStart = next;
        if (!complete) {
          for (size_t i = 0; i < size; ++i)
            table[subStart + i] = kInvalid;
        }
        table[prefix] =
            (static_cast<uint32_t>(subStart) << 16) | kSubtable | (subBits << 8) | rootBits;
        next += size;
        subPrefix = prefix;
      }
      uint32_t entry = MakeEntry(symbols[symbol], len - rootBits);
      for (uint32_t i = reversed >> rootBits; i < (1u << subBits); i += 1u << (len - rootBits)) {
        table[subStart + i] = entry;
      }
    }
    remaining[len]--;
  }
  return true;
}

enum BlockState : uint8_t { kBlockHeader, kBlockStored, kBlockHuffman };
constexpr int kRunDone = 0;  // the final block has ended
constexpr int kRunLimit = 1; // the output limit was reached; call again after making room

// Everything one call needs; allocated per call and not cleared, the window included.
struct Inflater {
  int fd;
  uint64_t dataOffset;
  uint64_t fetched;    // bytes read from the file so far
  uint64_t fetchLimit; // no refill once more than this was fetched
  bool endOfInput;
  uint32_t overrun; // zero bytes fed after the input ended
  const uint8_t *in;
  const uint8_t *inEnd;
  uint64_t bitbuf; // bits at and above bitcount may repeat the next input byte
  uint32_t bitcount;
  BlockState state;
  bool finalBlock;
  bool fixedTables;
  uint32_t storedLeft;
  uint32_t litlen[kLitlenTableSize];
  uint32_t dist[kDistTableSize];
  uint32_t precode[1u << kPrecodeBits];
  uint8_t original[kSegment + kOutSlack]; // the caller's bytes ahead of the output
  uint8_t input[8 + kInputSize];          // up to 7 unread bytes move to the front on a refill
  uint8_t window[2 * kWindowSize + kOutSlack];
};

// Reads the next 4 KB of the member's file, keeping the unread bytes. False at the end.
bool Fetch(Inflater &s) {
  if (s.endOfInput)
    return false;
  // The stream may run a little past its compressed size, into the next header; the
  // rule stops one buffer after compressedSize + 2.
  if (s.fetched > s.fetchLimit) {
    s.endOfInput = true;
    return false;
  }
  size_t keep = static_cast<size_t>(s.inEnd - s.in);
  if (keep > 8)
    keep = 8; // callers only fetch with fewer than 8 bytes left
  memmove(s.input, s.in, keep);
  s.in = s.input;
  s.inEnd = s.input + keep;
  int64_t got = zfsReadAt(s.fd, s.dataOffset + s.fetched, s.input + keep, kInputSize);
  if (got <= 0) {
    s.endOfInput = true;
    return false;
  }
  s.fetched += static_cast<uint64_t>(got);
  s.inEnd += got;
  return true;
}

// Tops the bit buffer up to more than 56 bits, fetching input as needed and feeding zero
// bytes after the end. False once so many were fed that some were surely consumed.
bool RefillSlow(Inflater &s) {
  if (s.inEnd - s.in < 8 && !s.endOfInput)
    Fetch(s);
  if (s.inEnd - s.in >= 8) {
    s.bitbuf |= Load64(s.in) << s.bitcount;
    s.in += (63 - s.bitcount) >> 3;
    s.bitcount |= 56;
    return true;
  }
  while (s.bitcount <= 56) {
    if (s.in < s.inEnd) {
      s.bitbuf |= uint64_t{*s.in++} << s.bitcount;
    } else {
      if (s.overrun >= 8)
        return false;
      s.overrun++;
    }
    s.bitcount += 8;
  }
  return true;
}

inline bool PaddingConsumed(const Inflater &s) {
  return s.overrun * 8 > s.bitcount;
}

inline bool NeedBits(Inflater &s, uint32_t n) {
  return s.bitcount >= n || RefillSlow(s);
}
inline uint32_t TakeBits(Inflater &s, uint32_t n) {
  uint32_t v = static_cast<uint32_t>(s.bitbuf) & ((1u << n) - 1);
  s.bitbuf >>= n;
  s.bitcount -= n;
  return v;
}

void BuildFixedTables(Inflater &s) {
  uint8_t lengths[288 + 32];
  memset(lengths, 8, 144);
  memset(lengths + 144, 9, 112);
  memset(lengths + 256, 7, 24);
  memset(lengths + 280, 8, 8);
  memset(lengths + 288, 5, 32);
  // Both codes are complete and fit: the builds can't fail.
  BuildTable(s.litlen, kLitlenTableSize, kLitlenBits, lengths, 288, kSymbols.litlen, false);
  BuildTable(s.dist, kDistTableSize, kDistBits, lengths + 288, 32, kSymbols.dist, true);
  s.fixedTables = true;
}

int32_t ReadDynamicHeader(Inflater &s) {
  s.fixedTables = false;
  if (!NeedBits(s, 14))
    return kErrorInflateRead;
  uint32_t litlenCount = TakeBits(s, 5) + 257;
  uint32_t distCount = TakeBits(s, 5) + 1;
  uint32_t precodeCount = TakeBits(s, 4) + 4;
  uint8_t precodeLengths[19] = {};
  for (uint32_t i = 0; i < precodeCount; ++i) {
    if (!NeedBits(s, 3))
      return kErrorInflateRead;
    precodeLengths[kPrecodeOrder[i]] = static_cast<uint8_t>(TakeBits(s, 3));
  }
  if (!BuildTable(s.precode, 1u << kPrecodeBits, kPrecodeBits, precodeLengths, 19, kSymbols.precode,
                  false)) {
    return kErrorBadZip;
  }
  uint8_t lengths[288 + 32];
  uint32_t total = litlenCount + distCount;
  uint32_t n = 0;
  while (n < total) {
    if (!NeedBits(s, 14))
      return kErrorInflateRead;
    uint32_t entry = s.precode[s.bitbuf & ((1u << kPrecodeBits) - 1)];
    TakeBits(s, entry & 0xFF);
    uint32_t symbol = entry >> 16;
    if (symbol < 16) {
      lengths[n++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint32_t repeat;
    uint8_t value = 0;
    if (symbol == 16) {
      if (n == 0)
        return kErrorBadZip;
      value = lengths[n - 1];
      repeat = 3 + TakeBits(s, 2);
    } else if (symbol == 17) {
      repeat = 3 + TakeBits(s, 3);
    } else {
      repeat = 11 + TakeBits(s, 7);
    }
    if (repeat > total - n)
      return kErrorBadZip;
    memset(lengths + n, value, repeat);
    n += repeat;
  }
  if (!BuildTable(s.litlen, kLitlenTableSize, kLitlenBits, lengths, litlenCount, kSymbols.litlen,
                  false)) {
    return kErrorBadZip;
  }
  // An incomplete distance code is accepted, as in fixed blocks; a code that is never
  // defined fails only when it is met.
  if (!BuildTable(s.dist, kDistTableSize, kDistBits, lengths + litlenCount, distCount,
                  kSymbols.dist, true)) {
    return kErrorBadZip;
  }
  return 0;
}

// Decodes into out until the final block ends (kRunDone), out reaches limit (kRunLimit;
// out may then lie up to 258 bytes past it) or an error code. Every byte from histBegin
// up to out is history that a distance may reach; out + kOutSlack past limit is writable.
int Run(Inflater &s, uint8_t *&outRef, uint8_t *const limit, const uint8_t *const histBegin) {
  uint8_t *out = outRef;
  uint64_t bitbuf = s.bitbuf;
  uint32_t bitcount = s.bitcount;
  const uint8_t *in = s.in;
  const uint8_t *inEnd = s.inEnd;
  const uint32_t *const litlen = s.litlen;
  const uint32_t *const dist = s.dist;
  int result = kRunDone;
  uint32_t entry = 0;
  uint64_t saved = 0;

#define VX_SAVE() (s.bitbuf = bitbuf, s.bitcount = bitcount, s.in = in, s.inEnd = inEnd)
#define VX_LOAD() (bitbuf = s.bitbuf, bitcount = s.bitcount, in = s.in, inEnd = s.inEnd)
#define VX_REFILL()                                                                                \
  do {                                                                                             \
    if (inEnd - in >= 8) {                                                                         \
      bitbuf |= Load64(in) << bitcount;                                                            \
      in += (63 - bitcount) >> 3;                                                                  \
      bitcount |= 56;                                                                              \
    } else if (bitcount < 48) {                                                                    \
      VX_SAVE();                                                                                   \
      bool refilled = RefillSlow(s);                                                               \
      VX_LOAD();                                                                                   \
      if (!refilled) {                                                                             \
        result = kErrorInflateRead;                                                                \
        goto finish;                                                                               \
      }                                                                                            \
    }                                                                                              \
  } while (0)
#define VX_BITS(n) (static_cast<uint32_t>(bitbuf) & ((1u << (n)) - 1))
#define VX_DROP(n) (bitbuf >>= (n), bitcount -= (n))

  for (;;) {
    if (s.state == kBlockHeader) {
      if (s.finalBlock) {
        result = kRunDone;
        goto finish;
      }
      VX_REFILL();
      s.finalBlock = (bitbuf & 1) != 0;
      uint32_t type = (bitbuf >> 1) & 3;
      VX_DROP(3);
      if (type == 0) {
        VX_DROP(bitcount & 7);
        VX_REFILL();
        uint32_t length = VX_BITS(16);
        uint32_t check = static_cast<uint32_t>(bitbuf >> 16) & 0xFFFF;
        VX_DROP(32);
        if (length != (~check & 0xFFFF)) {
          result = kErrorBadZip;
          goto finish;
        }
        s.storedLeft = length;
        s.state = kBlockStored;
      } else if (type == 1) {
        if (!s.fixedTables)
          BuildFixedTables(s);
        s.state = kBlockHuffman;
      } else if (type == 2) {
        VX_SAVE();
        int32_t code = ReadDynamicHeader(s);
        VX_LOAD();
        if (code != 0) {
          result = code;
          goto finish;
        }
        s.state = kBlockHuffman;
      } else {
        result = kErrorBadZip;
        goto finish;
      }
    }

    if (s.state == kBlockStored) {
      while (s.storedLeft > 0) {
        if (out >= limit) {
          result = kRunLimit;
          goto finish;
        }
        if (bitcount >= 8) { // whole bytes already in the bit buffer come first
          *out++ = static_cast<uint8_t>(bitbuf);
          VX_DROP(8);
          s.storedLeft--;
          continue;
        }
        bitbuf = 0;
        if (in == inEnd) {
          VX_SAVE();
          bool fetched = Fetch(s);
          VX_LOAD();
          if (!fetched) {
            result = kErrorInflateRead;
            goto finish;
          }
        }
        size_t n = static_cast<size_t>(inEnd - in);
        if (n > s.storedLeft)
          n = s.storedLeft;
        if (n > static_cast<size_t>(limit - out))
          n = static_cast<size_t>(limit - out);
        memcpy(out, in, n);
        out += n;
        in += n;
        s.storedLeft -= static_cast<uint32_t>(n);
      }
      s.state = kBlockHeader;
      continue;
    }

    // Huffman block. At the top of the loop `entry` is the main-table entry of the next
    // symbol and the buffer holds at least 48 bits: enough for the longest length code with
    // its extra bits and the longest distance code with its.
    VX_REFILL();
    entry = litlen[VX_BITS(kLitlenBits)];
    for (;;) {
      if (out >= limit) {
        result = kRunLimit;
        goto finish;
      }
      if (entry & kLiteral) {
        // Up to three literals per refill (at most 3 x 11 bits from the main table); out
        // may pass limit by two, inside the slack.
        VX_DROP(entry & 0xFF);
        *out++ = static_cast<uint8_t>(entry >> 16);
        entry = litlen[VX_BITS(kLitlenBits)];
        if (entry & kLiteral) {
          VX_DROP(entry & 0xFF);
          *out++ = static_cast<uint8_t>(entry >> 16);
          entry = litlen[VX_BITS(kLitlenBits)];
          if (entry & kLiteral) {
            VX_DROP(entry & 0xFF);
            *out++ = static_cast<uint8_t>(entry >> 16);
            entry = litlen[VX_BITS(kLitlenBits)];
          }
        }
        VX_REFILL();
        continue;
      }
      if (entry & kSubtable) {
        VX_DROP(entry & 0xFF);
        entry = litlen[(entry >> 16) + VX_BITS((entry >> 8) & 0xF)];
        if (entry & kLiteral) {
          VX_DROP(entry & 0xFF);
          *out++ = static_cast<uint8_t>(entry >> 16);
          VX_REFILL();
          entry = litlen[VX_BITS(kLitlenBits)];
          continue;
        }
      }
      if (entry & (kEndOfBlock | kInvalid)) {
        if (entry & kInvalid) {
          result = kErrorBadZip;
          goto finish;
        }
        VX_DROP(entry & 0xFF);
        s.state = kBlockHeader;
        break;
      }
      saved = bitbuf;
      VX_DROP(entry & 0xFF);
      uint32_t length = (entry >> 16) + (static_cast<uint32_t>(saved >> ((entry >> 8) & 0xF)) &
                                         ((1u << ((entry & 0xFF) - ((entry >> 8) & 0xF))) - 1));
      entry = dist[VX_BITS(kDistBits)];
      if (entry & kSubtable) {
        VX_DROP(entry & 0xFF);
        entry = dist[(entry >> 16) + VX_BITS((entry >> 8) & 0xF)];
      }
      if (entry & kInvalid) {
        result = kErrorBadZip;
        goto finish;
      }
      saved = bitbuf;
      VX_DROP(entry & 0xFF);
      uint32_t distance = (entry >> 16) + (static_cast<uint32_t>(saved >> ((entry >> 8) & 0xF)) &
                                           ((1u << ((entry & 0xFF) - ((entry >> 8) & 0xF))) - 1));
      // A distance before the first byte of output is invalid; nothing is read from there.
      if (distance > static_cast<size_t>(out - histBegin)) {
        result = kErrorBadZip;
        goto finish;
      }
      // The next symbol's entry is looked up before the copy, so the two overlap.
      VX_REFILL();
      entry = litlen[VX_BITS(kLitlenBits)];
      const uint8_t *src = out - distance;
      uint8_t *const end = out + length;
      // Copies move whole words and may write up to 13 bytes past the match: those bytes
      // lie in the slack after the limit and are overwritten by the output that follows
      // (InflateRange puts back the caller's bytes where a stream ends early).
      if (distance >= 8) {
        // Two words cover most matches without a branch on the length; a source less
        // than 16 bytes back is still read only after it was written. (More words up
        // front cost more than they save: with a near source each one waits for the
        // store before it.)
        Copy8(out, src);
        Copy8(out + 8, src + 8);
        if (length > 16) {
          out += 16;
          src += 16;
          do {
            Copy8(out, src);
            out += 8;
            src += 8;
          } while (out < end);
        }
      } else {
        // A period below 8 bytes: build 8 bytes of the pattern in a register and store it,
        // turning it by the period's phase after every word. Bytes of the load beyond the
        // period are masked off, so unwritten output is never used.
        uint64_t pattern;
        memcpy(&pattern, src, 8);
        pattern &= (uint64_t{1} << (8 * distance)) - 1;
        for (uint32_t k = distance; k < 8; k *= 2)
          pattern |= pattern << (8 * k);
        const uint32_t phase = 8 % distance;
        do {
          memcpy(out, &pattern, 8);
          out += 8;
          pattern = (pattern >> (8 * phase)) | (pattern << (8 * (distance - phase)));
        } while (out < end);
      }
      out = end;
    }
  }

finish:
  VX_SAVE();
  outRef = out;
  // Bits fed after the end of the input were used: the compressed data ran out.
  if (PaddingConsumed(s))
    result = kErrorInflateRead;
  return result;
#undef VX_SAVE
#undef VX_LOAD
#undef VX_REFILL
#undef VX_BITS
#undef VX_DROP
}

// Copies the part of the window chunk at output position chunkStart that the range wants.
void Deliver(const uint8_t *chunk, uint64_t chunkStart, uint64_t length, uint64_t skip,
             uint64_t rangeEnd, uint8_t *dest) {
  uint64_t from = chunkStart > skip ? chunkStart : skip;
  uint64_t to = chunkStart + length < rangeEnd ? chunkStart + length : rangeEnd;
  if (from < to)
    memcpy(dest + (from - skip), chunk + (from - chunkStart), to - from);
}

} // namespace

int32_t InflateRange(int fd, uint32_t dataOffset, uint32_t compressedSize, uint32_t skip,
                     uint32_t count, uint8_t *dest) {
  std::unique_ptr<Inflater> state(new (std::nothrow) Inflater);
  if (!state)
    return kErrorNoMemory;
  Inflater &s = *state;
  s.fd = fd;
  s.dataOffset = dataOffset;
  s.fetched = 0;
  s.fetchLimit = uint64_t{compressedSize} + 2;
  s.endOfInput = false;
  s.overrun = 0;
  s.in = s.inEnd = s.input;
  s.bitbuf = 0;
  s.bitcount = 0;
  s.state = kBlockHeader;
  s.finalBlock = false;
  s.fixedTables = false;
  s.storedLeft = 0;

  const uint64_t rangeEnd = uint64_t{skip} + count;
  uint64_t produced = 0;
  if (skip == 0 && count >= kDirectMinimum) {
    // The whole member from its start: the caller's buffer is the output and the history.
    // It is decoded in segments; `original` holds the caller's bytes from the output
    // position to the furthest a segment can write, so whatever the word copies leave
    // past the last byte can be put back.
    uint8_t *out = dest;
    uint8_t *const directEnd = dest + count - kOutSlack;
    size_t savedFrom = 0, savedTo = 0; // original[] holds dest[savedFrom, savedTo)
    int result;
    for (;;) {
      uint8_t *limit = static_cast<size_t>(directEnd - out) > kSegment ? out + kSegment : directEnd;
      size_t from = static_cast<size_t>(out - dest);
      size_t to = static_cast<size_t>(limit - dest) + kOutSlack;
      size_t kept = savedTo > from ? savedTo - from : 0; // written over already: keep ours
      memmove(s.original, s.original + (from - savedFrom), kept);
      memcpy(s.original + kept, dest + from + kept, to - from - kept);
      savedFrom = from;
      savedTo = to;
      result = Run(s, out, limit, dest);
      if (result != kRunLimit || limit == directEnd)
        break;
    }
    size_t at = static_cast<size_t>(out - dest);
    if (at < savedTo)
      memcpy(out, s.original + (at - savedFrom), savedTo - at);
    if (result != kRunLimit)
      return result; // done, or an error
    produced = at;
  }

  // The rest goes through the window: [0, 32K) holds the previous window as history,
  // [32K, 64K) the one being filled, which is flushed when full.
  uint8_t *const fillStart = s.window + kWindowSize;
  uint8_t *const fillEnd = s.window + 2 * kWindowSize;
  uint64_t chunkStart = produced - produced % kWindowSize;
  uint8_t *out = fillStart + (produced - chunkStart);
  uint64_t history = kWindowSize + (produced - chunkStart);
  if (history > produced)
    history = produced;
  if (history > 0)
    memcpy(out - history, dest + (produced - history), history);
  const uint8_t *histBegin = out - history;
  for (;;) {
    int result = Run(s, out, fillEnd, histBegin);
    if (result != kRunDone && result != kRunLimit)
      return result;
    while (out >= fillEnd) {
      Deliver(fillStart, chunkStart, kWindowSize, skip, rangeEnd, dest);
      // A range that ends inside this window is complete; one that ends exactly at its end
      // decodes on to the next flush.
      if (rangeEnd < chunkStart + kWindowSize)
        return 0;
      memmove(s.window, fillStart, static_cast<size_t>(out - fillStart));
      out -= kWindowSize;
      size_t history = static_cast<size_t>(histBegin - s.window);
      histBegin = history > kWindowSize ? histBegin - kWindowSize : s.window;
      chunkStart += kWindowSize;
    }
    if (result == kRunDone) {
      Deliver(fillStart, chunkStart, static_cast<uint64_t>(out - fillStart), skip, rangeEnd, dest);
      return 0;
    }
  }
}
