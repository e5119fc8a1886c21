// The archive file system's Windows file access: error numbers, read-only files, files held
// by another opener, hidden and system files.
#include "archive/zfs.h"
#include "archive/zfs_files.h"
#include "platform/win32/win32.h"
#include "tests/archive/zip_builder.h"

#include <gtest/gtest.h>

namespace {

using vxtest::Bytes;
using vxtest::ToBytes;

TEST(ZfsFilesWin32, SystemErrorNumbers) {
  // Several rows share a code, 5 or 162 for instance, so a failing check prints the system error
  // to tell which row it was.
  struct Case {
    uint32_t error;
    int32_t code;
  };
  const Case kCases[] = {
      {ERROR_FILE_NOT_FOUND, 2},      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4}, {ERROR_ACCESS_DENIED, 5},
      {ERROR_INVALID_HANDLE, 6},      {ERROR_WRITE_PROTECT, 150},
      {ERROR_NOT_READY, 152},         {ERROR_SEEK, 156},
      {ERROR_READ_FAULT, 161},        {ERROR_GEN_FAILURE, 162},
      {ERROR_SHARING_VIOLATION, 5}, // access denied: the file is held
      {ERROR_INVALID_NAME, 123},    // others pass through
      {ERROR_SUCCESS, 162},         // a failure never reads as success
      {ERROR_NO_MORE_ITEMS, 162},   // 259 would read as our own "invalid local header"
  };
  for (const Case &c : kCases)
    EXPECT_EQ(zfsErrorFromSystem(c.error), c.code) << c.error;
}

// Archive members and loose files share names but not contents, so the bytes a read returns,
// "archived" or "loose", tell which source served it.
class ZfsFilesWin32Test : public ::testing::Test {
protected:
  void SetUp() override {
    // The result is dropped, so that a code left over from earlier work is not taken for one of
    // this test's.
    zfsIOResult();
    vxtest::ZipBuilder zip;
    zip.Add("held.raw", ToBytes("archived"));
    zip.Add("hidden.raw", ToBytes("archived"));
    zip.Add("system.raw", ToBytes("archived"));
    zip.Finish();
    ASSERT_NE(zfsOpenArchive(dir.Write("data.yip", zip.bytes)), nullptr);
  }
  void TearDown() override { zfsCloseArchives(); }
  // Reads `name` whole and leaves in `code` the result of the open or, once that gave 0, of the
  // read. An empty return alone does not mean failure, as an empty file gives the same: check
  // `code` too.
  Bytes ReadWhole(const std::string &name, int32_t *code) {
    PackedFile f;
    zfsAssign(f, name);
    // A record size of 1 makes the file size and the block count below plain byte counts.
    zfsReset(f, 1);
    *code = zfsIOResult();
    Bytes out;
    if (*code == 0) {
      out.assign(static_cast<size_t>(zfsFileSize(f)), 0);
      zfsBlockRead(f, out.data(), static_cast<int32_t>(out.size()));
      *code = zfsIOResult();
      zfsClose(f);
    }
    return out;
  }
  vxtest::TempDir dir;
  // Must stay declared after `dir`, whose path it is initialised from; it is also destroyed before
  // `dir`.
  vxtest::ChangeDir cwd{dir.path};
};

TEST_F(ZfsFilesWin32Test, ReadOnlyFilesLoad) {
  const std::string path = dir.Write("readonly.raw", ToBytes("read-only data"));
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  // Starts at a value that is not success, so a 0 afterwards can only come from ReadWhole.
  int32_t code = -1;
  EXPECT_EQ(ReadWhole("readonly.raw", &code), ToBytes("read-only data"));
  EXPECT_EQ(code, 0);
  // Windows refuses to delete a read-only file, so the attribute is taken off before the folder
  // goes.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A loose file that another opener holds without sharing fails with 5, and the archive's
// member of that name is not taken instead.
TEST_F(ZfsFilesWin32Test, AFileHeldWithoutSharingIsRefused) {
  const std::string path = dir.Write("held.raw", ToBytes("loose"));
  // Share mode 0 makes any further open fail with ERROR_SHARING_VIOLATION, which the table above
  // maps to 5.
  HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  int32_t code = -1;
  EXPECT_TRUE(ReadWhole("held.raw", &code).empty());
  EXPECT_EQ(code, kErrorAccessDenied);
  CloseHandle(holder);
  // With the handle closed the same name reads as the loose file, so the refusal came from the
  // holder alone.
  EXPECT_EQ(ReadWhole("held.raw", &code), ToBytes("loose"));
}

TEST_F(ZfsFilesWin32Test, HiddenAndSystemFilesLeaveTheArchiveInCharge) {
  const struct {
    const char *name;
    DWORD attribute;
  } kCases[] = {{"hidden.raw", FILE_ATTRIBUTE_HIDDEN}, {"system.raw", FILE_ATTRIBUTE_SYSTEM}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.name, ToBytes("loose"));
    int32_t code = -1;
    // Before the attribute is set the loose file wins over the member of the same name; the switch
    // to "archived" below is thus the attribute's doing.
    EXPECT_EQ(ReadWhole(c.name, &code), ToBytes("loose"));
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attribute));
    EXPECT_FALSE(zfsIsLooseFile(c.name));
    EXPECT_EQ(ReadWhole(c.name, &code), ToBytes("archived"));
    EXPECT_EQ(code, 0);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(ZfsFilesWin32Test, BackslashesNameFoldersOnDisk) {
  dir.Write("sub/inner.raw", ToBytes("inner"));
  dir.Write("sub/.dotted", ToBytes("dotted"));
  int32_t code = -1;
  // The archive has no such member, so these bytes can only come from the folder on disk.
  EXPECT_EQ(ReadWhole("sub\\inner.raw", &code), ToBytes("inner"));
  EXPECT_EQ(code, 0);
  // The file exists, but its leading dot keeps it from counting as loose.
  EXPECT_FALSE(zfsIsLooseFile("sub\\.dotted"));
  EXPECT_FALSE(zfsIsLooseFile("sub")); // a folder
}

} // namespace
