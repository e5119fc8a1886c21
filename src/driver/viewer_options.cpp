/*
 * Turns environment variables into the viewer's choices, stopping at the first value it refuses
 * with a message in fault. A mode text goes through small readers that move a shared position
 * forward only on success, and the numbers are then looked up in VideoModeTable. Whatever isn't
 * given keeps the value the caller passed in.
 */
#include "driver/viewer_options.h"

#include "platform/setup_dialog.h"

#include <cstdlib>

namespace {

// Digits only, no sign or blank, at most five of them.
bool ReadNumber(const std::string &text, size_t *at, int32_t *value) {
  size_t end = *at;
  int32_t number = 0;
  // Five digits keep the number at 99999 or below, so it can't overflow. A sixth digit is left
  // unread, and VideoModeIndexOf then refuses the text.
  while (end < text.size() && end - *at < 5 && text[end] >= '0' && text[end] <= '9')
    number = number * 10 + (text[end++] - '0');
  if (end == *at)
    return false;
  *at = end;
  *value = number;
  return true;
}

bool ReadSeparator(const std::string &text, size_t *at) {
  if (*at >= text.size() || (text[*at] != 'x' && text[*at] != 'X'))
    return false;
  ++*at;
  return true;
}

const char *Variable(const char *name) {
  const char *value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// "1" or "0"; anything else is refused.
bool ReadSwitch(const char *name, bool *value, std::string *fault) {
  const char *text = Variable(name);
  if (!text)
    return true;
  const std::string given = text;
  if (given == "1" || given == "0") {
    *value = given == "1";
    return true;
  }
  *fault = std::string(name) + "=" + given + ": takes 1 or 0";
  return false;
}

std::string ModeNames() {
  std::string names;
  for (const VideoModeEntry &entry : VideoModeTable) {
    names += names.empty() ? "" : ", ";
    names += std::to_string(entry.width) + "x" + std::to_string(entry.height) + "x" +
             std::to_string(entry.colourBits);
  }
  return names;
}

} // namespace

int32_t VideoModeIndexOf(const std::string &text) {
  size_t at = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 32;
  if (!ReadNumber(text, &at, &width) || !ReadSeparator(text, &at) ||
      !ReadNumber(text, &at, &height))
    return -1;
  // Without a third number bits stays 32, so "640x480" finds the same entry as "640x480x32".
  // "640x480x" is refused, because a separator must be followed by digits.
  if (at < text.size() && (!ReadSeparator(text, &at) || !ReadNumber(text, &at, &bits)))
    return -1;
  if (at != text.size())
    return -1;
  for (int32_t i = 0; i < kVideoModeCount; ++i) {
    const VideoModeEntry &entry = VideoModeTable[i];
    if (entry.width == width && entry.height == height && entry.colourBits == bits)
      return i;
  }
  return -1;
}

bool ReadViewerOptions(ViewerOptions *options, std::string *fault) {
  if (const char *mode = Variable("VORLANIX_MODE")) {
    // A refused mode leaves -1 here, so the options are not usable as an index after a false
    // return.
    options->modeIndex = VideoModeIndexOf(mode);
    if (options->modeIndex < 0) {
      *fault =
          std::string("VORLANIX_MODE=") + mode +
          ": not one of the setup dialog's twelve modes, WxH (32 bit) or WxHxBITS: " + ModeNames();
      return false;
    }
    options->modeGiven = true;
  }
  if (Variable("VORLANIX_FULLSCREEN"))
    options->modeGiven = true;
  // The && stops at the first refusal, so fault holds one message.
  return ReadSwitch("VORLANIX_FULLSCREEN", &options->fullscreen, fault) &&
         ReadSwitch("VORLANIX_VSYNC", &options->waitForRefresh, fault);
}
