// The member directory: registration, the local-header scan and name lookup.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "archive/zfs.h"
#include "archive/zfs_files.h"
#include "tests/archive/zip_builder.h"

using vxtest::Bytes;
using vxtest::ToBytes;

namespace {

// The registry behind ArchiveList is global, so a test that left archives open would leak them
// into the next one. Checks such as ArchiveList being null or equal to the first opened archive
// depend on starting from an empty list.
class ArchiveTest : public ::testing::Test {
protected:
  // Runs before dir is destroyed, so the archives are closed while their files still exist.
  void TearDown() override { zfsCloseArchives(); }
  vxtest::TempDir dir;
};

// Copies the names in list order, so comparing the result with a vector checks the order of
// registration as well as the set of names.
std::vector<std::string> MemberNames(const DataArchive *archive) {
  std::vector<std::string> names;
  for (const ArchiveMember *m = archive->members; m != nullptr; m = m->next)
    names.push_back(m->name);
  return names;
}

// One input for ScanTable. The make field is a plain function pointer, so the lambdas in the table
// must not capture anything. The members field holds what must be registered even when code is an
// error: the entries found before the scan stopped.
struct ScanCase {
  const char *what;
  Bytes (*make)();
  int32_t code;
  std::vector<std::string> members;
};

// With finish false the bytes end right after the second member's data, so the scan finds two good
// headers and then the end of the file.
Bytes TwoMembers(bool finish) {
  vxtest::ZipBuilder z;
  z.Add("a.txt", ToBytes("alpha"), 0);
  z.Add("Dir/B.kvo", ToBytes("bravo bravo bravo"), 8);
  if (finish)
    z.Finish();
  return z.bytes;
}

// The scan succeeds when it meets the central directory signature 50 4B 01 02 where the next local
// header would start. Other bytes there, or the end of the file, give kErrorBadLocalHeader, and
// the members already registered stay.
const ScanCase kScanCases[] = {
    {"a complete archive", [] { return TwoMembers(true); }, 0, {"a.txt", "Dir/B.kvo"}},
    {"a central directory header first",
     [] { return Bytes{0x50, 0x4B, 0x01, 0x02, 0, 0, 0, 0}; },
     0,
     {}},
    {"an archive without entries (end record first)",
     [] {
       // Without members there is no central directory header, so the first bytes are the end
       // record's signature, which the scan does not accept as a good end.
       vxtest::ZipBuilder z;
       z.Finish();
       return z.bytes;
     },
     kErrorBadLocalHeader,
     {}},
    {"an empty file", [] { return Bytes{}; }, kErrorBadLocalHeader, {}},
    {"headers without a central directory",
     [] { return TwoMembers(false); },
     kErrorBadLocalHeader,
     {"a.txt", "Dir/B.kvo"}},
    {"a header cut short",
     [] {
       Bytes b = TwoMembers(true);
       vxtest::ZipBuilder z;
       z.Add("first", ToBytes("1"), 0);
       z.Add("second", ToBytes("2"), 0);
       // The second member takes 30 header bytes, 6 of name and 1 of data, 37 in all. Cutting 20
       // leaves 17, less than the fixed part of the header.
       z.bytes.resize(z.bytes.size() - 20);
       return z.bytes;
     },
     kErrorBadLocalHeader,
     {"first"}},
    {"a name cut short by the end of the file",
     [] {
       vxtest::ZipBuilder z;
       z.Add("first", ToBytes("1"), 0);
       z.AddRaw("a-long-name", 0, 0, 0, {});
       // The fixed header survives whole and promises 11 name bytes, but 7 are left. The member
       // must not be registered under a partial name.
       z.bytes.resize(z.bytes.size() - 4);
       return z.bytes;
     },
     kErrorBadLocalHeader,
     {"first"}},
    {"a 255-byte name",
     [] {
       vxtest::ZipBuilder z;
       // 255 bytes is the longest name accepted; the next case is one byte longer and stops the
       // scan.
       z.Add(std::string(255, 'n'), ToBytes("x"), 0);
       z.Finish();
       return z.bytes;
     },
     0,
     {std::string(255, 'n')}},
    {"a 256-byte name",
     [] {
       vxtest::ZipBuilder z;
       z.Add("before", ToBytes("x"), 0);
       z.Add(std::string(256, 'n'), ToBytes("x"), 0);
       // A well-formed member behind the long name: it stays unregistered because the scan stops
       // at the fault instead of skipping the entry.
       z.Add("after", ToBytes("x"), 0);
       z.Finish();
       return z.bytes;
     },
     kErrorNameTooLong,
     {"before"}},
    {"a 256-byte extra field",
     [] {
       vxtest::ZipBuilder z;
       z.Add("before", ToBytes("x"), 0);
       // The extra field has the same 255-byte limit as the name and shares its error code.
       z.AddRaw("extra", 0, 1, 1, ToBytes("x"), 0, Bytes(256, 0));
       z.Finish();
       return z.bytes;
     },
     kErrorNameTooLong,
     {"before"}},
    {"a 255-byte extra field",
     [] {
       vxtest::ZipBuilder z;
       z.AddRaw("extra", 0, 1, 1, ToBytes("x"), 0, Bytes(255, 7));
       // These four bytes are enough to end the scan with code 0, but only if it stepped over
       // exactly 255 extra bytes and 1 data byte to reach them.
       z.AppendBytes({0x50, 0x4B, 0x01, 0x02});
       return z.bytes;
     },
     0,
     {"extra"}},
    {"a member written with a data descriptor",
     [] {
       vxtest::ZipBuilder z;
       z.Add("plain", ToBytes("x"), 0);
       // sizes 0 in the header, the data follows: the scan reads it as the next header
       z.AddRaw("streamed", 8, 0, 0, vxtest::RawDeflate(ToBytes("streamed data")), 0x0008);
       // Not reached: the scan has already failed inside the data of "streamed", so this intact
       // member is missing from the expected list.
       z.Add("later", ToBytes("y"), 0);
       z.Finish();
       return z.bytes;
     },
     kErrorBadLocalHeader,
     {"plain", "streamed"}},
    {"a compressed size past the end of the file",
     [] {
       vxtest::ZipBuilder z;
       // The data starts at 34, so the next header would lie at 34 + 0xFFFFFFF0, which is 4 GB +
       // 18, in a file of 39 bytes. The member itself is still registered.
       z.AddRaw("huge", 0, 0xFFFFFFF0u, 0xFFFFFFF0u, ToBytes("short"));
       return z.bytes;
     },
     kErrorBadLocalHeader,
     {"huge"}},
    {"a directory entry",
     [] {
       vxtest::ZipBuilder z;
       // A folder is an ordinary member with no data: its name keeps the trailing slash and the
       // next header follows the name directly.
       z.Add("textures/", {}, 0);
       z.Add("textures/sky.raw", ToBytes("rgb"), 0);
       z.Finish();
       return z.bytes;
     },
     0,
     {"textures/", "textures/sky.raw"}},
};

TEST_F(ArchiveTest, ScanTable) {
  for (const ScanCase &c : kScanCases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.Write("case.zip", c.make());
    DataArchive *archive = zfsOpenArchive(path);
    // A scan error does not make the open fail. The archive comes back registered, and the fault
    // shows in zfsIOResult alone.
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zfsIOResult(), c.code);
    EXPECT_EQ(MemberNames(archive), c.members);
    EXPECT_EQ(ArchiveList, archive);
    // Every pass must start with an empty list, or the next archive would be appended behind this
    // one and the ArchiveList check would fail.
    zfsCloseArchives();
  }
}

