// Writes seed inputs for fuzz_archive (small ZIP archives) and fuzz_inflate (a 4-byte
// range header and a raw deflate stream) into DIR/archive and DIR/inflate.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// The window size of -15 makes zlib emit a raw stream, with a 32 KB window but no zlib header or
// checksum trailer.
Bytes Deflate(const Bytes &plain, int level, int strategy) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
  // deflateBound covers the worst case, so the single Z_FINISH call below has room for the whole
  // stream. Empty input still yields a short, complete stream.
  Bytes out(deflateBound(&z, plain.size()) + 16);
  z.next_in = const_cast<Bytef *>(plain.data());
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Appends the low bytes of v, lowest first, as ZIP stores its fields: 0x04034B50 over 4 bytes
// becomes 50 4B 03 04.
void Put(Bytes &b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AddMember(Bytes &zip, const std::string &name, const Bytes &plain, bool deflate) {
  Bytes data = deflate ? Deflate(plain, 6, Z_DEFAULT_STRATEGY) : plain;
  Put(zip, 0x04034B50, 4);
  Put(zip, 20, 2);
  Put(zip, 0, 2);
  Put(zip, deflate ? 8 : 0, 2);
  Put(zip, 0, 4);
  // The checksum covers the uncompressed bytes even when the member is deflated.
  Put(zip, static_cast<uint32_t>(crc32(0, plain.data(), static_cast<uInt>(plain.size()))), 4);
  Put(zip, static_cast<uint32_t>(data.size()), 4);
  Put(zip, static_cast<uint32_t>(plain.size()), 4);
  Put(zip, static_cast<uint32_t>(name.size()), 2);
  Put(zip, 0, 2);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), data.begin(), data.end());
}

Bytes Sample(size_t size, int kind) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) {
    // The text has 24 characters, so the index never reaches its terminator. The other kind starts
    // 0, 7, 14, 34 and repeats every 768 bytes.
    b[i] = kind == 0 ? static_cast<uint8_t>("the tunnel scene flares "[i % 24])
                     : static_cast<uint8_t>((i * 7 + (i / 3) * 13) & 0xFF);
  }
  return b;
}

void Write(const std::filesystem::path &path, const Bytes &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (f == nullptr)
    return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2)
    return 2;
  std::filesystem::path root = argv[1];
  std::filesystem::create_directories(root / "archive");
  std::filesystem::create_directories(root / "inflate");

  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  int n = 0;
  for (int kind = 0; kind < 2; ++kind) {
    for (size_t size : {size_t{0}, size_t{40}, size_t{3000}, size_t{40000}}) {
      for (int strategy : strategies) {
        // The last two header bytes hold size / 3, high byte first: 3000 gives 1000, stored as 3
        // and 232. The largest value, 13333, still fits in 16 bits.
        Bytes seed = {0, 0, static_cast<uint8_t>((size / 3) >> 8), static_cast<uint8_t>(size / 3)};
        Bytes stream = Deflate(Sample(size, kind), strategy == Z_FIXED ? 1 : 9, strategy);
        seed.insert(seed.end(), stream.begin(), stream.end());
        // The counter runs on across all three loops, so the names go from seed0 to seed31 without
        // a repeat.
        Write(root / "inflate" / ("seed" + std::to_string(n++)), seed);
      }
    }
  }

  Bytes zip;
  AddMember(zip, "flares.dat", Sample(96, 1), false);
  AddMember(zip, "Scenes/Intro.kvo", Sample(5000, 0), true);
  AddMember(zip, "textures/", {}, false);
  AddMember(zip, "textures/sky.raw", Sample(12000, 1), true);
  // Copied before the signature is added, so the two archives differ only by four trailing bytes.
  Bytes withCentral = zip;
  Put(withCentral, 0x02014B50, 4);
  Write(root / "archive" / "members.yip", withCentral);
  Write(root / "archive" / "no-central.yip", zip);
  Bytes one;
  AddMember(one, "a", Sample(300, 0), true);
  Put(one, 0x06054B50, 4);
  Write(root / "archive" / "one.yip", one);
  return 0;
}
