// InflateRange on a fuzzed stream. The first 4 bytes choose the range; the rest is the
// stream. Where zlib decodes the whole stream, our output must be the same.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <zlib.h>

#include "archive/zfs.h"
#include "fuzz/archive/fuzz_file.h"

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
  if (zlibDone) {
    // zlib finished inside the data, so ours must not run out of it.
    if (code == kErrorInflateRead)
      abort();
    if (code == 0) {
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
  }

  // The whole stream as the member reader would ask for it.
  if (zlibDone && expectedSize > 0) {
    std::unique_ptr<uint8_t[]> whole(new uint8_t[expectedSize]);
    code = InflateRange(file.fd, 3, static_cast<uint32_t>(size), 0,
                        static_cast<uint32_t>(expectedSize), whole.get());
    if (code == 0 && memcmp(whole.get(), expected, expectedSize) != 0)
      abort();
    if (code == kErrorInflateRead)
      abort();
  }
  return 0;
}