TEST_F(ArchiveTest, MemberFieldsComeFromTheLocalHeader) {
  vxtest::ZipBuilder z;
  z.Add("stored.bin", ToBytes("0123456789"), 0);
  z.Add("packed.bin", Bytes(5000, 'p'), 8);
  // The stated compressed size of 3 must match the three data bytes, because the scan uses it to
  // find what follows.
  z.AddRaw("other", 12, 3, 9, ToBytes("abc"));
  z.Finish();
  DataArchive *archive = zfsOpenArchive(dir.Write("f.zip", z.bytes));
  ASSERT_NE(archive, nullptr);
  // Reads the variable directly, which, unlike zfsIOResult, leaves the code in place.
  ASSERT_EQ(zfsLastError, 0);
  const ArchiveMember *m = archive->members;
  EXPECT_EQ(m->method, 0);
  // The data follows the 30-byte fixed header and the 10-byte name.
  EXPECT_EQ(m->dataOffset, 30u + 10u);
  EXPECT_EQ(m->compressedSize, 10u);
  EXPECT_EQ(m->uncompressedSize, 10u);
  m = m->next;
  EXPECT_EQ(m->method, 8);
  // The first member's data ends at 40 + 10 = 50; another 30-byte header and a 10-byte name put
  // this data at 90.
  EXPECT_EQ(m->dataOffset, 40u + 10u + 30u + 10u);
  EXPECT_EQ(m->uncompressedSize, 5000u);
  m = m->next;
  EXPECT_EQ(m->method, 12); // registered; reading it fails later
  EXPECT_EQ(m->next, nullptr);
  // The size covers the whole file, including the central directory that the scan does not enter.
  EXPECT_EQ(archive->size, z.bytes.size());
}

