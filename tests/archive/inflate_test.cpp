// InflateRange on streams made by zlib and by hand: ranges, window flushes, every error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>
#include <utility>

#include "archive/zfs.h"
#include "tests/archive/zip_builder.h"

using vxtest::Bytes;
using vxtest::ToBytes;

namespace {

// A raw stream in a file of its own, preceded by a few bytes so offsets matter (where the
// 4 KB reads split the stream moves with them).
struct StreamFile {
  vxtest::TempDir dir;
  int fd = -1;
  uint32_t offset;
  uint32_t size = 0;
  explicit StreamFile(const Bytes &stream, const Bytes &after = {}, uint32_t at = 7) : offset(at) {
    Bytes all(offset + stream.size() + after.size(), 0xCC);
    std::copy(stream.begin(), stream.end(), all.begin() + offset);
    std::copy(after.begin(), after.end(), all.begin() + offset + stream.size());
    fd = open(dir.Write("s.bin", all).c_str(), O_RDONLY);
    size = static_cast<uint32_t>(stream.size());
  }
  ~StreamFile() { close(fd); }
  // Decodes [skip, skip + count) into a buffer guarded on both sides.
  int32_t Range(uint32_t skip, uint32_t count, Bytes *out) const {
    Bytes buffer(count + 16, 0xEE);
    int32_t code = InflateRange(fd, offset, size, skip, count, buffer.data() + 8);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(buffer[i], 0xEE);
      EXPECT_EQ(buffer[count + 8 + i], 0xEE);
    }
    out->assign(buffer.begin() + 8, buffer.begin() + 8 + count);
    return code;
  }
};

Bytes Slice(const Bytes &b, size_t from, size_t count) {
  return Bytes(b.begin() + from, b.begin() + from + count);
}

TEST(InflateRange, MatchesZlibWholeAndInRanges) {
  struct Case {
    size_t size;
    int kind, level, strategy;
  };
  const Case cases[] = {{1, 0, 6, Z_DEFAULT_STRATEGY},
                        {300, 0, 9, Z_DEFAULT_STRATEGY},
                        {4095, 1, 1, Z_DEFAULT_STRATEGY},
                        {4096, 3, 6, Z_RLE},
                        {32768, 0, 6, Z_DEFAULT_STRATEGY},
                        {65536 + 100, 1, 9, Z_FILTERED},
                        {200000, 3, 6, Z_RLE},
                        {150000, 1, 6, Z_HUFFMAN_ONLY},
                        {100000, 2, 6, Z_DEFAULT_STRATEGY},
                        {90000, 0, 6, Z_FIXED},
                        {100000, 2, 0, Z_DEFAULT_STRATEGY}};
  std::mt19937 rng(3);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " kind " << c.kind << " level " << c.level);
    Bytes plain = vxtest::MakeData(c.size, c.kind, static_cast<uint32_t>(c.size));
    StreamFile s(vxtest::RawDeflate(plain, c.level, c.strategy));
    Bytes out;
    ASSERT_EQ(s.Range(0, static_cast<uint32_t>(c.size), &out), 0);
    EXPECT_EQ(out, plain);
    for (int k = 0; k < 12; ++k) {
      uint32_t skip = static_cast<uint32_t>(rng() % c.size);
      uint32_t count = static_cast<uint32_t>(rng() % (c.size - skip + 1));
      ASSERT_EQ(s.Range(skip, count, &out), 0) << skip << "+" << count;
      EXPECT_EQ(out, Slice(plain, skip, count)) << skip << "+" << count;
    }
  }
}

// Data with runs of every short period, so matches come at every small distance.
Bytes PeriodicData(size_t size, std::mt19937 &rng) {
  Bytes d(size);
  size_t period = 1;
  for (size_t i = 0; i < size; ++i) {
    if (rng() % 512 == 0)
      period = 1 + rng() % 40;
    d[i] = i >= period && rng() % 64 != 0 ? d[i - period] : static_cast<uint8_t>(rng());
  }
  return d;
}

