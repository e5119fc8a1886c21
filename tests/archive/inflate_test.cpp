// InflateRange on streams made by zlib and by hand: ranges, window flushes, every error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

#include "archive/zfs.h"
#include "tests/archive/zip_builder.h"

using vxtest::Bytes;
using vxtest::ToBytes;

namespace {

// A raw stream in a file of its own, preceded by a few bytes so offsets matter.
struct StreamFile {
  vxtest::TempDir dir;
  int fd = -1;
  uint32_t offset = 7;
  uint32_t size = 0;
  explicit StreamFile(const Bytes &stream, const Bytes &after = {}) {
    Bytes all(offset, 0xCC);
    all.insert(all.end(), stream.begin(), stream.end());
    all.insert(all.end(), after.begin(), after.end());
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