#ifndef _WIN32 // the zip tool of the build machine
TEST_F(ArchiveTest, ArchivesWrittenByTheZipTool) {
  dir.Write("src/Textures/Sky.RAW", vxtest::MakeData(70000, 1));
  dir.Write("src/readme.txt", vxtest::MakeData(3000, 0));
  // The command runs inside src so that the stored names are relative to it, and "../t.zip" puts
  // the archive next to src, outside the tree being packed.
  std::string cmd = "cd " + (dir / "src") + " && zip -q -r -9 ../t.zip Textures readme.txt";
  ASSERT_EQ(system(cmd.c_str()), 0);
  DataArchive *archive = zfsOpenArchive(dir / "t.zip");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(zfsIOResult(), 0);
  EXPECT_EQ(MemberNames(archive),
            (std::vector<std::string>{"Textures/", "Textures/Sky.RAW", "readme.txt"}));
  // The zip tool stores a file that deflate cannot shrink, so method 8 here depends on MakeData
  // giving compressible bytes.
  EXPECT_EQ(archive->members->next->method, 8);
  EXPECT_EQ(archive->members->next->uncompressedSize, 70000u);
}
#endif

TEST(NormalizeMemberName, FoldsCaseAndSlashesOnly) {
  struct Case {
    std::string in, out;
  };
  // The characters @ [ ` { sit directly beside A-Z and a-z in ASCII and catch a range that is off
  // by one. The bytes E4 and F6 are above ASCII and must pass unchanged, whatever the locale.
  const Case cases[] = {{"Textures/Sky.raw", "TEXTURES\\SKY.RAW"},
                        {"a\\b/c", "A\\B\\C"},
                        {"\xE4\xF6z@[`{", "\xE4\xF6Z@[`{"},
                        {"", ""}};
  for (const Case &c : cases) {
    std::string s = c.in;
    // Works in place on a pointer and a length, so the name keeps its size; length 0 is allowed.
    NormalizeMemberName(s.data(), s.size());
    EXPECT_EQ(s, c.out);
  }
}

TEST_F(ArchiveTest, LookupMatchesWholeNormalizedNames) {
  vxtest::ZipBuilder z;
  z.Add("Textures/Sky.RAW", ToBytes("first"), 0);
  // Equal to the first name once case and slashes are folded, so the two members compete for the
  // same requests.
  z.Add("TEXTURES\\SKY.raw", ToBytes("second"), 0);
  z.Add("flares.dat", ToBytes("f"), 0);
  z.Finish();
  ASSERT_NE(zfsOpenArchive(dir.Write("a.zip", z.bytes)), nullptr);
  struct Case {
    const char *request;
    bool found;
  };
  // Only case and slash direction are forgiven. A bare file name, a leading separator, a "./"
  // prefix, a shortened name and an empty request all miss.
  const Case cases[] = {{"TEXTURES\\sky.raw", true},
                        {"textures/sky.raw", true},
                        {"sky.raw", false},
                        {"\\textures\\sky.raw", false},
                        {"./textures/sky.raw", false},
                        {"FLARES.DAT", true},
                        {"flares.da", false},
                        {"", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.request);
    DataArchive *a = nullptr;
    ArchiveMember *m = nullptr;
    ASSERT_EQ(FindArchiveMember(c.request, &a, &m), c.found);
    if (c.found && std::string(c.request).find("sky") != std::string::npos) {
      // The member keeps its name as spelled in the archive, which is how the test can tell which
      // of the two was found.
      EXPECT_STREQ(m->name, "Textures/Sky.RAW"); // the earlier of two equal names
    }
  }
}

TEST_F(ArchiveTest, FirstRegisteredArchiveWins) {
  vxtest::ZipBuilder one, two;
  one.Add("shared.txt", ToBytes("one"), 0);
  one.Finish();
  two.Add("shared.txt", ToBytes("two"), 0);
  two.Add("only2.txt", ToBytes("2"), 0);
  two.Finish();
  DataArchive *a1 = zfsOpenArchive(dir.Write("1.zip", one.bytes));
  DataArchive *a2 = zfsOpenArchive(dir.Write("2.zip", two.bytes));
  // Opening the same path again is not merged with the first registration: it makes a separate
  // archive at the end of the list.
  DataArchive *again = zfsOpenArchive(dir / "1.zip");
  ASSERT_TRUE(a1 && a2 && again);
  EXPECT_NE(again, a1);
  EXPECT_EQ(ArchiveList, a1);
  EXPECT_EQ(a1->next, a2);
  EXPECT_EQ(a2->next, again);
  DataArchive *found = nullptr;
  ArchiveMember *member = nullptr;
  ASSERT_TRUE(FindArchiveMember("SHARED.TXT", &found, &member));
  EXPECT_EQ(found, a1);
  // The first archive lacks this name, so the search has to go on to the second.
  ASSERT_TRUE(FindArchiveMember("only2.txt", &found, &member));
  EXPECT_EQ(found, a2);
}