// A stream that zlib makes in random pieces: between them it flushes (sync, full, partial
// or to a block boundary) and may switch level and strategy, so stored, fixed and dynamic
// blocks mix and end anywhere.
Bytes DeflateInPieces(const Bytes &plain, std::mt19937 &rng) {
  static const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  static const int flushes[] = {Z_NO_FLUSH, Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH, Z_BLOCK};
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, static_cast<int>(rng() % 10), Z_DEFLATED, -15,
                         1 + static_cast<int>(rng() % 9), strategies[rng() % 5]),
            Z_OK);
  Bytes out(deflateBound(&z, plain.size()) * 2 + 65536);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  size_t at = 0;
  const size_t piece = plain.size() / (1 + rng() % 12) + 1;
  do {
    const size_t n = std::min(plain.size() - at, 1 + piece / 2 + rng() % piece);
    z.next_in = const_cast<Bytef *>(plain.data() + at);
    z.avail_in = static_cast<uInt>(n);
    at += n;
    const bool last = at == plain.size();
    EXPECT_NE(deflate(&z, last ? Z_FINISH : flushes[rng() % 5]), Z_STREAM_ERROR);
    if (!last && rng() % 3 == 0)
      deflateParams(&z, static_cast<int>(rng() % 10), strategies[rng() % 5]);
  } while (at < plain.size());
  if (plain.empty()) {
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Random data, random ways of making the stream, the stream at a random offset in its file
// (so the 4 KB reads split it anywhere), read whole and in ranges: always zlib's bytes.
TEST(InflateRange, AgreesWithZlibOnRandomStreams) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 48; ++round) {
    const size_t size = round % 4 == 0   ? rng() % 300
                        : round % 4 == 1 ? 1000 + rng() % 8000
                                         : rng() % 150000;
    const int kind = static_cast<int>(rng() % 5);
    Bytes plain = kind < 4 ? vxtest::MakeData(size, kind, rng()) : PeriodicData(size, rng);
    Bytes stream = DeflateInPieces(plain, rng);
    ASSERT_EQ(vxtest::ZlibInflateRaw(stream, size), plain);
    StreamFile s(stream, {}, static_cast<uint32_t>(rng() % 5000));
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << size << " bytes, kind " << kind
                                    << ", at " << s.offset);
    const uint32_t total = static_cast<uint32_t>(size);
    std::vector<std::pair<uint32_t, uint32_t>> ranges = {{0, total}};
    for (int k = 0; k < 3 && total > 0; ++k) {
      uint32_t skip = static_cast<uint32_t>(rng() % total);
      ranges.push_back({skip, static_cast<uint32_t>(rng() % (total - skip + 1))});
    }
    for (uint32_t edge = 32768; edge < total; edge += 32768) // ranges that end at a flush
      ranges.push_back({edge - 100, 100});
    for (auto [skip, count] : ranges) {
      Bytes out;
      ASSERT_EQ(s.Range(skip, count, &out), 0) << skip << "+" << count;
      EXPECT_EQ(out, Slice(plain, skip, count)) << skip << "+" << count;
    }
  }
}

TEST(InflateRange, RangesAcrossWindowFlushes) {
  Bytes plain = vxtest::MakeData(100000, 1, 77);
  StreamFile s(vxtest::RawDeflate(plain));
  struct Case {
    uint32_t skip, count;
  };
  const Case cases[] = {{40000, 10}, {32700, 68}, {32768, 1}, {0, 32768}, {0, 65536}, {65535, 2},
                        {99999, 1},  {0, 0},      {50000, 0}, {0, 4096},  {0, 4097},  {1, 99999}};
  for (const Case &c : cases) {
    Bytes out;
    ASSERT_EQ(s.Range(c.skip, c.count, &out), 0) << c.skip << "+" << c.count;
    EXPECT_EQ(out, Slice(plain, c.skip, c.count)) << c.skip << "+" << c.count;
  }
}

