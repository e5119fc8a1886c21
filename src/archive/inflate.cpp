// Raw DEFLATE (RFC 1951) decoding of one byte range of a member, from its first byte.
//
// The decoder is a state machine over the blocks of the stream (Inflater::state):
//   kBlockHeader   ReadBlockHeader reads the header: kStoredBlock or kHuffmanBlock next
//   kStoredBlock   CopyStored copies the block's bytes
//   kHuffmanBlock  DecodeFast or DecodeCareful decodes its symbols up to its end-of-block code
//   kStreamEnd     the final block has ended; nothing after it is read
// A block that ends leads to kBlockHeader, or to kStreamEnd after the final one. Run drives
// the machine into an output buffer up to a limit and says how it stopped (Outcome): the
// stream ended, the output is full (the caller makes room and runs it again: the state
// resumes where it stopped), or an error code.
//
// Output goes either straight into the caller's buffer (a whole member from byte 0) or
// through the 32 KB window, which is flushed 32 KB at a time into the wanted range. The
// window buffer keeps the previous 32 KB in front of the one being filled, so a
// back-reference never wraps.
//
// Huffman blocks are decoded by two loops over the same tables:
// - the fast loop (DecodeFast) runs while the input buffer holds at least kFastInput unread
//   bytes. Each of its turns refills the bit buffer once with an 8-byte load of real input
//   and takes at most 48 bits, so it never checks the input;
// - the careful loop (DecodeCareful) decodes one symbol at a time near the end of the input
//   buffer, where a refill fetches the next 4 KB of the file or, after the end of the data,
//   feeds zero bits whose use is an error.
// Neither checks its writes one by one: every buffer they decode into has kOutSlack bytes of
// room past its limit, and both stop as soon as the output reaches the limit.
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "archive/zfs.h"
#include "archive/zfs_internal.h"

namespace {

constexpr uint32_t kWindowSize = 32768;
constexpr uint32_t kInputSize = 4096;
// A fetch moves the unread bytes, fewer than this, to the front of the input buffer.
constexpr uint32_t kInputKeep = 8;
// The fast loop runs while this many input bytes are unread: a turn's refill reads 8.
constexpr uint32_t kFastInput = 16;
constexpr uint32_t kMaxMatch = 258;
// The word copies of a match write up to this many bytes past its end.
constexpr uint32_t kCopyOvershoot = 32;
// Writes of a symbol that starts before an output limit end within this many bytes past it.
constexpr uint32_t kOutSlack = 320;
static_assert(kOutSlack >= kMaxMatch + kCopyOvershoot, "a match and its overshoot fit the slack");
// Whole-member decoding saves the caller's bytes this far ahead before it decodes over
// them, so that bytes past the end of a short stream can be put back.
constexpr uint32_t kSegment = 16384;
// Whole-member reads shorter than this go through the window; not worth a second path.
constexpr uint32_t kDirectMinimum = 4096;

// ---- decoding tables ------------------------------------------------------------------------
//
// A table entry is 32 bits, read through the accessors of TableEntry:
//   bits 0-7    InputBits: the bits the entry takes from the input, its code's bits and then
//               the extra bits
//   bits 8-11   CodeBits: its code's bits, where the extra bits start
//   bits 12-14  the kind: kSubtable, kEndOfBlock or kInvalid
//   bits 16-30  Value: a length or distance base or a code-length symbol
//   bit 31      kLiteral, with the literal byte in bits 16-23
// A sub-table pointer takes the main table's bits (InputBits) and then indexes the sub-table
// at SubtableStart (bits 16-30) with the next SubtableBits (bits 8-11).
constexpr uint32_t kSubtable = 0x1000;
constexpr uint32_t kEndOfBlock = 0x2000;
constexpr uint32_t kInvalid = 0x4000;
constexpr uint32_t kLiteral = 0x80000000u;

struct TableEntry {
  uint32_t raw;

