// PackedFile access: disk first, then members; whole and piecewise reads; every failure.
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "archive/zfs.h"
#include "tests/archive/zip_builder.h"

using vxtest::Bytes;
using vxtest::ToBytes;

namespace {

// Archives and the last error code are global state, so the fixture takes both back around a test.
// TearDown runs before the members are destroyed, which means the archives are closed while the
// temp folder still exists.
class PackedFileTest : public ::testing::Test {
protected:
  // The returned code is dropped on purpose: one left pending by an earlier test must not be
  // mistaken for this test's first result.
  void SetUp() override { zfsIOResult(); }
  // Without this the next test would still find this test's members through ArchiveList.
  void TearDown() override { zfsCloseArchives(); }
  // Registers `zip` as an archive in the temp folder, which becomes the working directory.
  void Register(const vxtest::ZipBuilder &zip, int32_t scanCode = 0) {
    // The open must give an archive even when scanCode is an error: members scanned before the bad
    // spot stay readable, and the broken-member tests rely on that. A failed ASSERT leaves only
    // this helper, not the calling test.
    ASSERT_NE(zfsOpenArchive(dir.Write("data.yip", zip.bytes)), nullptr);
    ASSERT_EQ(zfsIOResult(), scanCode);
  }
  vxtest::TempDir dir;
  // Built from dir.path, so it has to stay declared after dir. Destruction goes the other way
  // round, and cwd is gone before dir is.
  vxtest::ChangeDir cwd{dir.path};
};

// Reads the whole file through the PackedFile calls in one block.
Bytes ReadWhole(const std::string &name, int32_t *code = nullptr) {
  PackedFile f;
  zfsAssign(f, name);
  // Record size 1 makes file sizes and read counts plain byte counts.
  zfsReset(f, 1);
  int32_t c = zfsIOResult();
  Bytes out;
  // A failed open skips the read and leaves `out` empty, just as an empty file does; only the code
  // tells the two apart.
  if (c == 0) {
    int32_t size = zfsFileSize(f);
    out.assign(static_cast<size_t>(size), 0);
    zfsBlockRead(f, out.data(), size);
    // Taken before zfsClose, whose own result would otherwise replace the read's.
    c = zfsIOResult();
    zfsClose(f);
  }
  if (code != nullptr)
    *code = c;
  return out;
}

// The same in random pieces.
Bytes ReadInPieces(const std::string &name, uint32_t seed, int pieces) {
  PackedFile f;
  zfsAssign(f, name);
  zfsReset(f, 1);
  EXPECT_EQ(zfsIOResult(), 0);
  size_t size = static_cast<size_t>(zfsFileSize(f));
  // One guard byte beyond the file shows a read that writes too far.
  Bytes out(size + 1, 0xEE);
  std::mt19937 rng(seed);
  size_t at = 0;
  while (at < size) {
    // Gives 1 to 2 * size / pieces + 1 bytes, on average about size / pieces. For 40000 bytes in
    // 30 pieces: 80000 / 30 = 2666, so rng() % 2667 yields 0 to 2666 and n is 1 to 2667. The + 1
    // inside the modulus keeps it from being zero when size is small against pieces.
    size_t n = 1 + rng() % (2 * size / pieces + 1);
    if (n > size - at)
      n = size - at;
    zfsBlockRead(f, out.data() + at, static_cast<int32_t>(n));
    EXPECT_EQ(zfsIOResult(), 0);
    // The position must advance by exactly the bytes asked for. A disk file has no member, so
    // there the check compares at + n with itself.
    EXPECT_EQ(f.member == nullptr ? at + n : f.member->position, at + n);
    at += n;
  }
  zfsClose(f);
  EXPECT_EQ(out[size], 0xEE); // nothing written past the file
  out.resize(size);
  return out;
}

// Packs one archive with stored and deflated members of many sizes, levels and strategies, then
// reads each back both whole and in random pieces, so that inflating has to stop and resume at
// arbitrary offsets.
TEST_F(PackedFileTest, MembersOfEveryKindReadBackIdentical) {
  struct Case {
    const char *name;
    size_t size;
    int kind;
    uint16_t method;
    int level;
    int strategy;
  };
  // Sizes sit on and around deflate's 32768-byte window (32768, 32769, 33000, 65536), with empty
  // members and ones above a million bytes at the extremes.
  const Case cases[] = {
      {"empty.raw", 0, 0, 8, 6, Z_DEFAULT_STRATEGY},
      {"empty-stored.raw", 0, 0, 0, 0, Z_DEFAULT_STRATEGY},
      {"Scenes/Tunnel.KVO", 40000, 0, 8, 1, Z_DEFAULT_STRATEGY},
      {"l2.txt", 5000, 0, 8, 2, Z_DEFAULT_STRATEGY},
      {"l3.txt", 33000, 1, 8, 3, Z_DEFAULT_STRATEGY},
      {"l4.txt", 70000, 3, 8, 4, Z_DEFAULT_STRATEGY},
      {"l5.txt", 100, 0, 8, 5, Z_DEFAULT_STRATEGY},
      {"l6.raw", 65536, 1, 8, 6, Z_DEFAULT_STRATEGY},
      {"l7.raw", 32768, 2, 8, 7, Z_DEFAULT_STRATEGY},
      {"l8.raw", 32769, 0, 8, 8, Z_DEFAULT_STRATEGY},
      {"textures/big.raw", 1300000, 1, 8, 9, Z_DEFAULT_STRATEGY},
      {"huffman-only.raw", 50000, 1, 8, 6, Z_HUFFMAN_ONLY},
      {"rle.raw", 90000, 3, 8, 6, Z_RLE},
      {"fixed.raw", 20000, 0, 8, 6, Z_FIXED},
      {"filtered.raw", 20000, 1, 8, 6, Z_FILTERED},
      {"noise-stored-blocks.bin", 80000, 2, 8, 6, Z_DEFAULT_STRATEGY},
      {"Stored/Big.bin", 1100000, 2, 0, 0, Z_DEFAULT_STRATEGY},
  };
  vxtest::ZipBuilder zip;
  std::vector<Bytes> data;
  uint32_t seed = 1;
  for (const Case &c : cases) {
    // A new seed for each member, so that data returned from the wrong member does not compare
    // equal by accident.
    data.push_back(vxtest::MakeData(c.size, c.kind, seed++));
    zip.Add(c.name, data.back(), c.method, c.level, c.strategy);
  }
  zip.Finish();
  Register(zip);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Starts at a value that is not success, so the check below also proves that ReadWhole set it.
    int32_t code = -1;
    EXPECT_EQ(ReadWhole(cases[i].name, &code), data[i]);
    EXPECT_EQ(code, 0);
    // Few pieces for the big members means large single reads: 1300000 bytes in 4 pieces allows up
    // to 650001 bytes a call, where 30 pieces would stop at 86667.
    int pieces = cases[i].size > 200000 ? 4 : 30;
    EXPECT_EQ(ReadInPieces(cases[i].name, static_cast<uint32_t>(i), pieces), data[i]);
  }
}