TEST(InflateRange, StreamShorterThanTheRangeLeavesTheRest) {
  // Short and long streams, ending early in the caller's buffer at many points: the word
  // copies must leave nothing behind the last byte.
  for (size_t size : {size_t{5000}, size_t{16400}, size_t{100000}}) {
    for (int kind : {0, 1, 3}) {
      Bytes plain = vxtest::MakeData(size, kind, static_cast<uint32_t>(size + kind));
      StreamFile s(vxtest::RawDeflate(plain));
      const uint32_t want = static_cast<uint32_t>(size) + 1000;
      for (uint32_t skip : {0u, 100u, static_cast<uint32_t>(size) - 10, want}) {
        SCOPED_TRACE(testing::Message() << size << " kind " << kind << " skip " << skip);
        Bytes out;
        ASSERT_EQ(s.Range(skip, want - skip, &out), 0);
        size_t delivered = skip < size ? size - skip : 0;
        EXPECT_EQ(Slice(out, 0, delivered), Slice(plain, skip, delivered));
        EXPECT_EQ(static_cast<size_t>(std::count(out.begin() + delivered, out.end(), 0xEE)),
                  out.size() - delivered);
      }
    }
  }
}

// Whole reads of long runs (so matches end up to 258 bytes past where a piece of the
// caller's buffer ends) at every size around the end of the second piece: nothing is
// written outside the buffer.
TEST(InflateRange, WholeReadsAroundThePiecesOfTheCallersBuffer) {
  const Bytes runs = vxtest::MakeData(33500, 3, 4);
  for (size_t size = 32768; size < 33500; size += 3) {
    Bytes plain(runs.begin(), runs.begin() + size);
    StreamFile s(vxtest::RawDeflate(plain));
    Bytes out;
    ASSERT_EQ(s.Range(0, static_cast<uint32_t>(size), &out), 0) << size;
    EXPECT_EQ(out, plain) << size;
  }
}

// Sizes and offsets near 2^32 from a broken directory: no wrap-around, no endless work.
TEST(InflateRange, SizesNear4GB) {
  Bytes plain = vxtest::MakeData(5000, 0);
  StreamFile s(vxtest::RawDeflate(plain));
  Bytes out(64, 0xEE);
  EXPECT_EQ(InflateRange(s.fd, s.offset, 0xFFFFFFFFu, 0, 64, out.data()), 0);
  EXPECT_EQ(out, Slice(plain, 0, 64));
  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_EQ(InflateRange(s.fd, s.offset, s.size, 0xFFFFFFC0u, 64, out.data()), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), 64); // the stream ends long before
  EXPECT_EQ(InflateRange(s.fd, 0xFFFFFFF0u, s.size, 0, 64, out.data()), kErrorInflateRead);
}

// 40,000 good bytes, then a block of the reserved type. The decoder stops at the first
// window flush that the range ends inside, so ranges that end early never see the fault.
TEST(InflateRange, DecodingStopsAtTheFlushThatCompletesTheRange) {
  Bytes plain = vxtest::MakeData(40000, 0, 5);
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes stream(60000);
  z.next_in = plain.data();
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = stream.data();
  z.avail_out = static_cast<uInt>(stream.size());
  ASSERT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK); // ends byte-aligned, not final
  stream.resize(z.total_out);
  deflateEnd(&z);
  stream.push_back(0x07); // BFINAL 1, BTYPE 3
  StreamFile s(stream);
  struct Case {
    uint32_t skip, count;
    int32_t code;
  };
  const Case cases[] = {
      {0, 100, 0},  // ends inside the first window
      {0, 5000, 0}, // the same from the caller's buffer
      {32000, 700, 0},
      {32000, 768, kErrorBadZip}, // ends exactly at 32768: decoding goes on into the fault
      {0, 32768, kErrorBadZip},
      {0, 40000, kErrorBadZip},
      {39000, 1000, kErrorBadZip},
  };
  for (const Case &c : cases) {
    Bytes out;
    EXPECT_EQ(s.Range(c.skip, c.count, &out), c.code) << c.skip << "+" << c.count;
    if (c.code == 0) {
      EXPECT_EQ(out, Slice(plain, c.skip, c.count));
    }
  }
}

