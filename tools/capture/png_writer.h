// A small PNG writer for captured frames: 8-bit RGB, uncompressed DEFLATE blocks (the program
// carries a decoder, not an encoder; captures are for looking at, not for shipping).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgb holds height rows of width*3 bytes, the first row at the top of the picture. The file is
// written whole or not at all; false with *error naming it.
bool WritePng(const std::string &path, const uint8_t *rgb, int width, int height,
              std::string *error);
std::vector<uint8_t> EncodePng(const uint8_t *rgb, int width, int height);