#ifndef _WIN32 // the zip tool of the build machine
TEST_F(PackedFileTest, ArchivesFromTheZipToolReadBack) {
  Bytes big = vxtest::MakeData(1500000, 0, 3);
  Bytes mid = vxtest::MakeData(45000, 1, 4);
  // The sources go below src/, not into the working directory. A loose file there would be found
  // first and the archive never read.
  dir.Write("src/Data/Big.TXT", big);
  dir.Write("src/mid.raw", mid);
  dir.Write("src/empty.dat", {});
  for (const char *level : {"-0", "-1", "-6", "-9"}) {
    SCOPED_TRACE(level);
    std::string archive = std::string("z") + level + ".yip";
    std::string cmd =
        std::string("cd src && zip -q -r ") + level + " ../" + archive + " Data mid.raw empty.dat";
    ASSERT_EQ(system(cmd.c_str()), 0);
    ASSERT_NE(zfsOpenArchive(archive), nullptr);
    ASSERT_EQ(zfsIOResult(), 0);
    // level[1] is the digit after the dash: 0 means stored (method 0), the others deflated (method
    // 8). The second entry is looked at because an entry without data, such as a folder, has
    // nothing to deflate.
    EXPECT_EQ(ArchiveList->members->next->method, level[1] == '0' ? 0 : 8);
    // The member was packed as Data/Big.TXT: lookup ignores case and takes a backslash for a
    // slash.
    EXPECT_EQ(ReadWhole("data\\big.txt"), big);
    EXPECT_EQ(ReadInPieces("DATA/BIG.TXT", 9, 3), big);
    EXPECT_EQ(ReadWhole("mid.raw"), mid);
    EXPECT_EQ(ReadInPieces("mid.raw", 10, 25), mid);
    int32_t code = -1;
    EXPECT_TRUE(ReadWhole("empty.dat", &code).empty());
    EXPECT_EQ(code, 0);
    // Each pass packs the same names, so the archive must go before the next one is opened, or the
    // older one could answer.
    zfsCloseArchives();
  }
}
#endif

