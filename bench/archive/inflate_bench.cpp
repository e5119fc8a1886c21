// Decodes the same raw-deflate streams with InflateRange, zlib and libdeflate and prints
// MB/s of output and the ratios. Inputs: ~8 MB of generated text, ~8 MB of generated RGB
// texture data, 2000 small streams of 1-8 KB (one file, as members lie in an archive), and
// every file named on the command line: a ZIP archive (the demo's vorlanix.yip) counts as its
// deflated members, scenes and images apart, as they lie in it; anything else is compressed
// whole with zlib level 6.
//
// Ours reads its input from the file in 4 KB reads, as the program does; zlib and libdeflate
// get it in memory. The "reads" column is the time of those reads alone (the same 4 KB
// reads of each stream, nothing decoded), as a share of libdeflate's time: the part of the
// gap that the file access costs.
//
// Each decoder keeps its best time over several rounds; the whole measurement is repeated
// VX_BENCH_RUNS times (default 3) and the table gives the median and, in brackets, the
// lowest and highest of the runs.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <libdeflate.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "archive/zfs.h"
#include "tools/common/command_line.h"

namespace {

// One raw-deflate stream as it lies in a file, with its decoded bytes.
struct Stream {
  int fd;
  uint32_t offset;
  std::vector<uint8_t> packed;
  std::vector<uint8_t> plain;
};

// One line of the table: a set of streams decoded one after the other.
struct Input {
  std::string name;
  std::vector<Stream> streams;
  size_t PlainSize() const {
    size_t n = 0;
    for (const Stream &s : streams)
      n += s.plain.size();
    return n;
  }
};

std::vector<uint8_t> Compress(const std::vector<uint8_t> &plain, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&z, plain.size()) + 64);
  z.next_in = const_cast<Bytef *>(plain.data());
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<uint8_t> MakeText(size_t size) {
  std::mt19937 rng(7);
  std::vector<std::string> words;
  const char *syllables[] = {"ka",  "lo",  "ren", "vi", "tor", "an", "mes", "ul",  "da", "is",
                             "pre", "the", "on",  "ex", "qu",  "al", "ing", "ter", "so", "ma"};
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    int n = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k)
      w += syllables[rng() % 20];
    words.push_back(w);
  }
  std::vector<uint8_t> text;
  text.reserve(size);
  size_t line = 0;
  while (text.size() < size) {
    // Zipf-like: small indices much more often
    double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    size_t index = static_cast<size_t>(std::pow(3000.0, u)) - 1;
    const std::string &w = words[index % words.size()];
    text.insert(text.end(), w.begin(), w.end());
    line += w.size() + 1;
    uint32_t r = rng() % 16;
    if (r == 0)
      text.push_back(',');
    if (r == 1)
      text.push_back('.');
    if (line > 70) {
      text.push_back('\n');
      line = 0;
    } else {
      text.push_back(' ');
    }
  }
  text.resize(size);
  return text;
}

std::vector<uint8_t> MakeTexture(size_t size) {
  std::mt19937 rng(11);
  const int width = 1024;
  int height = static_cast<int>(size / (3 * width));
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      int band = (y / 256 + x / 256) % 4;
      if (band == 0) { // flat colour, as skies and masks are
        p[0] = 20;
        p[1] = 40;
        p[2] = 90;
      } else if (band == 1) { // plasma
        double v = std::sin(x * 0.031) + std::sin(y * 0.017) + std::sin((x + y) * 0.011);
        p[0] = static_cast<uint8_t>(128 + 40 * v);
        p[1] = static_cast<uint8_t>(128 + 30 * std::sin(v * 2));
        p[2] = static_cast<uint8_t>(200 - 20 * v);
      } else { // noisy gradient
        int n = static_cast<int>(rng() % 9) - 4;
        p[0] = static_cast<uint8_t>((x / 4 + n) & 0xFF);
        p[1] = static_cast<uint8_t>((y / 4 + n) & 0xFF);
        p[2] = static_cast<uint8_t>(((x + y) / 8) & 0xFF);
      }
    }
  }
  return rgb;
}

