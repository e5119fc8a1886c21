// InflateRange on a fuzzed stream. The first 4 bytes choose the range; the rest is the
// stream. Where zlib decodes the whole stream, ours must decode it too, to the same bytes,
// unless the stream breaks one of the rules below that our decoder keeps on purpose and
// zlib does not:
// - every literal/length code must be complete: zlib also takes a code of a single 1-bit
//   length (a block holding only its end).
// Other streams ours refuses are refused by zlib as well, so they never reach the check: a
// distance before the first byte of output, a distance code that is incomplete (ours takes
// any, zlib only a single 1-bit code), more than 286 literal/length or 30 distance codes.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <zlib.h>

#include "archive/zfs.h"
#include "fuzz/archive/fuzz_file.h"

namespace {

// Reads a raw stream bit by bit, first bit lowest.
struct Bits {
  const uint8_t *data;
  size_t size;
  size_t at; // in bits
  bool Have(size_t n) const { return at + n <= size * 8; }
  uint32_t Take(unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i, ++at)
      v |= ((data[at >> 3] >> (at & 7)) & 1u) << i;
    return v;
  }
  // A symbol of the canonical code with these lengths, read bit by bit; -1 if none fits.
  int Decode(const uint8_t *lengths, int count) {
    uint32_t code = 0;
    for (int len = 1; len <= 15; ++len) {
      if (!Have(1))
        return -1;
      code = (code << 1) | Take(1);
      // Canonical codes of this length start after all shorter ones.
      uint32_t first = 0;
      for (int l = 1; l <= len; ++l) {
        if (l > 1)
          first <<= 1;
        for (int s = 0; s < count; ++s)
          first += l < len && lengths[s] == l;
      }
      uint32_t index = code - first;
      for (int s = 0; s < count; ++s) {
        if (lengths[s] == len && index-- == 0)
          return s;
      }
    }
    return -1;
  }
};

// Whether the dynamic block header at `bit` has an incomplete literal/length code. Only
// called on headers zlib accepted, so the rest of it is sound.
bool IncompleteLiteralCode(const uint8_t *data, size_t size, size_t bit) {
  Bits b{data, size, bit};
  if (!b.Have(17))
    return false;
  b.Take(1);
  if (b.Take(2) != 2)
    return false;
  const int litlenCount = static_cast<int>(b.Take(5)) + 257;
  const int distCount = static_cast<int>(b.Take(5)) + 1;
  const int precodeCount = static_cast<int>(b.Take(4)) + 4;
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  uint8_t precode[19] = {};
  for (int i = 0; i < precodeCount && b.Have(3); ++i)
    precode[order[i]] = static_cast<uint8_t>(b.Take(3));
  uint8_t lengths[320] = {};
  int n = 0;
  while (n < litlenCount + distCount) {
    int symbol = b.Decode(precode, 19);
    if (symbol < 0)
      return false;
    if (symbol < 16) {
      lengths[n++] = static_cast<uint8_t>(symbol);
      continue;
    }
    int repeat = symbol == 16   ? 3 + static_cast<int>(b.Take(2))
                 : symbol == 17 ? 3 + static_cast<int>(b.Take(3))
                                : 11 + static_cast<int>(b.Take(7));
    uint8_t value = symbol == 16 && n > 0 ? lengths[n - 1] : 0;
    while (repeat-- > 0 && n < 320)
      lengths[n++] = value;
  }
  uint32_t used = 0; // in units of 2^-15 of the code space
  for (int s = 0; s < litlenCount; ++s) {
    if (lengths[s] != 0)
      used += 1u << (15 - lengths[s]);
  }
  return used < (1u << 15);
}

// Whether zlib's decode of the stream met a block that our decoder refuses on purpose. Walks
// the blocks with zlib, which can stop at the end of each one.
bool RefusedOnPurpose(const uint8_t *data, size_t size) {
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef *>(data);
  z.avail_in = static_cast<uInt>(size);
  std::vector<uint8_t> sink(1u << 16);
  size_t header = 0; // bit position of the next block header
  bool refused = false;
  for (;;) {
    if (IncompleteLiteralCode(data, size, header)) {
      refused = true;
      break;
    }
    int status;
    do { // to the end of this block; bit 7 of data_type tells that zlib stopped there
      z.next_out = sink.data();
      z.avail_out = static_cast<uInt>(sink.size());
      status = inflate(&z, Z_BLOCK);
    } while (status == Z_OK && (z.data_type & 128) == 0);
    if (status != Z_OK) // the end of the stream
      break;
    // The low bits of data_type count the unused bits of the last byte zlib took.
    header = (size - z.avail_in) * 8 - (z.data_type & 63);
  }
  inflateEnd(&z);
  return refused;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4)
    return 0;
  static FuzzFile file;
  // Ranges up to about 200 KB each: far enough to cross several window flushes, small
  // enough to keep the runs fast.
  const uint32_t skip = (uint32_t{data[0]} << 8 | data[1]) * 3u;
  const uint32_t count = (uint32_t{data[2]} << 8 | data[3]) * 3u;
  data += 4;
  size -= 4;
  file.Set(data, size, 3);

  // zlib on the whole stream, as the oracle.
  static std::vector<uint8_t> oracle(1u << 19);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef *>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = oracle.data();
  z.avail_out = static_cast<uInt>(oracle.size());
  const bool zlibDone = inflate(&z, Z_FINISH) == Z_STREAM_END;
  const size_t expectedSize = z.total_out;
  const uint8_t *expected = oracle.data();
  inflateEnd(&z);

  // The range exactly as big as asked, so a write past it is caught.
  std::unique_ptr<uint8_t[]> out(new uint8_t[count]);
  memset(out.get(), 0xA5, count);
  int32_t code = InflateRange(file.fd, 3, static_cast<uint32_t>(size), skip, count, out.get());
  if (code != 0 && code != kErrorInflateRead && code != kErrorBadZip)
    abort();
  if (zlibDone && code != 0 && !RefusedOnPurpose(data, size))
    abort();
  if (zlibDone && code == 0) {
    size_t have = expectedSize > skip ? expectedSize - skip : 0;
    size_t n = have < count ? have : count;
    if (n > 0 && memcmp(out.get(), expected + skip, n) != 0)
      abort();
    // Past the end of the stream the caller's bytes stay as they were.
    for (size_t i = n; i < count; ++i) {
      if (out[i] != 0xA5)
        abort();
    }
  }

  // The whole stream as the member reader would ask for it.
  if (zlibDone && expectedSize > 0) {
    std::unique_ptr<uint8_t[]> whole(new uint8_t[expectedSize]);
    code = InflateRange(file.fd, 3, static_cast<uint32_t>(size), 0,
                        static_cast<uint32_t>(expectedSize), whole.get());
    if (code != 0 && !RefusedOnPurpose(data, size))
      abort();
    if (code == 0 && memcmp(whole.get(), expected, expectedSize) != 0)
      abort();
  }
  return 0;
}