// Disk wins over the archive only for ordinary files. A name starting with a dot and a folder are
// passed over on disk, and the archived member of that name is read instead.
TEST_F(PackedFileTest, LooseFileOverridesMemberUntilDeleted) {
  vxtest::ZipBuilder zip;
  zip.Add("flares.dat", ToBytes("from the archive"));
  zip.Add("sub/scene.kvo", ToBytes("archived scene"));
  zip.Add(".hidden", ToBytes("archived hidden"));
  zip.Add("folder", ToBytes("archived folder"));
  zip.Finish();
  Register(zip);
  dir.Write("flares.dat", ToBytes("loose"));
  dir.Write("sub/scene.kvo", ToBytes("loose scene"));
  dir.Write(".hidden", ToBytes("loose hidden"));
  std::filesystem::create_directory(dir.path / "folder");
  EXPECT_EQ(ReadWhole("flares.dat"), ToBytes("loose"));
  EXPECT_EQ(ReadWhole("sub/scene.kvo"), ToBytes("loose scene"));
  EXPECT_EQ(ReadWhole(".hidden"), ToBytes("archived hidden"));
  EXPECT_EQ(ReadWhole("folder"), ToBytes("archived folder"));
  // The disk is looked at again on each open, so removing the loose file brings the member back
  // without registering the archive anew.
  std::filesystem::remove(dir.path / "flares.dat");
  EXPECT_EQ(ReadWhole("flares.dat"), ToBytes("from the archive"));
}

TEST_F(PackedFileTest, RecordStates) {
  vxtest::ZipBuilder zip;
  zip.Add("m.bin", ToBytes("member"));
  zip.Finish();
  Register(zip);
  dir.Write("d.bin", ToBytes("disk"));

  PackedFile f;
  zfsAssign(f, "m.bin");
  EXPECT_EQ(f.handle, -1);
  EXPECT_EQ(f.mode, kModeClosed);
  zfsReset(f, 1);
  EXPECT_EQ(zfsIOResult(), 0);
  // A member has no handle of the operating system; 0xFFFF stands in its place, and `mode` tells
  // the two kinds of open file apart.
  EXPECT_EQ(f.handle, 0xFFFF);
  EXPECT_EQ(f.mode, kModeMember);
  ASSERT_NE(f.member, nullptr);
  EXPECT_EQ(f.member->position, 0u);
  EXPECT_STREQ(f.name, "m.bin");
  zfsClose(f);
  EXPECT_EQ(zfsIOResult(), 0);
  EXPECT_EQ(f.mode, kModeClosed);
  // Closing drops the member pointer, so anything needed from it, such as the position, must be
  // read before the close.
  EXPECT_EQ(f.member, nullptr);

  zfsAssign(f, "d.bin");
  zfsReset(f, 1);
  EXPECT_EQ(zfsIOResult(), 0);
  EXPECT_EQ(f.mode, kModeDisk);
  EXPECT_GT(f.handle, 0);
  zfsClose(f);
  EXPECT_EQ(zfsIOResult(), 0);
  // Closing twice is reported as an error, not ignored.
  zfsClose(f);
  EXPECT_EQ(zfsIOResult(), kErrorFileNotOpen);

  // 300 characters are cut to 255 without the name being refused here; a caller that must not open
  // a different file has to check the length first.
  zfsAssign(f, std::string(300, 'q'));
  EXPECT_EQ(strlen(f.name), 255u);
}

