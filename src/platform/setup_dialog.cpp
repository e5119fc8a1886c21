/*
 * Holds the setup dialog's state and turns button presses into a chosen video mode. The toolkit's
 * code fills its list from the table and passes the selected position back as an index; its loop
 * runs until SetupFinished is set, and SetupStarted then tells Start from Exit.
 */
#include "platform/setup_dialog.h"

#include "platform/platform.h"

#include <cctype>

VideoMode SelectedMode;
bool SetupFinished = false;
bool SetupStarted = false;

const VideoModeEntry VideoModeTable[kVideoModeCount] = {
    {"320x240 16bit", 320, 240, 16}, {"400x300 16bit", 400, 300, 16},
    {"512x384 16bit", 512, 384, 16}, {"640x480 16bit", 640, 480, 16},
    {"800x600 16bit", 800, 600, 16}, {"1024x768 16bit", 1024, 768, 16},
    {"320x240 32bit", 320, 240, 32}, {"400x300 32bit", 400, 300, 32},
    {"512x384 32bit", 512, 384, 32}, {"640x480 32bit", 640, 480, 32},
    {"800x600 32bit", 800, 600, 32}, {"1024x768 32bit", 1024, 768, 32},
};
const char kPreselectedModeLabel[] = "640x480 32bit";

int32_t FindVideoModeEntry(const char *text) {
  for (int32_t i = 0; i < kVideoModeCount; ++i) {
    const char *label = VideoModeTable[i].label;
    const char *t = text;
    // tolower needs a value in unsigned char's range, hence the casts.
    while (*t && *label &&
           std::tolower(static_cast<unsigned char>(*t)) ==
               std::tolower(static_cast<unsigned char>(*label))) {
      ++t;
      ++label;
    }
    // Text used up means a match, so "640x480" finds entry 3, the 16bit one; only the longer
    // "640x480 32bit" reaches entry 9.
    if (*t == '\0')
      return i;
  }
  return -1;
}

bool SetupDialogCommand(int32_t id, bool fullscreenChecked, int32_t selectedIndex) {
  if (id == kStartButtonId) {
    SelectedMode.fullscreen = fullscreenChecked;
    // With no selection (-1) the size and depth keep their earlier values, though the fullscreen
    // choice is already stored.
    if (selectedIndex >= 0 && selectedIndex < kVideoModeCount) {
      const VideoModeEntry &entry = VideoModeTable[selectedIndex];
      SelectedMode.width = entry.width;
      SelectedMode.height = entry.height;
      SelectedMode.colourBits = entry.colourBits;
    }
    SetupStarted = true;
    SetupFinished = true;
    return true;
  }
  if (id == kExitButtonId) {
    SetupFinished = true;
    return true;
  }
  return false;
}

void ResetSetupDialog() {
  SelectedMode = VideoMode{};
  SetupFinished = false;
  SetupStarted = false;
}
