// The viewer's options from the environment: which values choose which of the dialog's modes,
// which are refused, and what the start-up does with them.
#include "driver/viewer_options.h"
#include "tests/driver/test_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// One read's texts for the three variables. Null and "" are separate inputs, and the cases expect
// both to leave the defaults in place.
struct Environment {
  const char *mode;
  const char *fullscreen;
  const char *vsync;
};

void Set(const char *name, const char *value) {
  SetTestVariable(name, value);
}

// Sets all three variables even when a text is null, so a case states its whole environment. The
// result waits in good while the variables are set to null again, on success and refusal alike.
bool Read(const Environment &e, ViewerOptions *options, std::string *fault) {
  Set("VORLANIX_MODE", e.mode);
  Set("VORLANIX_FULLSCREEN", e.fullscreen);
  Set("VORLANIX_VSYNC", e.vsync);
  const bool good = ReadViewerOptions(options, fault);
  Set("VORLANIX_MODE", nullptr);
  Set("VORLANIX_FULLSCREEN", nullptr);
  Set("VORLANIX_VSYNC", nullptr);
  return good;
}

TEST(ViewerOptionsTest, ModesAreTheDialogsTwelve) {
  struct Case {
    const char *text;
    int32_t index;
  };
  // Indices 0 to 5 are the six sizes at depth 16, and 6 to 11 the same sizes at depth 32. A text
  // without a depth counts as 32, so 640x480, the fourth size, gives 6 + 3 = 9. Leading zeros and
  // a capital X pass; signs, spaces and a missing number give -1.
  const Case kCases[] = {
      {"320x240x16", 0},  {"1024x768x16", 5}, {"320x240", 6},   {"320x240x32", 6},
      {"640x480", 9},     {"640X480", 9},     {"800x600", 10},  {"1024x768x32", 11},
      {"640x480x24", -1}, {"1280x720", -1},   {"640x480x", -1}, {"640x", -1},
      {"x480", -1},       {"640", -1},        {" 640x480", -1}, {"640x480 ", -1},
      {"+640x480", -1},   {"640x480x032", 9}, {"0640x480", 9},  {"99999999x480", -1},
      {"640*480", -1},    {"", -1},
  };
  for (const Case &c : kCases)
    EXPECT_EQ(VideoModeIndexOf(c.text), c.index) << c.text;
}

TEST(ViewerOptionsTest, VariablesChooseOrAreRefused) {
  struct Case {
    Environment environment;
    bool good;
    bool modeGiven;
    int32_t modeIndex;
    bool fullscreen;
    bool vsync;
    const char *faultStart;
  };
  // Unset or empty input leaves mode 9 with full screen and vsync on. Fullscreen alone also sets
  // modeGiven, while vsync alone does not. In the refused rows the four values after good are
  // fillers that the loop does not compare.
  const Case kCases[] = {
      {{nullptr, nullptr, nullptr}, true, false, 9, true, true, ""},
      {{"", "", ""}, true, false, 9, true, true, ""},
      {{"800x600", "0", nullptr}, true, true, 10, false, true, ""},
      {{"640x480", "1", "0"}, true, true, 9, true, false, ""},
      {{"320x240x16", nullptr, "1"}, true, true, 0, true, true, ""},
      {{nullptr, "0", nullptr}, true, true, 9, false, true, ""},
      {{nullptr, nullptr, "0"}, true, false, 9, true, false, ""},
      {{"1280x720", "0", nullptr}, false, false, 0, false, false, "VORLANIX_MODE=1280x720: "},
      {{"800x600", "yes", nullptr}, false, false, 0, false, false, "VORLANIX_FULLSCREEN=yes: "},
      {{nullptr, "10", nullptr}, false, false, 0, false, false, "VORLANIX_FULLSCREEN=10: "},
      {{nullptr, nullptr, "on"}, false, false, 0, false, false, "VORLANIX_VSYNC=on: "},
  };
  for (const Case &c : kCases) {
    ViewerOptions options;
    std::string fault;
    const std::string name = std::string(c.environment.mode ? c.environment.mode : "-") + " " +
                             (c.environment.fullscreen ? c.environment.fullscreen : "-") + " " +
                             (c.environment.vsync ? c.environment.vsync : "-");
    ASSERT_EQ(Read(c.environment, &options, &fault), c.good) << name;
    if (!c.good) {
      // With start 0, rfind can match only at position 0, so this tests the prefix and leaves the
      // rest of the message free.
      EXPECT_EQ(fault.rfind(c.faultStart, 0), 0u) << fault;
      continue;
    }
    EXPECT_EQ(options.modeGiven, c.modeGiven) << name;
    EXPECT_EQ(options.modeIndex, c.modeIndex) << name;
    EXPECT_EQ(options.fullscreen, c.fullscreen) << name;
    EXPECT_EQ(options.waitForRefresh, c.vsync) << name;
  }
}

// A refused mode names every mode there is, in the forms the variable takes.
TEST(ViewerOptionsTest, ARefusedModeNamesTheTwelve) {
  ViewerOptions options;
  std::string fault;
  // 1x1 has the form of a mode but matches none of the twelve.
  ASSERT_FALSE(Read({"1x1", nullptr, nullptr}, &options, &fault));
  for (const char *mode :
       {"320x240x16", "400x300x16", "512x384x16", "640x480x16", "800x600x16", "1024x768x16",
        "320x240x32", "400x300x32", "512x384x32", "640x480x32", "800x600x32", "1024x768x32"})
    EXPECT_NE(fault.find(mode), std::string::npos) << mode;
}

} // namespace