TEST_F(PackedFileTest, NotOpenAndNotFound) {
  // Zeroed and never given to zfsAssign, unlike `f` below, which has a name but fails to open.
  PackedFile never{};
  uint8_t buffer[4] = {1, 2, 3, 4};
  zfsBlockRead(never, buffer, 0);
  EXPECT_EQ(zfsIOResult(), 0); // a read of 0 records succeeds whatever the record
  zfsBlockRead(never, buffer, 4);
  EXPECT_EQ(zfsIOResult(), kErrorFileNotOpen);
  // A size of 0 is also what an empty file gives, so callers have to look at the code as well.
  EXPECT_EQ(zfsFileSize(never), 0);
  EXPECT_EQ(zfsIOResult(), kErrorFileNotOpen);
  zfsClose(never);
  EXPECT_EQ(zfsIOResult(), kErrorFileNotOpen);

  // No archive registered: a missing name is 2 straight away.
  PackedFile f;
  zfsAssign(f, "missing.raw");
  zfsReset(f, 1);
  // Looks at the variable itself instead of calling zfsIOResult, so the code is still pending when
  // the next two calls replace it.
  EXPECT_EQ(zfsLastError, kErrorFileNotFound);
  zfsFileSize(f);
  zfsClose(f);
  EXPECT_EQ(zfsIOResult(), kErrorFileNotOpen); // the last call's code, not the open's
  zfsBlockRead(f, buffer, 1);
  EXPECT_EQ(zfsIOResult(), kErrorFileNotOpen);

  vxtest::ZipBuilder zip;
  zip.Add("present", ToBytes("x"));
  zip.Finish();
  Register(zip);
  // The record keeps its name after a failed open, so it can be reset again without another
  // zfsAssign. This time there is an archive to search, and the result is the same.
  zfsReset(f, 1);
  EXPECT_EQ(zfsIOResult(), kErrorFileNotFound);
  EXPECT_EQ(f.mode, kModeClosed);
  // None of the failed reads above touched the caller's buffer.
  EXPECT_EQ(std::memcmp(buffer, "\1\2\3\4", 4), 0);
}

TEST_F(PackedFileTest, RecordSizes) {
  vxtest::ZipBuilder zip;
  zip.Add("ten.bin", ToBytes("0123456789"));
  zip.Finish();
  Register(zip);
  PackedFile f;
  zfsAssign(f, "ten.bin");
  zfsReset(f, 4);
  ASSERT_EQ(zfsIOResult(), 0);
  // Only whole records count: 10 / 4 = 2, and the last 2 bytes are not part of the size. They can
  // still be read, as the next call shows.
  EXPECT_EQ(zfsFileSize(f), 2);
  char out[12] = {};
  zfsBlockRead(f, out, 3); // 12 bytes wanted, 10 there
  EXPECT_EQ(zfsIOResult(), 0);
  EXPECT_STREQ(out, "0123456789");
  zfsBlockRead(f, out, -1);
  EXPECT_EQ(zfsIOResult(), kErrorBadRecordSize);
  zfsClose(f);

  zfsReset(f, 0); // would divide by zero
  EXPECT_EQ(zfsIOResult(), kErrorBadRecordSize);
  EXPECT_EQ(f.mode, kModeClosed);
  zfsReset(f, -3);
  EXPECT_EQ(zfsIOResult(), kErrorBadRecordSize);

  zfsReset(f, 0x10000);
  ASSERT_EQ(zfsIOResult(), 0);
  // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits and would pass for a successful read of
  // nothing. `out` holds only 12 bytes, so the refusal has to come before any data moves.
  zfsBlockRead(f, out, 0x10000); // 2^32 bytes do not fit the 32-bit count
  EXPECT_EQ(zfsIOResult(), kErrorBadRecordSize);
  EXPECT_EQ(f.member->position, 0u);
  zfsClose(f);

  // The same checks on a disk file.
  dir.Write("disk.bin", ToBytes("abcdefghij"));
  zfsAssign(f, "disk.bin");
  zfsReset(f, 3);
  ASSERT_EQ(zfsIOResult(), 0);
  EXPECT_EQ(zfsFileSize(f), 3);
  f.recordSize = 0; // a caller scribbling on the record must not crash us
  EXPECT_EQ(zfsFileSize(f), 0);
  EXPECT_EQ(zfsIOResult(), kErrorBadRecordSize);
  zfsClose(f);
}

