// The pictures of the default data set: raw RGB, 3 bytes per pixel, rows left to right,
// the first row of the buffer is texture row t = 0 (the overlays draw it at the top).
// Every function returns width*height*3 bytes and the same bytes on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 256x256 texture for the material called `name` (at most 9 characters). The style comes
// from the name's prefix; a trailing digit varies colour and seed ("ring2", "screen7").
//   glow    soft radial light on black          ring    glowing concentric rings on black
//   beam    light streaks on black              nebula  coloured cloud noise on black
//   stars   star field on black                 grid    neon grid lines on black (tiles)
//   panel   sci-fi panel with lit details       screen  glowing display, each digit different
//   metal   brushed metal (tiles)               rock    rocky noise (tiles)
//   marble  veined marble (tiles)               floor   dark tiled reflective floor (tiles)
//   water   rippled water (tiles)               lava    glowing cracked lava (tiles)
//   ice     pale cracked ice (tiles)            wood    wood grain (tiles)
//   circuit circuit board traces (tiles)        letter  bright letter surface with gradient
//   sky     gradient sky                        tunnel  ribbed tunnel wall (tiles)
//   plasma  colourful plasma (tiles)            morph   colourful structured pattern
// Any other name gets a colourful plasma seeded from the name.
std::vector<uint8_t> MakeMaterialTexture(const std::string &name);

// "lens2.raw", 256x256: bright core, halo, streaks and a rainbow ring; black edges.
std::vector<uint8_t> MakeLensFlare();

// "1.gr".."9.gr", "a.gr".."d.gr" for index 0..12: 256x32, light words on black.
std::vector<uint8_t> MakeCaption(int index);

// "1.cry".."9.cry", "a.cry", "b.cry" for index 0..10: 256x256 opaque pictures with a frame.
std::vector<uint8_t> MakePicture(int index);

// "end.raw", 512x1024: the closing credits and greetings, first line at the top.
std::vector<uint8_t> MakeScroller();

// "vorlanix.raw", 512x512: the glowing name in the lower two thirds, black above.
std::vector<uint8_t> MakeLogo();

// size x size: the logo's first letter in the logo's light, for the program's icon.
std::vector<uint8_t> MakeLogoIcon(int size);

// Writes the bytes as a binary PPM (P6) to look at, whole or not at all; false (with *error
// naming the file) if the file cannot be written or the buffer does not hold width*height*3
// bytes.
bool WritePpm(const std::string &path, const std::vector<uint8_t> &rgb, int width, int height,
              std::string *error = nullptr);