// The refill reads whole 4 KB buffers while no more than compressedSize + 2 bytes were
// fetched, so a stated size that is a little short still decodes.
TEST(InflateRange, RefillRuleAroundTheCompressedSize) {
  Bytes plain = vxtest::MakeData(3000, 0);
  Bytes stream = vxtest::RawDeflate(plain);
  ASSERT_LT(stream.size(), 4096u);
  StreamFile s(stream);
  Bytes out(3000);
  EXPECT_EQ(InflateRange(s.fd, s.offset, 0, 0, 3000, out.data()), 0);
  EXPECT_EQ(out, plain);

  Bytes big = vxtest::MakeData(300000, 2);
  Bytes bigStream = vxtest::RawDeflate(big);
  StreamFile t(bigStream);
  Bytes bigOut(big.size());
  EXPECT_EQ(InflateRange(t.fd, t.offset, 4096, 0, 300000, bigOut.data()), kErrorInflateRead);
  EXPECT_EQ(InflateRange(-1, 0, 100, 0, 10, bigOut.data()), kErrorInflateRead);
}

// Streams written bit by bit: fixed and dynamic Huffman headers that go wrong.
struct BitWriter {
  Bytes out;
  uint32_t acc = 0, used = 0;
  BitWriter &Bits(uint32_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      acc |= ((value >> i) & 1u) << used;
      if (++used == 8) {
        out.push_back(static_cast<uint8_t>(acc));
        acc = used = 0;
      }
    }
    return *this;
  }
  // Huffman codes go most significant bit first.
  BitWriter &Code(uint32_t code, uint32_t length) {
    for (uint32_t i = length; i-- > 0;)
      Bits((code >> i) & 1u, 1);
    return *this;
  }
  BitWriter &FixedLiteral(uint32_t symbol) {
    if (symbol < 144)
      return Code(0x30 + symbol, 8);
    if (symbol < 256)
      return Code(0x190 + symbol - 144, 9);
    if (symbol < 280)
      return Code(symbol - 256, 7);
    return Code(0xC0 + symbol - 280, 8);
  }
  // A match in a fixed block: its length and distance codes with their extra bits.
  BitWriter &FixedMatch(uint32_t length, uint32_t distance) {
    static const uint16_t lengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                            15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                            67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const uint16_t distBase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    uint32_t l = 28;
    while (lengthBase[l] > length)
      --l;
    uint32_t d = 29;
    while (distBase[d] > distance)
      --d;
    const uint32_t lengthExtra = l < 8 || l == 28 ? 0 : (l - 4) / 4;
    const uint32_t distExtra = d < 4 ? 0 : (d - 2) / 2;
    FixedLiteral(257 + l).Bits(length - lengthBase[l], lengthExtra);
    return Code(d, 5).Bits(distance - distBase[d], distExtra);
  }
  Bytes Done() {
    Bytes b = out;
    if (used > 0)
      b.push_back(static_cast<uint8_t>(acc));
    return b;
  }
};

// A dynamic block header whose code-length code gives `precode` (symbol, length) pairs.
BitWriter DynamicHeader(uint32_t hlit, uint32_t hdist,
                        std::initializer_list<std::pair<int, int>> precode) {
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int lengths[19] = {};
  for (auto [symbol, length] : precode)
    lengths[symbol] = length;
  BitWriter w;
  w.Bits(1, 1).Bits(2, 2).Bits(hlit, 5).Bits(hdist, 5).Bits(15, 4);
  for (int i = 0; i < 19; ++i)
    w.Bits(static_cast<uint32_t>(lengths[order[i]]), 3);
  return w;
}