// With 90 of 120 bytes consumed, a request for 100 delivers 30 and leaves the other 70 buffer
// bytes alone. The code stays 0 for a short read, so callers learn of it from sizes or the
// position.
TEST_F(PackedFileTest, ReadsAreClampedToTheMember) {
  Bytes data = vxtest::MakeData(120, 0);
  vxtest::ZipBuilder zip;
  zip.Add("stored", data, 0);
  zip.Add("packed", data, 8);
  zip.Finish();
  Register(zip);
  for (const char *name : {"stored", "packed"}) {
    SCOPED_TRACE(name);
    PackedFile f;
    zfsAssign(f, name);
    zfsReset(f, 1);
    Bytes skip(90);
    zfsBlockRead(f, skip.data(), 90);
    Bytes out(100, 0xAB);
    zfsBlockRead(f, out.data(), 100);
    EXPECT_EQ(zfsIOResult(), 0);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 30, data.begin() + 90));
    EXPECT_EQ(std::count(out.begin() + 30, out.end(), 0xAB), 70);
    EXPECT_EQ(f.member->position, 120u);
    // Reading at the very end is also a success that delivers nothing.
    zfsBlockRead(f, out.data(), 5);
    EXPECT_EQ(zfsIOResult(), 0);
    EXPECT_EQ(f.member->position, 120u);
    zfsClose(f);
  }
}

// Interleaves two deflated members, so each needs its own position and inflate state. Seven rounds
// of 10000 bytes finish `b` and leave 20000 of `a` for the last read.
TEST_F(PackedFileTest, TwoMembersReadAlternately) {
  Bytes a = vxtest::MakeData(90000, 0, 5), b = vxtest::MakeData(70000, 1, 6);
  vxtest::ZipBuilder zip;
  zip.Add("a", a);
  zip.Add("b", b);
  zip.Finish();
  Register(zip);
  PackedFile fa, fb;
  zfsAssign(fa, "a");
  zfsReset(fa, 1);
  zfsAssign(fb, "b");
  zfsReset(fb, 1);
  Bytes outA(a.size()), outB(b.size());
  for (size_t at = 0; at < 70000; at += 10000) {
    zfsBlockRead(fa, outA.data() + at, 10000);
    zfsBlockRead(fb, outB.data() + at, 10000);
  }
  zfsBlockRead(fa, outA.data() + 70000, 20000);
  EXPECT_EQ(outA, a);
  EXPECT_EQ(outB, b);
  zfsClose(fa);
  zfsClose(fb);
}

TEST_F(PackedFileTest, BrokenMembersFailWithTheirCodes) {
  Bytes text = vxtest::MakeData(50000, 0);
  Bytes packed = vxtest::RawDeflate(text);
  Bytes corrupt = packed;
  corrupt[0] = 0x07; // final block of the reserved type 3
  vxtest::ZipBuilder zip;
  zip.AddRaw("method12", 12, 4, 4, ToBytes("abcd"));
  zip.AddRaw("corrupt", 8, static_cast<uint32_t>(corrupt.size()), 50000, corrupt);
  // A stored member's two sizes have to agree; 4 against 400 is refused as a bad archive.
  zip.AddRaw("stored-too-long", 0, 4, 400, ToBytes("abcd"));
  // Stated bigger than the stream: the rest of the buffer keeps its bytes.
  zip.AddRaw("short-stream", 8, static_cast<uint32_t>(packed.size()), 50010, packed);
  // The data runs past the end of the archive: the stream is cut off.
  zip.AddRaw("truncated", 8, static_cast<uint32_t>(packed.size()), 50000,
             Bytes(packed.begin(), packed.begin() + packed.size() / 2));
  // "truncated" has to be added last, since nothing behind it would be scanned. Its own header is
  // intact, so it is still registered.
  Register(zip, kErrorBadLocalHeader); // the scan stops at the end, after "truncated"
  struct Case {
    const char *name;
    int32_t code;
  };
  const Case cases[] = {{"method12", kErrorUnsupportedMethod},
                        {"corrupt", kErrorBadZip},
                        {"stored-too-long", kErrorBadZip},
                        {"short-stream", 0},
                        {"truncated", kErrorInflateRead}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PackedFile f;
    zfsAssign(f, c.name);
    zfsReset(f, 1);
    // Opening succeeds even for the broken members; the damage shows only when data is read.
    ASSERT_EQ(zfsIOResult(), 0);
    Bytes out(static_cast<size_t>(zfsFileSize(f)), 0x5A);
    zfsBlockRead(f, out.data(), static_cast<int32_t>(out.size()));
    EXPECT_EQ(zfsIOResult(), c.code);
    if (c.code == 0) {
      EXPECT_TRUE(std::equal(text.begin(), text.end(), out.begin()));
      EXPECT_EQ(std::count(out.begin() + 50000, out.end(), 0x5A), 10);
      // The position moves to the stated size, 50010, although the stream gave only 50000 bytes.
      // After a failing read it stays where it was.
      EXPECT_EQ(f.member->position, 50010u);
    } else {
      EXPECT_EQ(f.member->position, 0u);
    }
    zfsClose(f);
  }
}

