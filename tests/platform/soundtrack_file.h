// The soundtrack file for the music tests: PCM samples encoded by lame (VX_LAME_PATH).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Writes 16-bit samples as "vorlanix.mp3" in the current folder, at `kiloHertz` ("44.1",
// "22.05") in lame's channel mode `mode` ("s" stereo, interleaved; "m" mono). False when lame
// failed.
inline bool WriteSoundtrack(const std::vector<int16_t> &pcm, const char *kiloHertz,
                            const char *mode) {
  {
    std::ofstream raw("soundtrack.raw", std::ios::binary);
    raw.write(reinterpret_cast<const char *>(pcm.data()),
              static_cast<std::streamsize>(pcm.size() * 2));
    if (!raw)
      return false;
  }
  const std::string command = std::string(VX_LAME_PATH) + " --quiet -r -s " + kiloHertz +
                              " --bitwidth 16 --signed --little-endian -m " + mode +
                              " soundtrack.raw vorlanix.mp3 2>/dev/null";
  const bool made = std::system(command.c_str()) == 0;
  std::remove("soundtrack.raw");
  return made;
}
