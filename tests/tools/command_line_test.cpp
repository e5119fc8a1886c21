// Every program the build makes, started as a user starts it: -h/--help and --version answer on
// stdout with exit 0; an unknown option, a missing value or a wrong operand stops the program
// with exit 2 and the usage on stderr before it does anything; and none of this leaves a file
// behind in the current directory.
#include "tests/archive/zip_builder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Program name -> path of the executable, for each program this build has.
const std::map<std::string, std::string> kPrograms = {
#include "programs.inc"
};

struct Outcome {
  int code = -1;
  std::string out, err;
};

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the program with the arguments (split at blanks) in `cwd`, stdout and stderr caught in
// files beside it.
Outcome RunProgram(const std::string &path, const std::string &args, const vxtest::TempDir &dir,
                   const std::string &cwd) {
  std::vector<std::string> words{path};
  std::istringstream split(args);
  for (std::string word; split >> word;)
    words.push_back(word);
  const std::string outPath = dir / "stdout", errPath = dir / "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv;
    for (std::string &w : words)
      argv.push_back(w.data());
    argv.push_back(nullptr);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0)
      _exit(127);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  Outcome run;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.code = WEXITSTATUS(status);
  run.out = ReadAll(outPath);
  run.err = ReadAll(errPath);
  return run;
}

class CommandLineTest : public ::testing::Test {
protected:
  vxtest::TempDir dir;
  std::string cwd = dir / "cwd";

  void SetUp() override { std::filesystem::create_directory(cwd); }

  Outcome Start(const std::string &program, const std::string &args) {
    Outcome run = RunProgram(kPrograms.at(program), args, dir, cwd);
    EXPECT_TRUE(std::filesystem::is_empty(cwd)) << program << " " << args << " left a file";
    std::filesystem::remove_all(cwd);
    std::filesystem::create_directory(cwd);
    return run;
  }
};