// Open failures register nothing and carry the platform's code.
TEST_F(ArchiveTest, OpenFailures) {
  // A good archive, used below as if it were a folder, so the failure comes from the path and not
  // from the contents.
  dir.Write("file.zip", TwoMembers(true));
  std::filesystem::create_directory(dir.path / "folder.zip");
#ifndef _WIN32
  // Nothing writes into the pipe: an open or a read that waited for a writer would hang here.
  ASSERT_EQ(mkfifo((dir / "pipe.zip").c_str(), 0600), 0);
#endif
  struct Case {
    std::string path;
    int32_t code;
  };
  // A missing file and a missing folder both give ENOENT on POSIX, yet different codes are
  // expected, so errno alone does not decide. A folder can also be opened read-only there without
  // an error, so its refusal needs more than a failed open.
  const Case cases[] = {
      {dir / "missing.zip", kErrorFileNotFound},
      {dir / "no-such-dir/data.zip", kErrorPathNotFound},
      {dir / "file.zip/inner.zip", kErrorPathNotFound}, // ENOTDIR
      {dir / "folder.zip", kErrorAccessDenied},
      {"", kErrorFileNotFound},
#ifndef _WIN32
      {dir / "pipe.zip", kErrorNotRegularFile},
      {"/dev/zero", kErrorNotRegularFile}, // zeros without end, never a header
      {"/dev/null", kErrorNotRegularFile},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(zfsOpenArchive(c.path), nullptr);
    // Reading the code also clears it, so one case cannot pass on the code left by the one before.
    EXPECT_EQ(zfsIOResult(), c.code);
    EXPECT_EQ(ArchiveList, nullptr);
  }
}

TEST_F(ArchiveTest, APathLongerThan255BytesIsRefusedNotCut) {
  // A real archive at the path's first 255 bytes: a cut path would open it.
  std::string folder = dir.path.string() + "/";
  // Pads the file name until the full path has exactly 255 bytes. The temporary folder's path must
  // be shorter than that, or the unsigned subtraction would wrap.
  std::string prefix = folder + std::string(255 - folder.size(), 'x');
  ASSERT_EQ(prefix.size(), 255u);
  dir.Write(prefix.substr(folder.size()), TwoMembers(true));
  ASSERT_NE(zfsOpenArchive(prefix), nullptr);
  EXPECT_EQ(zfsIOResult(), 0);
  // Without this the archive just opened would still be listed, and the null checks on ArchiveList
  // below would fail.
  zfsCloseArchives();
  // Full lengths of 256, 259 and 555 bytes: one past the limit, slightly past it and far past it.
  for (const std::string &tail : {std::string("y"), std::string(".zip"), std::string(300, 'z')}) {
    SCOPED_TRACE(tail.size());
    EXPECT_EQ(zfsOpenArchive(prefix + tail), nullptr);
    EXPECT_EQ(zfsIOResult(), kErrorPathNotFound);
    EXPECT_EQ(ArchiveList, nullptr);
  }
}

// The line the demo writes about its data archive: the file's name and what is wrong with it.
TEST_F(ArchiveTest, DataArchiveFaultNamesTheArchiveAndItsFault) {
  vxtest::ZipBuilder cut;
  cut.Add("first", ToBytes("1"), 0);
  cut.Add("second", ToBytes("2"), 0);
  // Eight bytes stand where a third header should begin, so the scan fails after two good members.
  cut.AppendBytes(ToBytes("garbage!"));
  struct Case {
    const char *file;
    std::string fault;
  };
  dir.Write("good.yip", TwoMembers(true));
  dir.Write("text.yip", ToBytes("this is no archive\n"));
  dir.Write("empty.yip", {});
  dir.Write("cut.yip", cut.bytes);
  std::filesystem::create_directory(dir.path / "folder.yip");
  // The wording depends on how far the open got: no archive at all is "cannot open", a failed scan
  // without members is "not a ZIP archive", and one with members is "damaged after" their number.
  // The last two share the same error text. An empty string means no fault.
  const Case cases[] = {
      {"good.yip", ""},
      {"missing.yip", "missing.yip: cannot open (File not found)"},
      {"folder.yip", "folder.yip: cannot open (Access denied (file was opened Read Only))"},
      {"text.yip",
       "text.yip: not a ZIP archive (Missing or invalid local file header in ZIP file)"},
      {"empty.yip",
       "empty.yip: not a ZIP archive (Missing or invalid local file header in ZIP file)"},
      {"cut.yip", "cut.yip: damaged after 2 members (Missing or invalid local file header in ZIP "
                  "file)"},
  };
  // The cases open bare file names, and the message repeats the name as given, so the working
  // directory has to be the test folder.
  vxtest::ChangeDir here(dir.path);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    OpenDataArchive(c.file);
    EXPECT_EQ(DataArchiveFault(), c.fault);
    zfsCloseArchives();
  }