  bool IsLiteral() const { return (raw & kLiteral) != 0; }
  // A sub-table pointer, the end of the block or an invalid code: one test for the rare
  // kinds. (Distance tables hold no end of block.)
  bool IsExceptional() const { return (raw & (kSubtable | kEndOfBlock | kInvalid)) != 0; }
  bool IsSubtable() const { return (raw & kSubtable) != 0; }
  bool IsEndOfBlock() const { return (raw & kEndOfBlock) != 0; }
  bool IsInvalid() const { return (raw & kInvalid) != 0; }
  uint32_t InputBits() const { return raw & 0xFF; }
  uint32_t CodeBits() const { return (raw >> 8) & 0xF; }
  uint32_t Value() const { return raw >> 16; }
  uint8_t Literal() const { return static_cast<uint8_t>(raw >> 16); }
  uint32_t SubtableStart() const { return raw >> 16; }
  uint32_t SubtableBits() const { return (raw >> 8) & 0xF; }
};
// Tables are arrays of plain words, not cleared when allocated.
static_assert(sizeof(TableEntry) == 4 && std::is_trivial_v<TableEntry>, "a table entry is a word");

// A symbol's part of its entries, before its code is known: kind or value, and the number of
// extra bits in bits 0-7.
constexpr TableEntry LiteralSymbol(uint32_t byte) {
  return {kLiteral | (byte << 16)};
}
constexpr TableEntry ValueSymbol(uint32_t value, uint32_t extraBits) {
  return {(value << 16) | extraBits};
}
constexpr TableEntry kEndOfBlockEntry{kEndOfBlock};
constexpr TableEntry kInvalidEntry{kInvalid};

// The entry of a code of codeBits bits for `symbol`.
inline TableEntry CodeEntry(TableEntry symbol, uint32_t codeBits) {
  return {(symbol.raw & 0xFFFFF000u) | (codeBits << 8) | (codeBits + (symbol.raw & 0xFF))};
}
inline TableEntry SubtablePointer(size_t start, uint32_t subBits, uint32_t rootBits) {
  return {(static_cast<uint32_t>(start) << 16) | kSubtable | (subBits << 8) | rootBits};
}

constexpr unsigned kLitlenBits = 11;
constexpr unsigned kDistBits = 8;
constexpr unsigned kPrecodeBits = 7;
// Room for the main table and every sub-table. A sub-table has at most 2^(15 - root)
// entries. In a complete code (literal/length codes always are) every sub-table is full and
// so holds at least two codes: 288 codes need at most 144 sub-tables of 16. A distance code
// may be incomplete: at most 32 sub-tables of 128. The builder checks the room anyway.
constexpr size_t kLitlenTableSize = 2048 + 144 * 16;
constexpr size_t kDistTableSize = 256 + 32 * 128;

// Every symbol's part of its entries.
struct SymbolTables {
  TableEntry litlen[288];
  TableEntry dist[32];
  TableEntry precode[19];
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
      litlen[i] = LiteralSymbol(i);
    litlen[256] = kEndOfBlockEntry;
    for (uint32_t i = 0; i < 29; ++i)
      litlen[257 + i] = ValueSymbol(lengthBase[i], lengthExtra[i]);
    litlen[286] = litlen[287] = kInvalidEntry; // in the fixed code, but never valid
    for (uint32_t i = 0; i < 30; ++i)
      dist[i] = ValueSymbol(distBase[i], distExtra[i]);
    dist[30] = dist[31] = kInvalidEntry;
    for (uint32_t i = 0; i < 19; ++i)
      precode[i] = ValueSymbol(i, 0);
  }
};
constexpr SymbolTables kSymbols;

constexpr uint8_t kPrecodeOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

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
};
constexpr ReversedBytes kReversedByte;

inline uint32_t ReverseCode(uint32_t code, unsigned length) {
  return ((uint32_t{kReversedByte.value[code & 0xFF]} << 8) | kReversedByte.value[code >> 8]) >>
         (16 - length);
}

