// What the viewer can choose before a run, read from the environment the way SDL and Mesa take
// their settings: the command line itself only knows "-debug". The launchers (the installed
// vorlanix script, scripts/run) turn their long options into these variables.
//   VORLANIX_MODE=WxH or WxHxBITS   one of the setup dialog's twelve modes (WxH is 32 bit)
//   VORLANIX_FULLSCREEN=1|0         full screen or a window
//   VORLANIX_VSYNC=1|0              frames wait for the screen's refresh, or not
// Either of the first two skips the dialog; the other then keeps the dialog's preselection.
// An unset or empty variable is not given.
#pragma once

#include <cstdint>
#include <string>

struct ViewerOptions {
  bool modeGiven = false; // the dialog is skipped with the choice below
  int32_t modeIndex = 9;  // the dialog's list entry ("640x480 32bit")
  bool fullscreen = true; // the dialog's check box
  bool waitForRefresh = true;
};

// Reads the variables. On a value it refuses returns false with a message that names the
// variable and what it takes.
bool ReadViewerOptions(ViewerOptions *options, std::string *fault);

// The list index of a mode written WxH or WxHxBITS, -1 when it is none of the twelve.
int32_t VideoModeIndexOf(const std::string &text);