#ifndef _WIN32
  ASSERT_EQ(mkfifo("pipe.yip", 0600), 0);
  OpenDataArchive("pipe.yip");
  EXPECT_EQ(DataArchiveFault(), "pipe.yip: cannot open (Not a regular file)");
#endif
}

#ifndef _WIN32 // Linux's own files and errno values; tests/windows has the Windows side
// The kernel refuses to read /proc/self/mem at address 0: a real device error.
TEST_F(ArchiveTest, ReadErrorDuringScanIsReported) {
  // Unlike the pipe and the devices in OpenFailures, this passes as a regular file, so the failure
  // comes from the first read. The archive therefore stays registered, with no members.
  DataArchive *archive = zfsOpenArchive("/proc/self/mem");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(zfsIOResult(), kErrorReadFault);
  EXPECT_EQ(archive->members, nullptr);
}

TEST_F(ArchiveTest, NoHandlesLeft) {
  // Written before the descriptors run out, since creating the file needs one itself.
  std::string path = dir.Write("ok.zip", TwoMembers(true));
  DataArchive *archive = nullptr;
  int32_t code = 0;
  {
    vxtest::NoHandlesLeft exhausted;
    ASSERT_FALSE(exhausted.fds.empty());
    archive = zfsOpenArchive(path);
    // The results are taken while no descriptor is free and compared after the block, once the
    // guard is gone.
    code = zfsIOResult();
  }
  EXPECT_EQ(archive, nullptr);
  EXPECT_EQ(code, kErrorTooManyOpenFiles);
}

TEST(ErrorCodes, ErrnoMappingAndTexts) {
  struct Case {
    int err;
    int32_t code;
    const char *text;
  };
  // Several errno values share one code: EMFILE and ENFILE give 4; EACCES, EPERM and EROFS give 5.
  // The text is looked up from the code, so the original errno cannot be recovered from it.
  const Case cases[] = {
      {0, 0, "O.K."},
      {ENOENT, 2, "File not found"},
      {ENOTDIR, 3, "Path not found"},
      {EMFILE, 4, "Too many open files (no handles left)"},
      {ENFILE, 4, "Too many open files (no handles left)"},
      {EACCES, 5, "Access denied (file was opened Read Only)"},
      {EPERM, 5, "Access denied (file was opened Read Only)"},
      {EROFS, 5, "Access denied (file was opened Read Only)"},
      {ENOMEDIUM, 152, "Drive not ready"},
      {ESPIPE, 156, "Disk seek error"},
      {EIO, 161, "Device read fault"},
      {EPROTO, 162, "Hardware failure"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(zfsErrorFromErrno(c.err), c.code) << c.err;
    EXPECT_STREQ(zfsErrorText(c.code), c.text);
  }
  // These codes are checked for their text alone, without an errno to produce them. An unknown
  // code such as 999 still yields a printable string.
  EXPECT_STREQ(zfsErrorText(103), "File not open");
  EXPECT_STREQ(zfsErrorText(257), "Error allocating a new pointer (Not enough mem?)");
  EXPECT_STREQ(zfsErrorText(259), "Missing or invalid local file header in ZIP file");
  EXPECT_STREQ(zfsErrorText(260), "Error reading zip local file header (too long file name)");
  EXPECT_STREQ(zfsErrorText(262), "Read error while uncompressing");
  EXPECT_STREQ(zfsErrorText(263), "Error in ZIP file");
  EXPECT_STREQ(zfsErrorText(264), "Compression method not supported");
  EXPECT_STREQ(zfsErrorText(999), "Unknown error");
}

#endif

TEST(ErrorCodes, IOResultReadsAndClears) {
  // Sets the shared variable by hand, so the test needs no archive. The second read returns 0,
  // which is why a caller that needs the code twice must keep it.
  zfsLastError = 263;
  EXPECT_EQ(zfsIOResult(), 263);
  EXPECT_EQ(zfsIOResult(), 0);
}

} // namespace
