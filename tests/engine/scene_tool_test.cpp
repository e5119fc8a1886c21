// Runs the vorlanix-scene tool on scenes written in code: its report, and its refusals.
#include "engine/engine_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

using ::testing::HasSubstr;

namespace {

struct ToolRun {
  int status;
  std::string out;
};

// stdout and stderr together, and the exit status. `limits` runs first in the same shell.
ToolRun RunTool(const std::string &args, const std::string &limits = "") {
  ToolRun run{-1, {}};
  std::string command = limits + std::string(VX_SCENE_TOOL) + " " + args + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return run;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.out.append(buffer, got);
  int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

class SceneToolTest : public ::testing::Test {
protected:
  ScratchDir dir;
};

TEST_F(SceneToolTest, ReportsCountsFlagsMaterialsAndBounds) {
  Scene scene = SmallScene(2);
  scene.objects[1].material = 1;
  scene.objects[1].hasPosition = true;
  scene.objects[1].positionTrack = RampTrack(4);
  dir.Write("demo.kvo", WriteSceneFile(scene));
  ToolRun run = RunTool("info demo.kvo");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("track length 4 (1 segment)"));
  EXPECT_THAT(run.out, HasSubstr("materials 2"));
  EXPECT_THAT(run.out, HasSubstr("0 stone"));
  EXPECT_THAT(run.out, HasSubstr("1 glow      additive 0.5 texture 8"));
  EXPECT_THAT(run.out, HasSubstr("cameras 1"));
  EXPECT_THAT(run.out, HasSubstr("0 vertices 6 faces 2 material 0 (stone) position no"));
  EXPECT_THAT(run.out, HasSubstr("1 vertices 6 faces 2 material 1 (glow) position yes"));
  EXPECT_THAT(run.out, HasSubstr("bounds (0, 0, 0) .. (5, 10, 15)"));
}

TEST_F(SceneToolTest, ReadsArchiveMembers) {
  dir.Write("inside.kvo", WriteSceneFile(SmallScene(1)));
  ASSERT_EQ(std::system("zip -q -9 data.zip inside.kvo && rm inside.kvo"), 0);
  ToolRun run = RunTool("info inside.kvo --archive data.zip");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("objects 1"));
}

TEST_F(SceneToolTest, RefusesBrokenInput) {
  std::vector<uint8_t> bytes = WriteSceneFile(SmallScene(1));
  bytes.resize(bytes.size() - 2);
  dir.Write("short.kvo", bytes);
  const struct {
    const char *args;
    int status;
    const char *message;
  } cases[] = {
      {"info short.kvo", 1, "short.kvo: file ends early (trailer)"},
      {"info none.kvo", 1, "none.kvo: cannot open"},
      {"info short.kvo --archive none.zip", 1, "none.zip: cannot open archive"},
      {"info", 2, "usage:"},
      {"dump short.kvo", 2, "usage:"},
  };
  for (const auto &c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_THAT(run.out, HasSubstr(c.message)) << c.args;
  }
}

// A name longer than the 255 bytes the archive file system takes is refused, never cut to the
// name of another file (here a good scene and a good archive are there, at the first 255).
TEST_F(SceneToolTest, NamesLongerThan255BytesAreRefusedNotCut) {
  const std::string scene(255, 's');
  const std::string archive = std::string(251, 'a') + ".zip"; // zip adds no ending then
  dir.Write(scene, WriteSceneFile(SmallScene(1)));
  dir.Write("inside.kvo", WriteSceneFile(SmallScene(1)));
  ASSERT_EQ(std::system(("zip -q -9 " + archive + " inside.kvo && rm inside.kvo").c_str()), 0);
  ASSERT_EQ(RunTool("info " + scene).status, 0);
  ASSERT_EQ(RunTool("info inside.kvo --archive " + archive).status, 0);
  const struct {
    std::string args;
    std::string named;
  } cases[] = {
      {"info " + scene + "x", scene + "x"},
      {"info inside.kvo --archive " + archive + "x", archive + "x"},
  };
  for (const auto &c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 1) << c.args.substr(0, 20);
    EXPECT_EQ(run.out, "vorlanix-scene: " + c.named +
                           ": longer than 255 bytes, the most the archive file system takes\n");
  }
}

// A scene whose stated size there is no memory for ends the tool with the loader's message
// and exit code 1, never with an abort.
TEST_F(SceneToolTest, MemoryThatCannotBeHadEndsWithTheMessage) {
  if (!MemoryLimitsWork())
    GTEST_SKIP() << "no memory limits under AddressSanitizer";
  // A 611 KB member may well inflate to the 600 MB it states, but not under a 400 MB limit.
  dir.Write("big.yip", OneMemberArchive("big.kvo", 8, std::vector<uint8_t>(611000), 600000000u));
  ToolRun run = RunTool("info big.kvo --archive big.yip", "ulimit -v 400000 && ");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_THAT(run.out, HasSubstr("big.kvo: not enough memory for the file (600000000 bytes)"));
}

} // namespace