TEST(InflateRange, MalformedStreams) {
  struct Case {
    const char *what;
    Bytes stream;
    int32_t code;
    Bytes output;
  };
  const Case cases[] = {
      {"stored block", {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'}, 0, ToBytes("abc")},
      {"empty stored block", {0x01, 0x00, 0x00, 0xFF, 0xFF}, 0, {}},
      {"reserved block type", {0x07}, kErrorBadZip, {}},
      {"stored length without its complement", {0x01, 0x05, 0x00, 0x00, 0x00}, kErrorBadZip, {}},
      {"stored block cut short", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a'}, kErrorInflateRead, {}},
      {"no data at all", {}, kErrorInflateRead, {}},
      {"fixed block",
       BitWriter()
           .Bits(1, 1)
           .Bits(1, 2)
           .FixedLiteral('a')
           .FixedLiteral(257)
           .Code(0, 5)
           .FixedLiteral(256)
           .Done(),
       0, ToBytes("aaaa")},
      {"distance before the first byte",
       BitWriter()
           .Bits(1, 1)
           .Bits(1, 2)
           .FixedLiteral('a')
           .FixedLiteral(257)
           .Code(1, 5)
           .FixedLiteral(256)
           .Done(),
       kErrorBadZip,
       {}},
      {"match as the very first symbol",
       BitWriter().Bits(1, 1).Bits(1, 2).FixedLiteral(257).Code(0, 5).FixedLiteral(256).Done(),
       kErrorBadZip,
       {}},
      {"length symbol 286",
       BitWriter().Bits(1, 1).Bits(1, 2).FixedLiteral(286).Done(),
       kErrorBadZip,
       {}},
      {"distance symbol 30",
       BitWriter()
           .Bits(1, 1)
           .Bits(1, 2)
           .FixedLiteral('a')
           .FixedLiteral(257)
           .Code(30, 5)
           .FixedLiteral(256)
           .Done(),
       kErrorBadZip,
       {}},
      {"fixed block without its end",
       BitWriter().Bits(1, 1).Bits(1, 2).FixedLiteral('a').Done(),
       kErrorInflateRead,
       {}},
      {"non-final block and nothing after it",
       {0x00, 0x00, 0x00, 0xFF, 0xFF},
       kErrorInflateRead,
       {}},
      {"incomplete code-length code", DynamicHeader(0, 0, {{0, 1}}).Done(), kErrorBadZip, {}},
      {"oversubscribed code-length code",
       DynamicHeader(0, 0, {{0, 1}, {1, 1}, {2, 1}}).Done(),
       kErrorBadZip,
       {}},
      {"repeat with nothing to repeat",
       DynamicHeader(0, 0, {{0, 1}, {16, 1}}).Code(1, 1).Bits(0, 2).Done(),
       kErrorBadZip,
       {}},
      {"zeros past the declared lengths",
       DynamicHeader(0, 0, {{0, 1}, {18, 1}})
           .Code(1, 1)
           .Bits(127, 7)
           .Code(1, 1)
           .Bits(127, 7)
           .Done(),
       kErrorBadZip,
       {}},
      {"oversubscribed literal/length code",
       [] {
         BitWriter w = DynamicHeader(0, 0, {{1, 1}, {18, 1}});
         for (int i = 0; i < 258; ++i)
           w.Code(0, 1);
         return w.Done();
       }(),
       kErrorBadZip,
       {}},
      {"incomplete distance code of one 15-bit code",
       // code lengths: 'a' 1, end 2, length 3 (257) 2, distance 0 15; distance 0 then
       // lives in a sub-table of an otherwise empty distance table
       DynamicHeader(1, 0, {{0, 2}, {1, 2}, {18, 2}, {2, 3}, {15, 3}})
           .Code(2, 2)
           .Bits(86, 7) // 97 zeros
           .Code(1, 2)  // 'a': 1
           .Code(2, 2)
           .Bits(127, 7) // 138 zeros
           .Code(2, 2)
           .Bits(9, 7) // 20 zeros
           .Code(6, 3)
           .Code(6, 3) // 256, 257: 2
           .Code(7, 3) // distance 0: 15
           .Code(0, 1)
           .Code(3, 2)
           .Code(0, 15)
           .Code(2, 2) // 'a', 3 at 1, end
           .Done(),
       0, ToBytes("aaaa")},
      {"incomplete literal/length code",
       // lengths: 256 zeros, symbol 256 of length 1, one distance length 0
       DynamicHeader(0, 0, {{18, 1}, {0, 2}, {1, 2}})
           .Code(0, 1)
           .Bits(127, 7)
           .Code(0, 1)
           .Bits(107, 7)
           .Code(3, 2)
           .Code(2, 2)
           .Done(),
       kErrorBadZip,
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    StreamFile s(c.stream);
    Bytes out;
    uint32_t count = static_cast<uint32_t>(c.output.size());
    EXPECT_EQ(s.Range(0, count, &out), c.code);
    if (c.code == 0) {
      EXPECT_EQ(out, c.output);
    }
  }
}

// A fixed block of `distance` literals, then a match of every length from 3 to 258 at that
// distance: short periods, overlapping copies and long ones, across a window flush.
TEST(InflateRange, MatchesOfEveryLengthAtManyDistances) {
  std::vector<uint32_t> distances;
  for (uint32_t d = 1; d <= 40; ++d)
    distances.push_back(d);
  for (uint32_t d : {63u, 64u, 65u, 255u, 256u, 257u, 1000u, 4097u, 32768u})
    distances.push_back(d);
  for (uint32_t distance : distances) {
    SCOPED_TRACE(testing::Message() << "distance " << distance);
    BitWriter w;
    w.Bits(1, 1).Bits(1, 2);
    Bytes plain;
    for (uint32_t i = 0; i < distance; ++i) {
      plain.push_back(static_cast<uint8_t>(i * 37 + 11));
      w.FixedLiteral(plain.back());
    }
    for (uint32_t length = 3; length <= 258; ++length) {
      w.FixedMatch(length, distance);
      for (uint32_t k = 0; k < length; ++k)
        plain.push_back(plain[plain.size() - distance]);
    }
    w.FixedLiteral(256);
    StreamFile s(w.Done());
    const uint32_t size = static_cast<uint32_t>(plain.size());
    Bytes out;
    ASSERT_EQ(s.Range(0, size, &out), 0);
    EXPECT_EQ(out, plain);
    ASSERT_EQ(s.Range(1, size - 1, &out), 0); // the same through the window
    EXPECT_EQ(out, Slice(plain, 1, size - 1));
  }
}

// A stored block of 32,768 bytes fills the first window exactly, and a block of the reserved
// type follows. A range that ends inside that window is complete at its flush, before that
// header is read.
TEST(InflateRange, RangeCompleteAtAFlushReadsNoFurtherHeader) {
  Bytes plain = vxtest::MakeData(32768, 1, 9);
  Bytes stream = {0x00, 0x00, 0x80, 0xFF, 0x7F}; // not final, stored, 32768 bytes
  stream.insert(stream.end(), plain.begin(), plain.end());
  stream.push_back(0x07); // final, reserved type
  StreamFile s(stream);
  struct Case {
    uint32_t skip, count;
    int32_t code;
  };
  const Case cases[] = {
      {0, 100, 0},
      {0, 5000, 0}, // from the caller's buffer, then the window
      {32000, 767, 0},
      {32000, 768, kErrorBadZip}, // ends exactly at the flush: decoding goes on
      {0, 32768, kErrorBadZip},
  };
  for (const Case &c : cases) {
    Bytes out;
    EXPECT_EQ(s.Range(c.skip, c.count, &out), c.code) << c.skip << "+" << c.count;
    if (c.code == 0) {
      EXPECT_EQ(out, Slice(plain, c.skip, c.count));
    }
  }
}

// Canonical Huffman codes for the given lengths, as RFC 1951 hands them out.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t> &lengths) {
  uint32_t count[16] = {}, next[16] = {};
  for (uint8_t l : lengths)
    count[l]++;
  count[0] = 0;
  for (int len = 1; len < 16; ++len)
    next[len] = (next[len - 1] + count[len - 1]) << 1;
  std::vector<uint32_t> codes(lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (lengths[i] != 0)
      codes[i] = next[lengths[i]]++;
  }
  return codes;
}

// Symbols of the longest kind: a length code of 15 bits with 5 extra bits and a distance
// code of 15 bits with 13 extra bits, 48 bits in all, many of them so that every place in
// the 4 KB reads and both decoding loops meet them.
TEST(InflateRange, LongestSymbolsAcrossReadEdges) {
  // Literal/length code: 'a' 1 bit, 'b' 2, end-of-block 3, then 4 to 14 bits for the lengths
  // 3 to 13, and two codes of 15 bits, one of them symbol 284 (227 + 5 extra bits).
  std::vector<uint8_t> litlen(286, 0);
  litlen['a'] = 1;
  litlen['b'] = 2;
  litlen[256] = 3;
  for (int i = 0; i < 11; ++i)
    litlen[257 + i] = static_cast<uint8_t>(4 + i);
  litlen[283] = 15;
  litlen[284] = 15;
  // Distance code: 1 to 14 bits for distances 0 to 13, 15 bits for codes 28 and 29 (the
  // latter 24577 + 13 extra bits).
  std::vector<uint8_t> dist(30, 0);
  for (int i = 0; i < 14; ++i)
    dist[i] = static_cast<uint8_t>(1 + i);
  dist[28] = 15;
  dist[29] = 15;
  const std::vector<uint32_t> litlenCodes = CanonicalCodes(litlen),
                              distCodes = CanonicalCodes(dist);

  // Header: every code length through a code-length code of 16 codes of 4 bits.
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  BitWriter w;
  w.Bits(1, 1).Bits(2, 2).Bits(286 - 257, 5).Bits(30 - 1, 5).Bits(19 - 4, 4);
  for (int i = 0; i < 19; ++i)
    w.Bits(order[i] < 16 ? 4 : 0, 3);
  for (uint8_t l : litlen)
    w.Code(l, 4);
  for (uint8_t l : dist)
    w.Code(l, 4);

  std::mt19937 rng(31);
  Bytes plain;
  auto literal = [&] {
    plain.push_back(rng() % 2 ? 'a' : 'b');
    w.Code(litlenCodes[plain.back()], litlen[plain.back()]);
  };
  while (plain.size() < 24577 + 8191)
    literal();
  for (int i = 0; i < 4000; ++i) {
    const uint32_t extra = rng() % 31, distExtra = rng() % 8192;
    w.Code(litlenCodes[284], 15).Bits(extra, 5).Code(distCodes[29], 15).Bits(distExtra, 13);
    const uint32_t length = 227 + extra, distance = 24577 + distExtra;
    for (uint32_t k = 0; k < length; ++k)
      plain.push_back(plain[plain.size() - distance]);
    // Short literals between them, so that a match starts with any number of bits left.
    for (uint32_t k = rng() % 16; k > 0; --k)
      literal();
  }
  w.Code(litlenCodes[256], 3);
  const Bytes stream = w.Done();
  ASSERT_EQ(vxtest::ZlibInflateRaw(stream, plain.size()), plain);
  for (uint32_t at = 0; at < 8; ++at) {
    SCOPED_TRACE(testing::Message() << "at " << at);
    StreamFile s(stream, {}, at);
    Bytes out;
    ASSERT_EQ(s.Range(0, static_cast<uint32_t>(plain.size()), &out), 0);
    EXPECT_EQ(out, plain);
  }
}

// Damaged streams decode to an error or to something, never out of bounds (the
// sanitizer build checks) and never past the range.
TEST(InflateRange, DamagedStreamsStayInBounds) {
  Bytes plain = vxtest::MakeData(20000, 1, 8);
  Bytes good = vxtest::RawDeflate(plain);
  std::mt19937 rng(12);
  for (int round = 0; round < 300; ++round) {
    Bytes bad = good;
    int flips = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < flips; ++k)
      bad[rng() % bad.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    if (round % 3 == 0)
      bad.resize(rng() % bad.size());
    StreamFile s(bad);
    Bytes out;
    int32_t code = s.Range(round % 2 ? 0 : 777, round % 2 ? 20000 : 9000, &out);
    EXPECT_TRUE(code == 0 || code == kErrorInflateRead || code == kErrorBadZip) << code;
  }
}

} // namespace