#ifndef _WIN32 // Linux's own files, limits and permissions; tests/windows has the Windows side
// The kernel reports EIO for /proc/self/mem at address 0: a disk file whose read fails.
TEST_F(PackedFileTest, DiskReadErrorIsReported) {
  PackedFile f;
  zfsAssign(f, "/proc/self/mem");
  zfsReset(f, 1);
  // The open must succeed, or the test would not reach the failing read.
  ASSERT_EQ(zfsIOResult(), 0);
  uint8_t buffer[16];
  zfsBlockRead(f, buffer, 16);
  EXPECT_EQ(zfsIOResult(), kErrorReadFault);
  zfsClose(f);
}

TEST_F(PackedFileTest, NoHandlesLeftForADiskFile) {
  dir.Write("x.raw", ToBytes("x"));
  PackedFile f;
  int32_t code = 0;
  {
    vxtest::NoHandlesLeft exhausted;
    // If no descriptor could be taken up, the open below would not be short of handles and the
    // test would prove nothing.
    ASSERT_FALSE(exhausted.fds.empty());
    zfsAssign(f, "x.raw");
    zfsReset(f, 1);
    // Kept in a variable so that the comparison runs after the descriptors are released.
    code = zfsIOResult();
  }
  EXPECT_EQ(code, kErrorTooManyOpenFiles);
}

