// vorlanix-zfs, run as a user would.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

#include "tests/archive/zip_builder.h"

using vxtest::Bytes;

#if defined(__SANITIZE_ADDRESS__)
#define VX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_ASAN 1
#endif
#endif

namespace {

struct Result {
  int status;
  Bytes out;
  std::string err;
};

// `limits` goes before the tool, in the same shell: "ulimit -v 400000 && ".
Result RunTool(const std::string &args, const std::string &dir, const std::string &limits = "") {
  std::string errPath = dir + "/stderr.txt";
  std::string cmd =
      "cd '" + dir + "' && " + limits + "'" VX_ZFS_TOOL "' " + args + " 2>'" + errPath + "'";
  FILE *p = popen(cmd.c_str(), "r");
  Result r;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
    r.out.insert(r.out.end(), buffer, buffer + n);
  int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  FILE *e = fopen(errPath.c_str(), "r");
  while (e != nullptr && (n = fread(buffer, 1, sizeof buffer, e)) > 0)
    r.err.append(buffer, buffer + n);
  if (e != nullptr)
    fclose(e);
  return r;
}

TEST(ZfsTool, ListsAndCatsMembersOfAZipToolArchive) {
  vxtest::TempDir dir;
  Bytes big = vxtest::MakeData(1200000, 1, 2);
  Bytes text = vxtest::MakeData(5000, 0, 3);
  dir.Write("src/Scenes/Intro.kvo", big);
  dir.Write("src/flares.dat", text);
  dir.Write("src/empty.raw", {});
  ASSERT_EQ(system(("cd '" + dir / "src" +
                    "' && zip -q -r -9 ../vorlanix.yip Scenes flares.dat "
                    "&& zip -q -0 ../vorlanix.yip empty.raw")
                       .c_str()),
            0);

  Result list = RunTool("list vorlanix.yip", dir.path.string());
  EXPECT_EQ(list.status, 0) << list.err;
  std::string listing(list.out.begin(), list.out.end());
  EXPECT_NE(listing.find("deflated"), std::string::npos);
  EXPECT_NE(listing.find("1200000"), std::string::npos);
  size_t scenes = listing.find("Scenes/Intro.kvo"), flares = listing.find("flares.dat"),
         empty = listing.find("empty.raw");
  ASSERT_TRUE(scenes != std::string::npos && flares != std::string::npos &&
              empty != std::string::npos);
  EXPECT_LT(scenes, flares); // directory order
  EXPECT_LT(flares, empty);

  struct Case {
    const char *name;
    const Bytes *expected;
  };
  Bytes none;
  const Case cases[] = {{"scenes\\intro.kvo", &big}, {"flares.dat", &text}, {"empty.raw", &none}};
  for (const Case &c : cases) {
    Result cat = RunTool(std::string("cat vorlanix.yip '") + c.name + "'", dir.path.string());
    EXPECT_EQ(cat.status, 0) << c.name << ": " << cat.err;
    EXPECT_EQ(cat.out, *c.expected) << c.name;
  }
  // A loose file beside the archive overrides the member.
  dir.Write("flares.dat", vxtest::ToBytes("modded"));
  EXPECT_EQ(RunTool("cat vorlanix.yip flares.dat", dir.path.string()).out,
            vxtest::ToBytes("modded"));
}

TEST(ZfsTool, FailuresExitNonZeroWithTheMessage) {
  vxtest::TempDir dir;
  vxtest::ZipBuilder zip;
  zip.AddRaw("odd", 12, 3, 3, vxtest::ToBytes("abc"));
  zip.Finish();
  dir.Write("a.yip", zip.bytes);
  // 54 bytes: one deflated member stating 0xFFFFFFF0 compressed and 2^31 - 1 plain bytes.
  Bytes stream = vxtest::RawDeflate(vxtest::ToBytes("x"));
  stream.resize(12, 0);
  vxtest::ZipBuilder lie;
  lie.AddRaw("vorlanix.raw", 8, 0xFFFFFFF0u, 0x7FFFFFFFu, stream);
  ASSERT_EQ(lie.bytes.size(), 54u);
  dir.Write("lie.yip", lie.bytes);
  struct Case {
    const char *args;
    const char *message;
  };
  const Case cases[] = {
      {"cat a.yip missing.raw", "File not found"},
      {"cat nothere.yip x", "File not found"},
      {"cat a.yip odd", "Compression method not supported"},
      {"cat lie.yip vorlanix.raw", "vorlanix.raw: Error in ZIP file"},
      {"list nothere.yip", "File not found"},
      {"list", "usage"},
  };
  for (const Case &c : cases) {
    Result r = RunTool(c.args, dir.path.string());
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    EXPECT_TRUE(r.out.empty() || std::string(c.args).rfind("list", 0) == 0);
  }
}

// Output that standard output cannot take (a full disk) is a failure that says so, not a
// success with nothing written.
TEST(ZfsTool, OutputThatCannotBeWrittenFailsWithTheReason) {
  vxtest::TempDir dir;
  vxtest::ZipBuilder zip;
  zip.Add("flares.dat", vxtest::ToBytes("archived"), 0);
  zip.Finish();
  dir.Write("a.yip", zip.bytes);
  for (const char *args : {"list a.yip >/dev/full", "cat a.yip flares.dat >/dev/full"}) {
    SCOPED_TRACE(args);
    Result r = RunTool(args, dir.path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  }
}

// A name longer than the 255 bytes the archive file system takes is refused: cut, it would
// name another file, and here that file is there (a good archive, a loose file).
TEST(ZfsTool, NamesLongerThan255BytesAreRefusedNotCut) {
  vxtest::TempDir dir;
  const std::string archive(255, 'a');
  const std::string loose(255, 'l');
  vxtest::ZipBuilder zip;
  zip.Add("flares.dat", vxtest::ToBytes("archived"), 0);
  zip.Finish();
  dir.Write(archive, zip.bytes);
  dir.Write(loose, vxtest::ToBytes("loose"));
  ASSERT_EQ(RunTool("list " + archive, dir.path.string()).status, 0);
  ASSERT_EQ(RunTool("cat " + archive + " " + loose, dir.path.string()).status, 0);
  const struct {
    std::string args;
    std::string named;
  } cases[] = {
      {"list " + archive + "x", archive + "x"},
      {"cat " + archive + ".yip flares.dat", archive + ".yip"},
      {"cat " + archive + " " + loose + "x", loose + "x"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.substr(0, 12));
    Result r = RunTool(c.args, dir.path.string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vorlanix-zfs: " + c.named +
                         ": longer than 255 bytes, the most the archive file system takes\n");
    EXPECT_TRUE(r.out.empty());
  }
}

// A file that one read can't deliver whole, or one there is no memory for, fails with a
// message and writes nothing: it never comes out cut short and the tool never aborts.
TEST(ZfsTool, TooLargeOrUnallocatableFilesFailWithAMessage) {
  vxtest::TempDir dir;
  vxtest::ZipBuilder zip;
  // Enough data behind each member that the size guard (1032 bytes a byte) lets it through.
  zip.AddRaw("over.raw", 8, 2100000, 0x80000000u, Bytes(2100000, 0));
  zip.AddRaw("big.raw", 8, 611000, 600000000u, Bytes(611000, 0));
  zip.AppendBytes({0x50, 0x4B, 0x01, 0x02});
  dir.Write("a.yip", zip.bytes);
  std::filesystem::resize_file(dir.Write("loose.raw", {}), uint64_t{1} << 31); // sparse
  struct Case {
    const char *name;
    const char *message;
    bool needsLimit; // shows only when memory runs out
  };
  const Case cases[] = {
      {"over.raw", "over.raw: larger than 2147483647 bytes", false},
      {"loose.raw", "loose.raw: larger than 2147483647 bytes", false},
      {"big.raw", "big.raw: not enough memory", true},
  };
  for (const Case &c : cases) {
#ifdef VX_ASAN
    // The sanitizer reserves more address space than a limit leaves.
    if (c.needsLimit)
      continue;
    const std::string limits;
#else
    const std::string limits = "ulimit -v 400000 && ";
#endif
    Result r = RunTool(std::string("cat a.yip ") + c.name, dir.path.string(), limits);
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.name;
  }
}

} // namespace
