// The setup dialog's contents and its command handling, apart from the toolkit that draws it.
#pragma once

#include <cstdint>

struct VideoModeEntry {
  const char *label;
  int32_t width;
  int32_t height;
  int32_t colourBits;
};

constexpr int32_t kVideoModeCount = 12;
// The list entries in the order they are added; an entry's position is its index.
extern const VideoModeEntry VideoModeTable[kVideoModeCount];
extern const char kPreselectedModeLabel[]; // "640x480 32bit"

// Control ids of the dialog.
constexpr int32_t kStartButtonId = 1;
constexpr int32_t kExitButtonId = 2;
constexpr int32_t kModeListId = 1000;
constexpr int32_t kFullscreenBoxId = 1001;

extern bool SetupFinished; // closed by either button
extern bool SetupStarted;  // closed by "Start": the dialog's result

// The list's search for an entry: the first whose label begins with text (ignoring case),
// -1 when there is none.
int32_t FindVideoModeEntry(const char *text);

// A button was pressed. fullscreenChecked and selectedIndex (-1 for no selection) are what
// the controls show at that moment. Returns true when the id was a button of the dialog;
// "Start" stores the choice in SelectedMode, either button finishes the dialog.
bool SetupDialogCommand(int32_t id, bool fullscreenChecked, int32_t selectedIndex);

// Back to the state before the dialog ran (tests).
void ResetSetupDialog();