// The decoding table of the canonical Huffman code with `count` code lengths: a main table
// of 2^rootBits entries, indexed by the next rootBits input bits, and after it a sub-table
// for each group of longer codes that share their first rootBits bits. False when the code
// is oversubscribed, or incomplete and that isn't allowed, or the table would not fit.
bool BuildTable(TableEntry *table, size_t capacity, unsigned rootBits, const uint8_t *lengths,
                unsigned count, const TableEntry *symbols, bool incompleteAllowed) {
  // Counted in four histograms: runs of equal lengths would otherwise make each count wait
  // for the one before.
  uint16_t counts[4][16] = {};
  unsigned i = 0;
  for (; i + 4 <= count; i += 4) {
    counts[0][lengths[i]]++;
    counts[1][lengths[i + 1]]++;
    counts[2][lengths[i + 2]]++;
    counts[3][lengths[i + 3]]++;
  }
  for (; i < count; ++i)
    counts[0][lengths[i]]++;
  uint16_t lengthCount[16];
  for (unsigned len = 0; len < 16; ++len)
    lengthCount[len] =
        static_cast<uint16_t>(counts[0][len] + counts[1][len] + counts[2][len] + counts[3][len]);
  int32_t left = 1; // codes of the current length not yet taken
  unsigned maxLength = 0;
  for (unsigned len = 1; len <= 15; ++len) {
    left = 2 * left - lengthCount[len];
    if (left < 0)
      return false;
    if (lengthCount[len] != 0)
      maxLength = len;
  }
  if (left > 0 && !incompleteAllowed)
    return false;
  const size_t mainSize = size_t{1} << rootBits;
  if (capacity < mainSize)
    return false;

  // Symbols in the order the code hands out its codes: by length, then by value.
  uint16_t offset[16];
  offset[1] = 0;
  for (unsigned len = 1; len < 15; ++len)
    offset[len + 1] = static_cast<uint16_t>(offset[len] + lengthCount[len]);
  uint16_t sorted[288];
  for (i = 0; i < count; ++i) {
    if (lengths[i] != 0)
      sorted[offset[lengths[i]]++] = static_cast<uint16_t>(i);
  }

  // Codes that fit the main table. A code of length len fills every 2^len-th entry, so the
  // table is filled as it grows: the codes of each length go into the first 2^len entries,
  // which are then doubled for the next length. Entries no code reaches (in an incomplete
  // code) stay invalid.
  table[0] = table[1] = kInvalidEntry;
  size_t filled = 2;
  unsigned next = 0; // in sorted
  uint32_t code = 0;
  for (unsigned len = 1; len <= rootBits; ++len) {
    for (unsigned n = lengthCount[len]; n > 0; --n, ++code)
      table[ReverseCode(code, len)] = CodeEntry(symbols[sorted[next++]], len);
    code <<= 1;
    if (len < rootBits) {
      memcpy(table + filled, table, filled * sizeof *table);
      filled *= 2;
    }
  }

  // Longer codes, in sub-tables. Codes that share their first rootBits bits come one after
  // the other; a group's sub-table grows until the codes from its first one on fill it.
  size_t used = mainSize;
  uint32_t subPrefix = UINT32_MAX;
  size_t subStart = 0;
  unsigned subBits = 0;
  for (unsigned len = rootBits + 1; len <= maxLength; ++len) {
    for (unsigned n = lengthCount[len]; n > 0; --n, ++code) {
      const uint32_t reversed = ReverseCode(code, len);
      const uint32_t prefix = reversed & static_cast<uint32_t>(mainSize - 1);
      if (prefix != subPrefix) {
        subBits = len - rootBits;
        int32_t room = (1 << subBits) - static_cast<int32_t>(n);
        while (room > 0 && rootBits + subBits < maxLength) {
          subBits++;
          room = 2 * room - lengthCount[rootBits + subBits];
        }
        const size_t size = size_t{1} << subBits;
        if (used + size > capacity)
          return false;
        subStart = used;
        used += size;
        if (left > 0) { // only an incomplete code leaves entries unfilled
          for (size_t i = 0; i < size; ++i)
            table[subStart + i] = kInvalidEntry;
        }
        table[prefix] = SubtablePointer(subStart, subBits, rootBits);
        subPrefix = prefix;
      }
      const TableEntry entry = CodeEntry(symbols[sorted[next++]], len - rootBits);
      for (uint32_t i = reversed >> rootBits; i < (1u << subBits); i += 1u << (len - rootBits))
        table[subStart + i] = entry;
    }
    code <<= 1;
  }
  return true;
}

// The tables of fixed Huffman blocks, built once. Both codes are complete and fit their main
// tables.
struct FixedTables {
  TableEntry litlen[1u << kLitlenBits];
  TableEntry dist[1u << kDistBits];
  FixedTables() {
    uint8_t lengths[288 + 32];
    memset(lengths, 8, 144);
    memset(lengths + 144, 9, 112);
    memset(lengths + 256, 7, 24);
    memset(lengths + 280, 8, 8);
    memset(lengths + 288, 5, 32);
    BuildTable(litlen, 1u << kLitlenBits, kLitlenBits, lengths, 288, kSymbols.litlen, false);
    BuildTable(dist, 1u << kDistBits, kDistBits, lengths + 288, 32, kSymbols.dist, false);
  }
};
const FixedTables &Fixed() {
  static const FixedTables tables;
  return tables;
}

// ---- decoder state --------------------------------------------------------------------------

// The bit buffer and the match copies take bytes in memory order as the low bits.
#if defined(__BYTE_ORDER__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian machines only");
#endif

inline uint64_t Load64(const uint8_t *p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}
inline void Store64(uint8_t *p, uint64_t v) {
  memcpy(p, &v, 8);
}

// The input as bits, first bit lowest. The bits of buf from `count` up are a copy of the
// start of the unread bytes, or zero. Every refill adds whole bytes, so the bits taken so far
// and `count` add up to whole bytes.
struct BitReader {
  uint64_t buf;
  uint32_t count;     // valid bits in buf, at most 63
  const uint8_t *in;  // next unread byte of the input buffer
  const uint8_t *end; // end of the bytes in the input buffer

  size_t Unread() const { return static_cast<size_t>(end - in); }
  uint32_t Peek(uint32_t n) const { return static_cast<uint32_t>(buf) & ((1u << n) - 1); }
  void Drop(uint32_t n) {
    buf >>= n;
    count -= n;
  }
  uint32_t Take(uint32_t n) {
    uint32_t v = Peek(n);
    Drop(n);
    return v;
  }
  // Tops the buffer up to 56 bits or more with one load; needs 8 unread bytes. The bits above
  // `count` then hold the start of the next unread byte, which a later refill ORs in again.
  void RefillWord() {
    buf |= Load64(in) << count;
    in += (63 - count) >> 3;
    count |= 56;
  }
};