bool ReadFile(const char *path, std::vector<uint8_t> &bytes) {
  FILE *f = fopen(path, "rb");
  if (f == nullptr)
    return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  return true;
}

// CPU seconds one call takes on this thread: on a shared machine wall time mostly
// measures the neighbours.
template <typename F> double TimeOnce(F &&decode) {
  timespec t0, t1;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  decode();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  return static_cast<double>(t1.tv_sec - t0.tv_sec) +
         1e-9 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
}

} // namespace

// An unlinked temp file holding `bytes`; -1 on failure.
int TempFile(const std::vector<uint8_t> &bytes) {
  char path[] = "/tmp/vx_bench_inflateXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0)
    return -1;
  unlink(path);
  if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

// A raw stream in an unlinked temp file of its own.
Stream FileStream(std::vector<uint8_t> plain) {
  Stream st{-1, 0, Compress(plain, 6), std::move(plain)};
  st.fd = TempFile(st.packed);
  return st;
}

// Many small streams of 1-8 KB, cut from the text and the texture, one after the other in
// one file with a few bytes between them, as small members lie in an archive.
Input SmallStreams(const std::vector<uint8_t> &text, const std::vector<uint8_t> &texture) {
  Input in{"2000 small streams 1-8 KB", {}};
  std::mt19937 rng(5);
  std::vector<uint8_t> file;
  for (int i = 0; i < 2000; ++i) {
    const std::vector<uint8_t> &from = i % 2 ? text : texture;
    const size_t size = 1024 + rng() % 7168;
    const size_t at = rng() % (from.size() - size);
    Stream st{-1, static_cast<uint32_t>(file.size()), {}, {}};
    st.plain.assign(from.begin() + static_cast<ptrdiff_t>(at),
                    from.begin() + static_cast<ptrdiff_t>(at + size));
    st.packed = Compress(st.plain, 6);
    file.insert(file.end(), st.packed.begin(), st.packed.end());
    file.insert(file.end(), 30, 0); // where the next local header would be
    in.streams.push_back(std::move(st));
  }
  const int fd = TempFile(file);
  for (Stream &st : in.streams)
    st.fd = fd;
  return in;
}

std::vector<uint8_t> ZlibInflate(const std::vector<uint8_t> &packed, size_t size) {
  std::vector<uint8_t> plain(size);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef *>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = plain.data();
  z.avail_out = static_cast<uInt>(plain.size());
  inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return plain;
}

bool EndsWith(const std::string &s, const char *tail) {
  size_t n = strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A data archive: its deflated members as they lie in it, scenes and images apart.
bool AddArchive(const char *path, std::vector<Input> &inputs) {
  DataArchive *archive = zfsOpenArchive(path);
  zfsIOResult();
  if (archive == nullptr)
    return false;
  Input scenes{std::string(path) + " .kvo", {}}, images{std::string(path) + " images", {}};
  for (const ArchiveMember *m = archive->members; m != nullptr; m = m->next) {
    if (m->method != 8)
      continue;
    Stream st{archive->fd, m->dataOffset, std::vector<uint8_t>(m->compressedSize), {}};
    if (pread(archive->fd, st.packed.data(), st.packed.size(), m->dataOffset) !=
        static_cast<ssize_t>(st.packed.size())) {
      return false;
    }
    st.plain = ZlibInflate(st.packed, m->uncompressedSize);
    (EndsWith(m->name, ".kvo") ? scenes : images).streams.push_back(std::move(st));
  }
  if (!scenes.streams.empty())
    inputs.push_back(std::move(scenes));
  if (!images.streams.empty())
    inputs.push_back(std::move(images));
  return true;
}

// Seconds each decoder took at best over the rounds of one run, and the reads alone.
struct Times {
  double zlib, ours, libdeflate, reads;
};

Times MeasureOnce(const Input &in, int rounds, std::vector<uint8_t> &out,
                  libdeflate_decompressor *ld) {
  auto zlibDecode = [&] {
    for (const Stream &st : in.streams) {
      z_stream z{};
      inflateInit2(&z, -15);
      z.next_in = const_cast<Bytef *>(st.packed.data());
      z.avail_in = static_cast<uInt>(st.packed.size());
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      inflate(&z, Z_FINISH);
      inflateEnd(&z);
    }
  };
  // Ours reads the stream from its file, as the program does.
  auto oursDecode = [&] {
    for (const Stream &st : in.streams) {
      InflateRange(st.fd, st.offset, static_cast<uint32_t>(st.packed.size()), 0,
                   static_cast<uint32_t>(st.plain.size()), out.data());
    }
  };
  auto libdeflateDecode = [&] {
    for (const Stream &st : in.streams) {
      size_t actual = 0;
      libdeflate_deflate_decompress(ld, st.packed.data(), st.packed.size(), out.data(), out.size(),
                                    &actual);
    }
  };
  // The 4 KB reads that ours makes of each stream, and nothing else.
  auto readsAlone = [&] {
    uint8_t buffer[4096];
    for (const Stream &st : in.streams) {
      for (size_t at = 0; at < st.packed.size(); at += sizeof buffer) {
        if (pread(st.fd, buffer, sizeof buffer, static_cast<off_t>(st.offset + at)) <= 0)
          break;
      }
    }
  };
  // The decoders take turns and each keeps its best time, so a busy machine slows all of
  // them alike instead of whichever happened to run at the wrong moment.
  Times best{1e9, 1e9, 1e9, 1e9};
  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    best.zlib = std::min(best.zlib, TimeOnce(zlibDecode));
    best.ours = std::min(best.ours, TimeOnce(oursDecode));
    best.libdeflate = std::min(best.libdeflate, TimeOnce(libdeflateDecode));
    best.reads = std::min(best.reads, TimeOnce(readsAlone));
    if (round >= 4 && std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
      break;
  }
  return best;
}

// Median of the runs, and the lowest and highest, as "1.23 (1.20-1.31)".
std::string Spread(std::vector<double> values, const char *format) {
  std::sort(values.begin(), values.end());
  char text[64];
  char part[3][16];
  snprintf(part[0], sizeof part[0], format, values[values.size() / 2]);
  snprintf(part[1], sizeof part[1], format, values.front());
  snprintf(part[2], sizeof part[2], format, values.back());
  snprintf(text, sizeof text, "%s (%s-%s)", part[0], part[1], part[2]);
  return text;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

const char kUsage[] =
    "usage: vx_bench_inflate [FILE...]\n"
    "Decodes the same raw DEFLATE streams with our decoder, zlib and libdeflate and prints\n"
    "MB/s and the ratios: generated text and texture data (whole, and cut into 2000 small\n"
    "streams), the deflated members of each ZIP\n"
    "FILE, and every other FILE compressed whole. VX_BENCH_ROUNDS sets the turns of each run\n"
    "(15), VX_BENCH_RUNS the runs (3).\n"
    "  -h, --help     print this help\n"
    "      --version  print the version\n";

int main(int argc, char **argv) {
  ToolCommandLine line{"vx_bench_inflate", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv, {});
  // VX_BENCH_ROUNDS: how many turns each decoder gets per run (default 15); VX_BENCH_RUNS:
  // how many runs (default 3).
  const char *roundsText = getenv("VX_BENCH_ROUNDS");
  const int rounds = roundsText != nullptr ? std::max(1, atoi(roundsText)) : 15;
  const char *runsText = getenv("VX_BENCH_RUNS");
  const int runs = runsText != nullptr ? std::max(1, atoi(runsText)) : 3;
  std::vector<Input> inputs;
  std::vector<uint8_t> text = MakeText(8u << 20), texture = MakeTexture(8u << 20);
  inputs.push_back(SmallStreams(text, texture));
  inputs.push_back({"text 8 MB", {}});
  inputs.back().streams.push_back(FileStream(std::move(text)));
  inputs.push_back({"rgb texture 8 MB", {}});
  inputs.back().streams.push_back(FileStream(std::move(texture)));
  for (const std::string &file : line.operands) {
    const char *path = file.c_str();
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
      fprintf(stderr, "vx_bench_inflate: %s: cannot read: %s\n", path, strerror(errno));
      return 1;
    }
    if (bytes.size() >= 4 && memcmp(bytes.data(), "PK\3\4", 4) == 0) {
      if (!AddArchive(path, inputs)) {
        fprintf(stderr, "vx_bench_inflate: %s: cannot read the archive\n", path);
        return 1;
      }
      continue;
    }
    inputs.push_back({file, {}});
    inputs.back().streams.push_back(FileStream(std::move(bytes)));
  }
  for (const Input &in : inputs) {
    for (const Stream &st : in.streams) {
      if (st.fd < 0)
        return 1;
    }
  }

  libdeflate_decompressor *ld = libdeflate_alloc_decompressor();
  printf("median (lowest-highest) of %d runs; reads: the 4 KB reads alone, share of libdeflate's "
         "time\n",
         runs);
  printf("%-28s %10s %20s %20s %20s %18s %18s %18s\n", "input", "size", "zlib MB/s", "ours MB/s",
         "ldefl MB/s", "ours/zlib", "ours/ldefl", "reads/ldefl");
  double logOursZlib = 0, logLdZlib = 0, logOursLd = 0, worstZlib = 1e9, worstLd = 1e9;
  for (const Input &in : inputs) {
    size_t largest = 0;
    for (const Stream &st : in.streams)
      largest = std::max(largest, st.plain.size());
    std::vector<uint8_t> out(largest + 1);
    const double mb = static_cast<double>(in.PlainSize()) / 1e6;

    for (const Stream &st : in.streams) {
      std::fill(out.begin(), out.end(), 0);
      if (InflateRange(st.fd, st.offset, static_cast<uint32_t>(st.packed.size()), 0,
                       static_cast<uint32_t>(st.plain.size()), out.data()) != 0 ||
          memcmp(out.data(), st.plain.data(), st.plain.size()) != 0) {
        fprintf(stderr, "vx_bench_inflate: %s decoded wrongly\n", in.name.c_str());
        return 1;
      }
    }
    std::vector<double> zlibRate, oursRate, ldRate, oursZlib, oursLd, readsLd, ldZlib;
    for (int run = 0; run < runs; ++run) {
      const Times t = MeasureOnce(in, rounds, out, ld);
      zlibRate.push_back(mb / t.zlib);
      oursRate.push_back(mb / t.ours);
      ldRate.push_back(mb / t.libdeflate);
      oursZlib.push_back(t.zlib / t.ours);
      oursLd.push_back(t.libdeflate / t.ours);
      readsLd.push_back(t.reads / t.libdeflate);
      ldZlib.push_back(t.zlib / t.libdeflate);
    }
    printf("%-28s %10zu %20s %20s %20s %18s %18s %18s\n", in.name.c_str(), in.PlainSize(),
           Spread(zlibRate, "%.0f").c_str(), Spread(oursRate, "%.0f").c_str(),
           Spread(ldRate, "%.0f").c_str(), Spread(oursZlib, "%.2f").c_str(),
           Spread(oursLd, "%.2f").c_str(), Spread(readsLd, "%.2f").c_str());
    logOursZlib += std::log(Median(oursZlib));
    logLdZlib += std::log(Median(ldZlib));
    logOursLd += std::log(Median(oursLd));
    worstZlib = std::min(worstZlib, Median(oursZlib));
    worstLd = std::min(worstLd, Median(oursLd));
  }
  const double n = static_cast<double>(inputs.size());
  printf("geomean of the medians: ours %.2fx zlib, libdeflate %.2fx zlib, ours %.2fx libdeflate; "
         "worst input: ours %.2fx zlib, %.2fx libdeflate\n",
         std::exp(logOursZlib / n), std::exp(logLdZlib / n), std::exp(logOursLd / n), worstZlib,
         worstLd);
  libdeflate_free_decompressor(ld);
  return 0;
}
