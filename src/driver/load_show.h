// Loading the show: everything between an open GL context and the first frame of the timeline.
// The demo and the capture tool load it with the same steps; what differs between them is
// handed in.
#pragma once

#include <string>
#include <string_view>

struct ShowLoading {
  // Writes one console line of the start-up ("" for an empty line); nullptr writes none.
  void (*consoleLine)(std::string_view text) = nullptr;
  // Put before a fault of the archive on stderr.
  const char *faultPrefix = "";
  // Shows each frame of the loading display.
  void (*presenter)() = nullptr;
  // Starts the soundtrack once everything is loaded; nullptr when nothing plays.
  bool (*playMusic)() = nullptr;
  // The engine's debug lines and the report on the space key.
  bool debugMode = false;
};

// Opens vorlanix.yip, loads the flare positions, sets the render state, loads every asset and
// checks them, resets the matrices, the colour offset and the frame count, plays the music and
// starts the frame timer. A fault of the archive itself goes to stderr and loading goes on (the
// loaders then name the files they miss). False, with *fault naming the file, when the data
// lack something the parts index; nothing plays then.
bool LoadShow(const ShowLoading &how, std::string *fault);