// Where the decoder is in the stream.
enum BlockState : uint8_t {
  kBlockHeader,  // the next bits are a block header
  kStoredBlock,  // storedLeft bytes of a stored block are still to copy
  kHuffmanBlock, // the next bits are a symbol of litlenTable
  kStreamEnd,    // the final block has ended
};

// How a run of the decoder stopped.
struct Outcome {
  enum Kind : uint8_t {
    kDone,       // the final block has ended
    kOutputFull, // the output reached its limit: make room and run again
    kFailed,     // the stream is malformed or ran out
  } kind;
  int32_t error; // kFailed: kErrorBadZip or kErrorInflateRead; otherwise 0
};

// Everything one call needs; allocated per call and not cleared, the window included.
struct Inflater {
  BitReader bits;
  const TableEntry *litlenTable; // the current block's: the fixed ones or litlen and dist below
  const TableEntry *distTable;
  int fd;
  uint64_t dataOffset;
  uint64_t fetched;    // bytes read from the file so far
  uint64_t fetchLimit; // no refill once more than this was fetched
  bool endOfInput;
  uint32_t overrun; // zero bytes fed after the input ended
  BlockState state;
  bool finalBlock; // the current block's header said it is the last
  uint32_t storedLeft;
  TableEntry litlen[kLitlenTableSize];
  TableEntry dist[kDistTableSize];
  TableEntry precode[1u << kPrecodeBits];
  uint8_t saved[kSegment + kOutSlack]; // the caller's bytes ahead of the output
  uint8_t input[kInputKeep + kInputSize];
  uint8_t window[2 * kWindowSize + kOutSlack];
};

// ---- input ----------------------------------------------------------------------------------

// Reads the next 4 KB of the member's file behind the unread bytes. False at the end.
bool Fetch(Inflater &s) {
  BitReader &b = s.bits;
  if (s.endOfInput)
    return false;
  // The stream may run a little past its compressed size, into the next header; the
  // rule stops one buffer after compressedSize + 2.
  if (s.fetched > s.fetchLimit) {
    s.endOfInput = true;
    return false;
  }
  const size_t keep = b.Unread(); // callers fetch with fewer than kInputKeep bytes left
  memmove(s.input, b.in, keep);
  b.in = s.input;
  b.end = s.input + keep;
  int64_t got = zfsReadAt(s.fd, s.dataOffset + s.fetched, s.input + keep, kInputSize);
  if (got <= 0) {
    s.endOfInput = true;
    return false;
  }
  s.fetched += static_cast<uint64_t>(got);
  b.end += got;
  return true;
}

// Tops the bit buffer up to 56 bits or more: from the input buffer, fetching the next 4 KB
// when fewer than 8 bytes are left, and past the end of the input with zero bytes. False once
// so many zeros were fed that some were surely taken.
bool RefillCareful(Inflater &s) {
  BitReader &b = s.bits;
  if (b.Unread() < 8 && !s.endOfInput)
    Fetch(s);
  if (b.Unread() >= 8) {
    b.RefillWord();
    return true;
  }
  while (b.count < 56) {
    if (b.in < b.end) {
      b.buf |= uint64_t{*b.in++} << b.count;
    } else {
      if (s.overrun >= 8)
        return false;
      s.overrun++;
    }
    b.count += 8;
  }
  return true;
}

// Bits fed after the end of the input were used: the compressed data ran out.
inline bool PaddingConsumed(const Inflater &s) {
  return s.overrun * 8 > s.bits.count;
}

inline bool NeedBits(Inflater &s, uint32_t n) {
  return s.bits.count >= n || RefillCareful(s);
}

// ---- block headers --------------------------------------------------------------------------
//
// The steps of the state machine, here and below, return 0 when they stop without a fault
// (their header or block done, the output at its limit, or the input where the other Huffman
// loop takes over: Run then looks at the state again), or an error code.

