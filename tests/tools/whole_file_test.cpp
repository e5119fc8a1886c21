// The tools' files are written whole or not at all: a failed write leaves neither a cut file
// nor the new file it was written into, an earlier file of the name stays as it was, and the
// reason names the file.
#include "tests/platform/child_process.h"
#include "tests/temp_folder.h"
#include "tools/common/whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class WholeFileTest : public ::testing::Test {
protected:
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string &name) const { return (dir / name).string(); }
  // The folder's entries, as names, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Read(const std::string &name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void Put(const std::string &name, const std::string &text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  fs::path dir = vxtest::MakeTempFolder("vx_whole_file_");
  const std::string bytes = std::string(612, 'f');
};

bool Write(const std::string &path, const std::string &text, std::string *error) {
  return WriteWholeFile(path, reinterpret_cast<const uint8_t *>(text.data()), text.size(), error);
}

TEST_F(WholeFileTest, AWrittenFileHasAllItsBytesAndTheUsualPermissions) {
  const mode_t mask = umask(022);
  std::string error;
  ASSERT_TRUE(Write(Path("flares.dat"), bytes, &error)) << error;
  umask(mask);
  EXPECT_EQ(Read("flares.dat"), bytes);
  EXPECT_EQ(fs::status(Path("flares.dat")).permissions(), fs::perms(0644));
  EXPECT_EQ(Entries(), std::vector<std::string>{"flares.dat"});
}

// What stands at the name is replaced whole; a link is replaced, not written through (a link
// to /dev/full would swallow the bytes).
TEST_F(WholeFileTest, WhatStandsAtTheNameIsReplaced) {
  struct Case {
    const char *what;
    void (*make)(const fs::path &target);
  };
  const Case cases[] = {
      {"a longer file", [](const fs::path &t) { std::ofstream(t) << std::string(5000, 'x'); }},
      {"a link to /dev/full", [](const fs::path &t) { fs::create_symlink("/dev/full", t); }},
      {"a link to nowhere", [](const fs::path &t) { fs::create_symlink("missing/x", t); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.make(dir / "flares.dat");
    std::string error;
    ASSERT_TRUE(Write(Path("flares.dat"), bytes, &error)) << error;
    EXPECT_FALSE(fs::is_symlink(dir / "flares.dat"));
    EXPECT_EQ(Read("flares.dat"), bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"flares.dat"});
    fs::remove(dir / "flares.dat");
  }
}

// Each failure: false, a reason that names the file, and the folder as it was.
TEST_F(WholeFileTest, AFailedWriteLeavesTheFolderAsItWasAndNamesTheFile) {
  struct Case {
    const char *what;
    std::string name;
    const char *reason;
  };
  fs::create_directory(dir / "folder");
  Put("old.dat", "the old bytes");
  const Case cases[] = {
      {"a missing folder", "missing/flares.dat", "No such file or directory"},
      {"a folder at the name", "folder", "Is a directory"},
      {"a file as the folder", "old.dat/flares.dat", "Not a directory"},
      {"a name too long for the system", std::string(300, 'n'), "File name too long"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(Write(Path(c.name), bytes, &error));
    EXPECT_EQ(error, Path(c.name) + ": cannot write: " + c.reason);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "old.dat"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(Read("old.dat"), "the old bytes");
  }
}

// A file system with less room than the file needs (here a file size limit, which fails the
// write as a full disk does): no cut file, the earlier one kept.
TEST_F(WholeFileTest, NoRoomForTheBytesKeepsTheEarlierFile) {
  Put("flares.dat", "the old bytes");
  const ChildEnd end = RunInChild(
      [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
          _exit(4);
        std::string error;
        const bool written = Write(Path("flares.dat"), bytes, &error);
        _exit(!written && error == Path("flares.dat") + ": cannot write: File too large" ? 0 : 3);
      },
      30);
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(Read("flares.dat"), "the old bytes");
  EXPECT_EQ(Entries(), std::vector<std::string>{"flares.dat"});
}

TEST_F(WholeFileTest, ACheckThatRefusesTheNewFileLeavesNothing) {
  std::string seen;
  const auto refuse = [&](const std::string &written, std::string *why) {
    std::ifstream in(written, std::ios::binary);
    seen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    *why = "too short";
    return false;
  };
  std::string error;
  EXPECT_FALSE(WriteWholeFile(Path("music.mp3"), reinterpret_cast<const uint8_t *>(bytes.data()),
                              bytes.size(), &error, refuse));
  EXPECT_EQ(seen, bytes); // the check saw the complete file
  EXPECT_EQ(error, "too short");
  EXPECT_TRUE(Entries().empty());
}

// An ending signal while a file is being written ends the tool and takes the new file away.
TEST_F(WholeFileTest, AnEndingSignalDuringTheWriteLeavesNothing) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const ChildEnd end = RunInChild(
        [&] {
          PendingFile file;
          std::string error;
          if (!BeginWholeFile(Path("frame.png"), file, &error) ||
              !WriteToWholeFile(file, reinterpret_cast<const uint8_t *>(bytes.data()), 100, &error))
            _exit(3);
          raise(signal);
          _exit(4);
        },
        30);
    EXPECT_EQ(end.code, -1);
    EXPECT_EQ(end.signal, signal);
    EXPECT_TRUE(Entries().empty());
  }
}

TEST(FolderOf, IsWhatOpenTakesForTheFolder) {
  EXPECT_EQ(FolderOf("name"), ".");
  EXPECT_EQ(FolderOf("/name"), "/");
  EXPECT_EQ(FolderOf("a/b/name"), "a/b");
  EXPECT_EQ(FolderOf("/a/name"), "/a");
}

} // namespace