TEST_F(CommandLineTest, HelpAndVersionAnswerOnStdout) {
  ASSERT_GE(kPrograms.size(), 5u);
  for (const auto &[name, path] : kPrograms) {
    SCOPED_TRACE(name);
    const Outcome help = Start(name, "--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: " + name, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    // -h is the same, and so is a help request after an operand, which is not a file name.
    EXPECT_EQ(Start(name, "-h").out, help.out);
    const Outcome late = Start(name, "out.file --help");
    EXPECT_EQ(late.code, 0);
    EXPECT_EQ(late.out, help.out);

    const Outcome version = Start(name, "--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, name + " " VX_VERSION "\n");
    EXPECT_EQ(version.err, "");
  }
}

TEST_F(CommandLineTest, UnknownOptionStopsWithUsageOnStderr) {
  for (const auto &[name, path] : kPrograms) {
    SCOPED_TRACE(name);
    const Outcome run = Start(name, "out.file --no-such-option");
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(name + ": unknown option --no-such-option\nusage: " + name, 0), 0u)
        << run.err;
  }
}

// Mistakes each program must refuse before it starts work, and errors that name the file and
// the reason.
TEST_F(CommandLineTest, MistakesAndErrorsOfEachProgram) {
  struct Case {
    const char *program;
    const char *args;
    int code;
    const char *message; // the start of stderr
  };
  const Case kCases[] = {
      {"vorlanix-zfs", "", 2, "vorlanix-zfs: missing command\nusage:"},
      {"vorlanix-zfs", "copy a.yip", 2, "vorlanix-zfs: unknown command copy\n"},
      {"vorlanix-zfs", "list", 2, "vorlanix-zfs: missing argument\n"},
      {"vorlanix-zfs", "cat a.yip", 2, "vorlanix-zfs: missing argument\n"},
      {"vorlanix-zfs", "list a.yip b.yip", 2, "vorlanix-zfs: too many arguments\n"},
      // "--" ends the options: the name that follows is a file.
      {"vorlanix-zfs", "list -- --none.yip", 1, "vorlanix-zfs: --none.yip: File not found"},
      {"vorlanix-scene", "info", 2, "vorlanix-scene: missing argument\n"},
      {"vorlanix-scene", "info a.kvo --archive", 2, "vorlanix-scene: --archive needs a value\n"},
      {"vorlanix-scene", "info a.kvo --archive=none.yip", 1, "none.yip: cannot open archive"},
      {"vorlanix-capture", "--fps", 2, "vorlanix-capture: --fps needs a value\n"},
      {"vorlanix-capture", "--out f --to 1 --fps 0", 2, "vorlanix-capture: --fps 0: expected"},
      {"vorlanix-capture", "--out f --to 1 --fps 2.5", 2, "vorlanix-capture: --fps 2.5: expected"},
      {"vorlanix-capture", "--out f --to 1 --size 640x", 2, "vorlanix-capture: --size 640x: "},
      {"vorlanix-capture", "--out f --to 1 --size 8x8", 2, "vorlanix-capture: --size 8x8: "},
      {"vorlanix-capture", "--out f --to x", 2, "vorlanix-capture: --to x: expected"},
      {"vorlanix-capture", "--out f --to 129", 2, "vorlanix-capture: --to 129: expected"},
      {"vorlanix-capture", "--sheet s.png --at 1e300", 2, "vorlanix-capture: --at 1e300: "},
      {"vorlanix-capture", "--out f --to 1 --size 4294967312x16", 2,
       "vorlanix-capture: --size 4294967312x16: "},
      {"vorlanix-capture", "--sheet s.png --at 1,x", 2, "vorlanix-capture: --at 1,x: expected"},
      {"vorlanix-capture", "--sheet s.png", 2, "vorlanix-capture: --sheet needs --at\n"},
      {"vorlanix-capture", "--out f", 2, "vorlanix-capture: --out and --video need --to\n"},
      {"vorlanix-capture", "--out f --from 2 --to 1", 2, "vorlanix-capture: --to is before"},
      {"vorlanix-capture", "--out f --sheet s.png --at 1", 2, "vorlanix-capture: give one of"},
      {"vorlanix-capture", "--out f --to 1 frames", 2, "vorlanix-capture: too many arguments\n"},
      {"vorlanix-capture", "--data none --out f --to 1", 1,
       "vorlanix-capture: none: No such file or directory\n"},
      {"vorlanix-content", "", 2, "vorlanix-content: missing argument\n"},
      {"vorlanix-content", "out --loose", 2, "vorlanix-content: --loose needs a value\n"},
      {"vorlanix-content", "out --no-music=yes", 2, "vorlanix-content: --no-music takes no value"},
      {"vorlanix-content", "out other", 2, "vorlanix-content: too many arguments\n"},
      {"vorlanix-music", "", 2, "vorlanix-music: missing argument\n"},
      {"vorlanix-music", "a.mp3 a.raw more", 2, "vorlanix-music: too many arguments\n"},
      {"vorlanix-content-preview", "a.yip s.kvo plain", 2, "vorlanix-content-preview: missing"},
      {"vorlanix-content-preview", "a.yip s.kvo shiny o.ppm 1", 2,
       "vorlanix-content-preview: unknown mode shiny\n"},
      {"vorlanix-content-preview", "a.yip s.kvo plain o.ppm 1x", 2,
       "vorlanix-content-preview: 1x: expected a time value\n"},
      {"vx-images-preview", "", 2, "vx-images-preview: missing argument\n"},
      {"vx_bench_engine", "more", 2, "vx_bench_engine: too many arguments\n"},
  };
  for (const Case &c : kCases) {
    if (kPrograms.count(c.program) == 0)
      continue; // not part of this build
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    const Outcome run = Start(c.program, c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    // A mistake in the command line shows how to write it.
    EXPECT_EQ(run.err.find("\nusage: ") != std::string::npos, c.code == 2) << run.err;
  }
}

} // namespace