int32_t ReadDynamicHeader(Inflater &s) {
  BitReader &b = s.bits;
  if (!NeedBits(s, 14))
    return kErrorInflateRead;
  const uint32_t litlenCount = b.Take(5) + 257;
  const uint32_t distCount = b.Take(5) + 1;
  const uint32_t precodeCount = b.Take(4) + 4;
  uint8_t precodeLengths[19] = {};
  for (uint32_t i = 0; i < precodeCount; ++i) {
    if (!NeedBits(s, 3))
      return kErrorInflateRead;
    precodeLengths[kPrecodeOrder[i]] = static_cast<uint8_t>(b.Take(3));
  }
  if (!BuildTable(s.precode, 1u << kPrecodeBits, kPrecodeBits, precodeLengths, 19, kSymbols.precode,
                  false)) {
    return kErrorBadZip;
  }
  // The code lengths of both codes, as one run: repeats may cross from one to the other.
  uint8_t lengths[288 + 32];
  const uint32_t total = litlenCount + distCount;
  uint32_t n = 0;
  while (n < total) {
    if (!NeedBits(s, 14)) // a code-length code of up to 7 bits and 7 extra bits
      return kErrorInflateRead;
    const TableEntry entry = s.precode[b.Peek(kPrecodeBits)];
    b.Drop(entry.InputBits());
    const uint32_t symbol = entry.Value();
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
      repeat = 3 + b.Take(2);
    } else if (symbol == 17) {
      repeat = 3 + b.Take(3);
    } else {
      repeat = 11 + b.Take(7);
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
  s.litlenTable = s.litlen;
  s.distTable = s.dist;
  return 0;
}

int32_t ReadBlockHeader(Inflater &s) {
  BitReader &b = s.bits;
  if (!NeedBits(s, 3))
    return kErrorInflateRead;
  s.finalBlock = b.Take(1) != 0;
  const uint32_t type = b.Take(2);
  if (type == 0) {
    // To the byte boundary: refills add whole bytes, so the bits left over from the last byte
    // taken are the count's lowest three. The bit buffer then holds whole bytes only, and
    // keeps doing so through the stored block.
    b.Drop(b.count & 7);
    if (!NeedBits(s, 32))
      return kErrorInflateRead;
    const uint32_t length = b.Take(16);
    if (b.Take(16) != (~length & 0xFFFF))
      return kErrorBadZip;
    s.storedLeft = length;
    s.state = kStoredBlock;
    return 0;
  }
  if (type == 1) {
    s.litlenTable = Fixed().litlen;
    s.distTable = Fixed().dist;
    s.state = kHuffmanBlock;
    return 0;
  }
  if (type == 2) {
    const int32_t code = ReadDynamicHeader(s);
    if (code == 0)
      s.state = kHuffmanBlock;
    return code;
  }
  return kErrorBadZip;
}

// After a block's last symbol or byte: the next block's header, or the end of the stream.
inline void EndBlock(Inflater &s) {
  s.state = s.finalBlock ? kStreamEnd : kBlockHeader;
}

// ---- stored blocks --------------------------------------------------------------------------

// Copies the stored block's bytes to out, up to limit. They come in order from two places:
// first the whole bytes in the bit buffer (its count is a multiple of 8 all through the
// block), then the input buffer from b.in on. The bit buffer is empty before the input
// buffer is read, and stays so. Either way the bit reader is left as the next header
// expects: a block that ends within the bit buffer's bytes leaves the rest there, one that
// reaches the input buffer leaves no bits and buf zero.
int32_t CopyStored(Inflater &s, uint8_t *&out, uint8_t *const limit) {
  BitReader &b = s.bits;
  while (s.storedLeft > 0) {
    if (out >= limit)
      return 0;
    if (b.count >= 8) {
      *out++ = static_cast<uint8_t>(b.Take(8));
      s.storedLeft--;
      continue;
    }
    // count is 0 here. buf's bits are copies of bytes from b.in on, which are copied from
    // the input buffer below: a refill would OR them in again over the wrong bytes.
    b.buf = 0;
    // Only an empty input buffer is fetched into, so nothing unread needs keeping, and a
    // fetch that succeeds brings at least one byte: every turn copies something.
    if (b.in == b.end && !Fetch(s))
      return kErrorInflateRead;
    size_t n = b.Unread();
    if (n > s.storedLeft)
      n = s.storedLeft;
    if (n > static_cast<size_t>(limit - out))
      n = static_cast<size_t>(limit - out);
    memcpy(out, b.in, n);
    out += n;
    b.in += n;
    s.storedLeft -= static_cast<uint32_t>(n);
  }
  EndBlock(s);
  return 0;
}

// ---- Huffman blocks -------------------------------------------------------------------------

// The entry of the next code: `entry` from the main table, or the one in the sub-table it
// points to, whose main-table bits are then taken.
inline TableEntry FollowSubtable(const TableEntry *table, TableEntry entry, BitReader &b) {
  if (entry.IsSubtable()) {
    b.Drop(entry.InputBits());
    entry = table[entry.SubtableStart() + b.Peek(entry.SubtableBits())];
  }
  return entry;
}

// Takes a length or distance entry's bits; returns its base plus the extra bits that follow
// its code.
inline uint32_t TakeValue(TableEntry entry, BitReader &b) {
  const uint32_t bits = b.Peek(entry.InputBits());
  b.Drop(entry.InputBits());
  return entry.Value() + (bits >> entry.CodeBits());
}

// Takes a literal entry's bits and writes its byte.
inline void TakeLiteral(TableEntry entry, BitReader &b, uint8_t *&out) {
  b.Drop(entry.InputBits());
  *out++ = entry.Literal();
}

// For a repeating pattern of period d under 16 bytes: the step between stores of 16 bytes of
// it, the largest multiple of d up to 16, so that every store starts at the same phase.
constexpr uint8_t kPatternStep[16] = {0, 16, 16, 15, 16, 15, 12, 14, 16, 9, 10, 11, 12, 13, 14, 15};
// For d under 8: the multiplier that repeats d bytes across a word, and the phase of the
// pattern's ninth byte (8 mod d).
constexpr uint64_t kPatternRepeat[8] = {0,
                                        0x0101010101010101u,
                                        0x0001000100010001u,
                                        0x0001000001000001u,
                                        0x0000000100000001u,
                                        0x0000010000000001u,
                                        0x0001000000000001u,
                                        0x0100000000000001u};
constexpr uint8_t kPatternPhase[8] = {0, 0, 0, 2, 0, 3, 2, 1};

// Copies `length` bytes from `distance` back to out and returns the match's end. Whole
// words are written, up to kCopyOvershoot bytes past the end; the source is read only
// where it was written before (or is history).
inline uint8_t *CopyMatch(uint8_t *out, uint32_t distance, uint32_t length) {
  uint8_t *const end = out + length;
  const uint8_t *src = out - distance;
  if (distance >= 16) {
    // Two 16-byte copies cover most matches without a branch on the length; the second
    // reads what the first wrote when the distance is under 32.
    uint8_t word[16];
    memcpy(word, src, 16);
    memcpy(out, word, 16);
    memcpy(word, src + 16, 16);
    memcpy(out + 16, word, 16);
    out += 32;
    src += 32;
    while (out < end) {
      memcpy(word, src, 16);
      memcpy(out, word, 16);
      out += 16;
      src += 16;
    }
    return end;
  }
  // A period under 16 bytes: build 16 bytes of the repeating pattern in two words and store
  // them over and over. Bytes of a load beyond the period are masked off, so the unwritten
  // output it may reach is never used.
  uint64_t low, high;
  if (distance < 8) {
    low = (Load64(src) & ((uint64_t{1} << (8 * distance)) - 1)) * kPatternRepeat[distance];
    const uint32_t phase = kPatternPhase[distance];
    high = (low >> (8 * phase)) | (low << (8 * (distance - phase)));
  } else {
    const uint32_t rest = distance - 8; // bytes of the period after the first word
    low = Load64(src);
    high = (Load64(src + 8) & ((uint64_t{1} << (8 * rest)) - 1)) | (low << (8 * rest));
  }
  const uint32_t step = kPatternStep[distance];
  do {
    Store64(out, low);
    Store64(out + 8, high);
    out += step;
  } while (out < end);
  return end;
}

// The fast loop: decodes a Huffman block while the input buffer holds kFastInput unread
// bytes and the output is below limit, and checks nothing else:
// - each turn begins with the next symbol's main-table entry already looked up, and a refill
//   that the input condition allows. After it the bit buffer holds 56 bits or more, and all
//   64 of its bits are input;
// - a turn then takes at most 48 bits (three literals, or a length and a distance with their
//   extra bits) and looks up the next entry in the 11 bits after them, within the 64;
// - a turn writes at most a match and the copy's overshoot past out, inside the slack.
// Returns 0 when it stops (the block may have ended) or an error code.
int32_t DecodeFast(Inflater &s, uint8_t *&outRef, uint8_t *const limit,
                   const uint8_t *const histBegin) {
  const TableEntry *const litlen = s.litlenTable;
  const TableEntry *const dist = s.distTable;
  BitReader b = s.bits; // a copy the compiler can keep in registers
  uint8_t *out = outRef;
  int32_t result = 0;
  const uint8_t *const inFastEnd = b.end - kFastInput;
  b.RefillWord();
  TableEntry entry = litlen[b.Peek(kLitlenBits)];
  while (b.in <= inFastEnd && out < limit) {
    // The refill comes before the entry is used, so it runs while the entry loads.
    b.RefillWord();
    if (entry.IsLiteral()) {
      TakeLiteral(entry, b, out);
      entry = litlen[b.Peek(kLitlenBits)];
      if (entry.IsLiteral()) {
        TakeLiteral(entry, b, out);
        entry = litlen[b.Peek(kLitlenBits)];
        if (entry.IsLiteral()) {
          TakeLiteral(entry, b, out);
          entry = litlen[b.Peek(kLitlenBits)];
        }
      }
      continue;
    }
    if (entry.IsExceptional()) {
      entry = FollowSubtable(litlen, entry, b);
      if (entry.IsLiteral()) {
        TakeLiteral(entry, b, out);
        entry = litlen[b.Peek(kLitlenBits)];
        continue;
      }
      if (entry.IsEndOfBlock()) {
        b.Drop(entry.InputBits());
        EndBlock(s);
        break;
      }
      if (entry.IsInvalid()) {
        result = kErrorBadZip;
        break;
      }
    }
    const uint32_t length = TakeValue(entry, b);
    entry = dist[b.Peek(kDistBits)];
    if (entry.IsExceptional()) { // a sub-table pointer or an invalid code
      entry = FollowSubtable(dist, entry, b);
      if (entry.IsInvalid()) {
        result = kErrorBadZip;
        break;
      }
    }
    const uint32_t distance = TakeValue(entry, b);
    // The next symbol's entry is looked up before the distance check and the copy, so that
    // its load overlaps both.
    entry = litlen[b.Peek(kLitlenBits)];
    // A distance before the first byte of output is invalid; nothing is read from there.
    if (distance > static_cast<size_t>(out - histBegin)) {
      result = kErrorBadZip;
      break;
    }
    out = CopyMatch(out, distance, length);
  }
  s.bits = b;
  outRef = out;
  return result;
}

// The careful loop: decodes one symbol at a time, with a refill before each that may fetch
// the next 4 KB or feed zero bits past the end of the input. Runs until the block ends, the
// output reaches limit or the input buffer has room for the fast loop again; returns 0 then,
// or an error code.
int32_t DecodeCareful(Inflater &s, uint8_t *&out, uint8_t *const limit,
                      const uint8_t *const histBegin) {
  BitReader &b = s.bits;
  while (out < limit && b.Unread() < kFastInput) {
    // 48 bits hold the longest symbol: a length and a distance with their extra bits.
    if (b.count < 48 && !RefillCareful(s))
      return kErrorInflateRead;
    TableEntry entry = FollowSubtable(s.litlenTable, s.litlenTable[b.Peek(kLitlenBits)], b);
    if (entry.IsLiteral()) {
      TakeLiteral(entry, b, out);
    } else if (entry.IsEndOfBlock()) {
      b.Drop(entry.InputBits());
      EndBlock(s);
      return 0;
    } else if (entry.IsInvalid()) {
      return kErrorBadZip;
    } else {
      const uint32_t length = TakeValue(entry, b);
      entry = FollowSubtable(s.distTable, s.distTable[b.Peek(kDistBits)], b);
      if (entry.IsInvalid())
        return kErrorBadZip;
      const uint32_t distance = TakeValue(entry, b);
      if (distance > static_cast<size_t>(out - histBegin))
        return kErrorBadZip;
      out = CopyMatch(out, distance, length);
    }
    // Stop at once when the symbol took bits from after the end of the input.
    if (PaddingConsumed(s))
      return kErrorInflateRead;
  }
  return 0;
}

// Runs the state machine into out until the final block has ended, out reaches limit (out
// may then lie up to kMaxMatch bytes past it) or an error. Every byte from histBegin up to
// out is history that a distance may reach; out + kOutSlack past limit is writable.
Outcome Run(Inflater &s, uint8_t *&out, uint8_t *const limit, const uint8_t *const histBegin) {
  for (;;) {
    if (s.state == kStreamEnd)
      return {Outcome::kDone, 0};
    // The limit comes before the next block header: a range that is complete there needs
    // nothing after it.
    if (out >= limit)
      return {Outcome::kOutputFull, 0};
    int32_t code;
    if (s.state == kBlockHeader)
      code = ReadBlockHeader(s);
    else if (s.state == kStoredBlock)
      code = CopyStored(s, out, limit);
    else if (s.bits.Unread() >= kFastInput)
      code = DecodeFast(s, out, limit, histBegin);
    else
      code = DecodeCareful(s, out, limit, histBegin);
    // Whatever stopped the decoder, bits taken from after the end of the input mean the
    // compressed data ran out.
    if (PaddingConsumed(s))
      return {Outcome::kFailed, kErrorInflateRead};
    if (code != 0)
      return {Outcome::kFailed, code};
  }
}

// Decodes the member from its start straight into the caller's buffer, which is then the
// output and the history, up to kOutSlack bytes before count so that every write stays in
// the buffer. The word copies write past the output's end; when the stream ends early, the
// bytes there must be the caller's own again. So it decodes in segments of up to kSegment bytes,
// and `saved` keeps the caller's bytes from the output's end to the furthest a segment can
// write. Returns kOutputFull with `produced` set when the rest is for the window, else how
// decoding ended.
Outcome DecodeIntoCaller(Inflater &s, uint8_t *dest, uint32_t count, uint64_t &produced) {
  uint8_t *out = dest;
  uint8_t *const directEnd = dest + count - kOutSlack;
  // Between segments: dest[0, out) is output; saved[] holds the caller's bytes of
  // dest[savedFrom, savedTo), with savedFrom <= out < savedTo once a segment has run; nothing
  // at or past savedTo has been written.
  size_t savedFrom = 0, savedTo = 0;
  Outcome outcome;
  for (;;) {
    // A segment may end up to a match past its limit, so out may lie past directEnd.
    const size_t left = out < directEnd ? static_cast<size_t>(directEnd - out) : 0;
    uint8_t *limit = left > kSegment ? out + kSegment : directEnd;
    // The segment writes only dest[from, to): a symbol that starts before limit ends, with
    // its copy's overshoot, within kOutSlack past it. The limit only grows, so to >= savedTo.
    size_t from = static_cast<size_t>(out - dest);
    size_t to = static_cast<size_t>(limit - dest) + kOutSlack;
    // dest[from, savedTo) may hold an earlier segment's overshoot: the caller's bytes there
    // are the saved ones. Those past savedTo are still in dest.
    size_t kept = savedTo > from ? savedTo - from : 0;
    memmove(s.saved, s.saved + (from - savedFrom), kept);
    memcpy(s.saved + kept, dest + from + kept, to - from - kept);
    savedFrom = from;
    savedTo = to;
    outcome = Run(s, out, limit, dest);
    if (outcome.kind != Outcome::kOutputFull || limit == directEnd)
      break;
  }
  // Whatever stopped it, the bytes past the output are the caller's again.
  size_t at = static_cast<size_t>(out - dest);
  if (at < savedTo)
    memcpy(out, s.saved + (at - savedFrom), savedTo - at);
  produced = at;
  return outcome;
}

// Copies the part of the window chunk at output position chunkStart that the range wants.
void Deliver(const uint8_t *chunk, uint64_t chunkStart, uint64_t length, uint64_t skip,
             uint64_t rangeEnd, uint8_t *dest) {
  uint64_t from = chunkStart > skip ? chunkStart : skip;
  uint64_t to = chunkStart + length < rangeEnd ? chunkStart + length : rangeEnd;
  if (from < to)
    memcpy(dest + (from - skip), chunk + (from - chunkStart), to - from);
}

// Decodes on from output position `produced` (0, or where DecodeIntoCaller stopped) through
// the window: [0, 32K) holds the previous window as history, [32K, 64K) the one being
// filled, which is flushed into the range when full.
int32_t DecodeThroughWindow(Inflater &s, uint64_t produced, uint32_t skip, uint32_t count,
                            uint8_t *dest) {
  const uint64_t rangeEnd = uint64_t{skip} + count;
  uint8_t *const fillStart = s.window + kWindowSize;
  uint8_t *const fillEnd = s.window + 2 * kWindowSize;
  uint64_t chunkStart = produced - produced % kWindowSize;
  uint8_t *out = fillStart + (produced - chunkStart);
  uint64_t history = kWindowSize + (produced - chunkStart);
  if (history > produced)
    history = produced;
  if (history > 0) // from the caller's buffer, where the output went so far
    memcpy(out - history, dest + (produced - history), history);
  const uint8_t *histBegin = out - history;
  for (;;) {
    const Outcome outcome = Run(s, out, fillEnd, histBegin);
    if (outcome.kind == Outcome::kFailed)
      return outcome.error;
    while (out >= fillEnd) {
      Deliver(fillStart, chunkStart, kWindowSize, skip, rangeEnd, dest);
      // A range that ends inside this window is complete; one that ends exactly at its end
      // decodes on to the next flush.
      if (rangeEnd < chunkStart + kWindowSize)
        return 0;
      memmove(s.window, fillStart, static_cast<size_t>(out - fillStart));
      out -= kWindowSize;
      histBegin = static_cast<size_t>(histBegin - s.window) > kWindowSize ? histBegin - kWindowSize
                                                                          : s.window;
      chunkStart += kWindowSize;
    }
    if (outcome.kind == Outcome::kDone) {
      Deliver(fillStart, chunkStart, static_cast<uint64_t>(out - fillStart), skip, rangeEnd, dest);
      return 0;
    }
  }
}

} // namespace

int32_t InflateRange(int fd, uint32_t dataOffset, uint32_t compressedSize, uint32_t skip,
                     uint32_t count, uint8_t *dest) {
  std::unique_ptr<Inflater> state(new (std::nothrow) Inflater);
  if (!state)
    return kErrorNoMemory;
  Inflater &s = *state;
  s.bits.buf = 0;
  s.bits.count = 0;
  s.bits.in = s.bits.end = s.input;
  s.litlenTable = s.litlen;
  s.distTable = s.dist;
  s.fd = fd;
  s.dataOffset = dataOffset;
  s.fetched = 0;
  s.fetchLimit = uint64_t{compressedSize} + 2;
  s.endOfInput = false;
  s.overrun = 0;
  s.state = kBlockHeader;
  s.finalBlock = false;
  s.storedLeft = 0;

  uint64_t produced = 0;
  if (skip == 0 && count >= kDirectMinimum) {
    const Outcome outcome = DecodeIntoCaller(s, dest, count, produced);
    if (outcome.kind != Outcome::kOutputFull)
      return outcome.error;
  }
  return DecodeThroughWindow(s, produced, skip, count, dest);
}
