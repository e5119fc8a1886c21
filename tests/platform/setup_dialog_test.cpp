/*
 * Checks the setup dialog's logic by calling its functions directly: the table of modes, the
 * search by label and the handling of button commands. A command answers through its return value
 * and through shared globals, so the fixture resets these before each test.
 */
#include "platform/platform.h"
#include "platform/setup_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class SetupDialogTest : public ::testing::Test {
protected:
  void SetUp() override { ResetSetupDialog(); }
};

TEST_F(SetupDialogTest, EveryLabelNamesItsOwnMode) {
  for (int32_t i = 0; i < kVideoModeCount; ++i) {
    const VideoModeEntry &e = VideoModeTable[i];
    char label[32];
    std::snprintf(label, sizeof label, "%dx%d %dbit", e.width, e.height, e.colourBits);
    EXPECT_EQ(std::string(e.label), label) << i;
    // Entries 0 to 5 are 16-bit and the later ones 32-bit, so 640x480 is found at 3 and again at
    // 9.
    EXPECT_EQ(e.colourBits, i < 6 ? 16 : 32) << i;
  }
}

TEST_F(SetupDialogTest, TheListIsSearchedInInsertionOrder) {
  struct Case {
    const char *text;
    int32_t index;
  };
  const Case kCases[] = {
      {"640x480 32bit", 9},    {"320x240 32bit", 6},
      {"1024x768 16bit", 5},   {"640X480 32BIT", 9}, // the search ignores case
      {"640x480", 3}, // and finds the first entry that begins with the text
      {"1280x1024 32bit", -1},
  };
  for (const Case &c : kCases)
    EXPECT_EQ(FindVideoModeEntry(c.text), c.index) << c.text;
  // The preselected label has to match an entry; 9 is also the 640x480 32-bit mode that a reset
  // leaves selected.
  EXPECT_EQ(FindVideoModeEntry(kPreselectedModeLabel), 9);
}

TEST_F(SetupDialogTest, StartStoresTheChoice) {
  struct Case {
    bool fullscreen;
    int32_t index;
    VideoMode expected;
  };
  const Case kCases[] = {
      {true, 9, {640, 480, 32, true}}, // untouched
      {false, 5, {1024, 768, 16, false}}, {true, 6, {320, 240, 32, true}},
      {false, -1, {640, 480, 32, false}}, // no selection keeps the previous mode
      {true, 12, {640, 480, 32, true}},   // nor does an index past the list
  };
  for (const Case &c : kCases) {
    // Without a reset for each case, the -1 row would keep 320x240 from the row before. That row
    // also shows that the full screen choice is stored even when the index is refused.
    ResetSetupDialog();
    EXPECT_TRUE(SetupDialogCommand(kStartButtonId, c.fullscreen, c.index));
    EXPECT_TRUE(SetupFinished);
    EXPECT_TRUE(SetupStarted);
    EXPECT_EQ(SelectedMode.width, c.expected.width) << c.index;
    EXPECT_EQ(SelectedMode.height, c.expected.height) << c.index;
    EXPECT_EQ(SelectedMode.colourBits, c.expected.colourBits) << c.index;
    EXPECT_EQ(SelectedMode.fullscreen, c.expected.fullscreen) << c.index;
  }
}

TEST_F(SetupDialogTest, ExitLeavesTheModeAlone) {
  // Differs from the reset mode in every field, so a reset on exit would show.
  SelectedMode = VideoMode{800, 600, 16, false};
  EXPECT_TRUE(SetupDialogCommand(kExitButtonId, true, 0));
  EXPECT_TRUE(SetupFinished);
  EXPECT_FALSE(SetupStarted);
  EXPECT_EQ(SelectedMode.width, 800);
  EXPECT_EQ(SelectedMode.colourBits, 16);
  EXPECT_FALSE(SelectedMode.fullscreen);
}

TEST_F(SetupDialogTest, OtherControlsFinishNothing) {
  EXPECT_FALSE(SetupDialogCommand(kModeListId, false, 0));
  EXPECT_FALSE(SetupDialogCommand(kFullscreenBoxId, false, 0));
  EXPECT_FALSE(SetupFinished);
  // The box was passed as false, yet the reset value stays: only Start stores it.
  EXPECT_TRUE(SelectedMode.fullscreen);
}

} // namespace
