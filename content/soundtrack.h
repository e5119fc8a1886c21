// "vorlanix.mp3": the soundtrack, written and then decoded again to check that it lasts past
// the end of the show (the run ends when playback passes byte 22600000 of 16-bit stereo).
#pragma once

#include <cstdint>
#include <string>

constexpr uint64_t kShowEndBytes = 22600000;

// Writes the MP3 to `path`; false with a message if it cannot be made, written or is too
// short. Built without the soundtrack generator it writes nothing and says so.
bool WriteSoundtrack(const std::string &path, std::string *error);

// Decoded length in bytes of 16-bit stereo PCM at 44100 Hz, or -1 if it does not decode.
int64_t DecodedLength(const std::string &path, std::string *error);
