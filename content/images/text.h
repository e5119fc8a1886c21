// Text into coverage masks with FreeType and a DejaVu font from the system.
#pragma once

#include <string>

#include "content/images/canvas.h"

namespace vximg {

// Both faces come with the Debian package fonts-dejavu-core.
enum class FontStyle { kSansBold, kSans };

struct TextFonts; // the FreeType library and the faces, opened once per picture

// Opens the fonts; a missing font file ends the program with a message naming the paths tried,
// since every text picture depends on it.
TextFonts *OpenTextFonts();
void CloseTextFonts(TextFonts *fonts);

struct FontsScope {
  TextFonts *fonts;
  FontsScope() : fonts(OpenTextFonts()) {}
  ~FontsScope() { CloseTextFonts(fonts); }
  FontsScope(const FontsScope &) = delete;
  FontsScope &operator=(const FontsScope &) = delete;
};

struct TextStyle {
  FontStyle font = FontStyle::kSansBold;
  float size = 16.0f;    // pixel height of the em
  float xScale = 1.0f;   // horizontal squeeze, for quads that stretch the picture
  float tracking = 0.0f; // extra pixels between letters
};

// Width in pixels of one line of text.
float MeasureText(TextFonts *fonts, const std::string &text, const TextStyle &style);

// Adds coverage (max) of one line into `mask` with the pen starting at x and the baseline at y.
void DrawText(TextFonts *fonts, Mask &mask, const std::string &text, const TextStyle &style,
              float x, float baseline);

// Ascender and descender (positive, below the baseline) of the style, in pixels.
void TextExtent(TextFonts *fonts, const TextStyle &style, float *ascent, float *descent);

} // namespace vximg