// Permission checks need an unprivileged process: root reads everything. The check runs
// in a child that drops to "nobody" when the tests run as root.
int RunUnprivileged(const std::function<int()> &body) {
  pid_t pid = fork();
  if (pid == 0) {
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group. 200 marks a child that could not drop its rights.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(200);
    // _exit skips destructors and buffered output, so the child neither tears down the parent's
    // fixture nor prints its text twice. Only the low 8 bits reach the parent, so body has to
    // return 0 to 255.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // 255 stands for a child that did not exit normally, for example one killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

TEST_F(PackedFileTest, ReadOnlyFilesLoadAndUnreadableFilesFail) {
  vxtest::ZipBuilder zip;
  zip.Add("locked.raw", ToBytes("archived"));
  zip.Finish();
  Register(zip);
  std::string readOnly = dir.Write("readonly.raw", ToBytes("read-only data"));
  std::string locked = dir.Write("locked.raw", ToBytes("secret"));
  chmod(readOnly.c_str(), 0444);
  chmod(locked.c_str(), 0000);
  // A read-only install must load.
  EXPECT_EQ(RunUnprivileged([&] {
              // A gtest failure recorded in the child would vanish with it, so the outcome travels
              // back as the return value.
              int32_t code = -1;
              Bytes got = ReadWhole(readOnly, &code);
              return code == 0 && got == ToBytes("read-only data") ? 0 : 1;
            }),
            0);
  // An unreadable loose file fails with 5 and the archive is not tried.
  EXPECT_EQ(RunUnprivileged([&] {
              int32_t code = -1;
              ReadWhole(locked, &code);
              return code;
            }),
            kErrorAccessDenied);
}

#endif

TEST_F(PackedFileTest, LoadPackedMember) {
  vxtest::ZipBuilder zip;
  zip.Add("empty.dat", {});
  zip.Add("flares.dat", ToBytes("archived flares"));
  zip.Add("vorlanix.raw", vxtest::MakeData(60000, 1));
  zip.Finish();
  std::string path = dir.Write("vorlanix.yip", zip.bytes);
  OpenDataArchive("vorlanix.yip");
  ASSERT_EQ(zfsIOResult(), 0);
  ASSERT_NE(ArchiveList, nullptr);

  EXPECT_TRUE(LoadPackedMember("empty.dat").empty());
  EXPECT_EQ(zfsIOResult(), 0);
  EXPECT_EQ(LoadPackedMember("VORLANIX.RAW"), vxtest::MakeData(60000, 1));
  EXPECT_EQ(LoadPackedMember("flares.dat"), ToBytes("archived flares"));
  dir.Write("flares.dat", ToBytes("loose flares"));
  EXPECT_EQ(LoadPackedMember("flares.dat"), ToBytes("loose flares"));
  // Empty data comes back for a missing file just as for an empty one. The code differs, but it is
  // kErrorFileNotOpen and not kErrorFileNotFound, so a caller testing for the latter would miss
  // it.
  EXPECT_TRUE(LoadPackedMember("missing.dat").empty());
  EXPECT_EQ(zfsIOResult(), kErrorFileNotOpen);
}

// Sizes a broken directory claims are checked before anything is allocated for them.
TEST_F(PackedFileTest, LoadPackedMemberRefusesImpossibleSizes) {
  Bytes text = vxtest::MakeData(3000, 0);
  Bytes packed = vxtest::RawDeflate(text);
  vxtest::ZipBuilder zip;
  zip.AddRaw("huge.kvo", 8, static_cast<uint32_t>(packed.size()), 0xFFFFFFF0u, packed);
  zip.AddRaw("long-stored.raw", 0, 3, 2000000000u, ToBytes("abc"));
  // 3100 is within what the packed bytes could expand to, so the size guard lets it through, and
  // the 100 bytes the stream does not supply stay zero.
  zip.AddRaw("a-bit-short.kvo", 8, static_cast<uint32_t>(packed.size()), 3100, packed);
  // The signature of a ZIP central directory entry: the scan ends there without an error, which
  // Register expects.
  zip.AppendBytes({0x50, 0x4B, 0x01, 0x02});
  Register(zip);
  struct Case {
    const char *name;
    int32_t code;
    size_t size;
  };
  const Case cases[] = {{"huge.kvo", kErrorBadZip, 0},
                        {"long-stored.raw", kErrorBadZip, 0},
                        {"a-bit-short.kvo", 0, 3100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes got = LoadPackedMember(c.name);
    EXPECT_EQ(zfsIOResult(), c.code);
    ASSERT_EQ(got.size(), c.size);
    if (c.size > 0) {
      EXPECT_TRUE(std::equal(text.begin(), text.end(), got.begin()));
      EXPECT_EQ(std::count(got.begin() + 3000, got.end(), 0), 100); // never written
    }
  }
}

// A header can claim any compressed size; what a member can hold is bounded by the bytes the
// archive really has after its data offset. The first case is a 54-byte archive whose one
// member states 0xFFFFFFF0 compressed bytes and 2^31 - 1 uncompressed ones.
TEST_F(PackedFileTest, SizeGuardCountsOnlyTheBytesTheArchiveHas) {
  const std::string name = "vorlanix.raw";
  Bytes data = vxtest::RawDeflate(ToBytes("lie"));
  // A local header takes 30 bytes and the name 12, which leaves 54 - 30 - 12 = 12 bytes of data.
  data.resize(54 - 30 - name.size(), 0); // padding after the final block is never decoded
  // Deflate's best case is a 258-byte match in 2 bits, four to a byte, hence 1032. Here 12 * 1032
  // = 12384, so the cases below refuse 12385 and accept 12384.
  const uint32_t most = static_cast<uint32_t>(data.size()) * 1032;
  struct Case {
    uint32_t stated;
    int32_t code;
  };
  const Case cases[] = {{0x7FFFFFFFu, kErrorBadZip}, {most + 1, kErrorBadZip}, {most, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stated);
    vxtest::ZipBuilder zip;
    zip.AddRaw(name, 8, 0xFFFFFFF0u, c.stated, data);
    ASSERT_EQ(zip.bytes.size(), 54u);
    Register(zip, kErrorBadLocalHeader); // the next header would lie 4 GB further on
    Bytes got = LoadPackedMember(name);
    EXPECT_EQ(zfsIOResult(), c.code);
    if (c.code != 0) {
      EXPECT_TRUE(got.empty());
    } else {
      ASSERT_EQ(got.size(), c.stated);
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + 3, "lie"));
    }
    // The next pass registers the same member name with another stated size; this archive must not
    // be there to answer for it.
    zfsCloseArchives();
  }
}

// A missing data archive leaves an error code and an empty list, but loading goes on from disk.
TEST_F(PackedFileTest, WithoutTheDataArchiveDiskFilesStillLoad) {
  OpenDataArchive("vorlanix.yip");
  EXPECT_EQ(zfsIOResult(), kErrorFileNotFound);
  EXPECT_EQ(ArchiveList, nullptr);
  dir.Write("flares.dat", ToBytes("loose"));
  EXPECT_EQ(LoadPackedMember("flares.dat"), ToBytes("loose"));
}

} // namespace
