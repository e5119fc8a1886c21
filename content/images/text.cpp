/*
 * Measures and draws single lines of text with FreeType. OpenTextFonts loads both faces into a
 * TextFonts, which the other calls borrow until CloseTextFonts frees it. The faces are shared and
 * hold the current size, so each measuring or drawing call sets its style first. MeasureText and
 * DrawText advance a pen by kerning, linear advance and tracking; DrawText also renders each glyph
 * and merges it into the mask.
 */
#include "content/images/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vximg {

struct TextFonts {
  FT_Library library = nullptr;
  FT_Face faces[2] = {};
};

namespace {

// Debian puts DejaVu under truetype/dejavu; the others cover distributions we might meet.
const char *const kFontDirs[] = {
    "/usr/share/fonts/truetype/dejavu/",
    "/usr/share/fonts/dejavu/",
    "/usr/share/fonts/TTF/",
    "/usr/local/share/fonts/",
};

// The order must follow FontStyle, whose value indexes the faces loaded from this list: kSansBold
// is 0, kSans is 1.
const char *const kFontFiles[] = {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"};
constexpr int kFaceCount = 2;

[[noreturn]] void FontMissing(const char *file) {
  std::fprintf(stderr, "vorlanix-content: font %s not found; tried:", file);
  for (const char *dir : kFontDirs)
    std::fprintf(stderr, " %s%s", dir, file);
  std::fprintf(stderr, "\n(install the Debian package fonts-dejavu-core)\n");
  std::exit(EXIT_FAILURE);
}

// Selects the face and sets its size anew, since the previous call may have left another style's
// size on it. At 72 dpi a point equals a pixel, so size 16 with xScale 0.5 gives h = 1024 and w =
// 512, a letter 16 pixels high at half width.
FT_Face Face(TextFonts *fonts, const TextStyle &style) {
  FT_Face face = fonts->faces[static_cast<int>(style.font)];
  // 26.6 fixed point; a narrower char width squeezes the letters for stretched quads.
  const FT_F26Dot6 h = static_cast<FT_F26Dot6>(std::lround(style.size * 64.0f));
  const FT_F26Dot6 w = static_cast<FT_F26Dot6>(std::lround(style.size * style.xScale * 64.0f));
  FT_Set_Char_Size(face, w, h, 72, 72);
  return face;
}

// Unhinted outlines keep the squeezed shapes true; the pictures are filtered anyway.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING;

} // namespace

TextFonts *OpenTextFonts() {
  TextFonts *fonts = new TextFonts;
  if (FT_Init_FreeType(&fonts->library) != 0) {
    std::fprintf(stderr, "vorlanix-content: FreeType failed to start\n");
    delete fonts;
    std::exit(EXIT_FAILURE);
  }
  for (int i = 0; i < kFaceCount; ++i) {
    for (const char *dir : kFontDirs) {
      const std::string path = std::string(dir) + kFontFiles[i];
      if (FT_New_Face(fonts->library, path.c_str(), 0, &fonts->faces[i]) == 0)
        break;
      // Keeps the slot null after a failed try, so the check after the loop sees whether any
      // folder had the file.
      fonts->faces[i] = nullptr;
    }
    if (!fonts->faces[i]) {
      // FontMissing does not return, so the fonts opened so far are released first.
      CloseTextFonts(fonts);
      FontMissing(kFontFiles[i]);
    }
  }
  return fonts;
}

void CloseTextFonts(TextFonts *fonts) {
  if (!fonts)
    return;
  // Faces go before the library that owns them. Null entries are skipped because OpenTextFonts
  // also calls this with only part of the faces loaded.
  for (FT_Face &f : fonts->faces)
    if (f)
      FT_Done_Face(f);
  if (fonts->library)
    FT_Done_FreeType(fonts->library);
  delete fonts;
}

// The face metrics are in 1/64 pixel, and FreeType counts the descender negative below the
// baseline, hence the changed sign.
void TextExtent(TextFonts *fonts, const TextStyle &style, float *ascent, float *descent) {
  FT_Face face = Face(fonts, style);
  *ascent = static_cast<float>(face->size->metrics.ascender) / 64.0f;
  *descent = -static_cast<float>(face->size->metrics.descender) / 64.0f;
}

namespace {

// The kerning between two glyphs in pixels, 0 where the face has none.
float Kerning(FT_Face face, FT_UInt prev, FT_UInt glyph) {
  // Glyph index 0 means no previous letter or a character the face lacks; neither is kerned.
  FT_Vector k;
  if (prev && glyph && FT_HAS_KERNING(face) &&
      FT_Get_Kerning(face, prev, glyph, FT_KERNING_UNFITTED, &k) == 0)
    return static_cast<float>(k.x) / 64.0f;
  return 0.0f;
}

} // namespace

// Empty text measures 0. Tracking goes only between letters: three letters with tracking 2 gain 4
// pixels, not 6.
float MeasureText(TextFonts *fonts, const std::string &text, const TextStyle &style) {
  FT_Face face = Face(fonts, style);
  float pen = 0.0f;
  FT_UInt prev = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Each byte is looked up as a character code of its own; the cast keeps bytes from 128 up from
    // turning negative.
    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(text[i]));
    pen += Kerning(face, prev, glyph);
    if (FT_Load_Glyph(face, glyph, kLoadFlags) == 0)
      pen += static_cast<float>(face->glyph->linearHoriAdvance) / 65536.0f;
    if (i + 1 < text.size())
      pen += style.tracking;
    prev = glyph;
  }
  return pen;
}

void DrawText(TextFonts *fonts, Mask &mask, const std::string &text, const TextStyle &style,
              float x, float baseline) {
  FT_Face face = Face(fonts, style);
  float pen = x;
  FT_UInt prev = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(text[i]));
    pen += Kerning(face, prev, glyph);
    prev = glyph;
    // Place the outline at the fractional pen position so spacing stays even.
    const float px = std::floor(pen), fracx = pen - px;
    const float py = std::floor(baseline), fracy = baseline - py;
    // FreeType's y axis points up and the mask's down, so the vertical fraction is negated. A pen
    // at 10.25 and a baseline at 20.5 give px = 10, py = 20 and delta = (16, -32).
    FT_Vector delta = {static_cast<FT_Pos>(std::lround(fracx * 64.0f)),
                       static_cast<FT_Pos>(std::lround(-fracy * 64.0f))};
    FT_Set_Transform(face, nullptr, &delta);
    const bool ok = FT_Load_Glyph(face, glyph, kLoadFlags | FT_LOAD_RENDER) == 0;
    // The transform stays on the shared face, so it is cleared before the load result is looked
    // at.
    FT_Set_Transform(face, nullptr, nullptr);
    if (!ok)
      continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bm = slot->bitmap;
    const int left = static_cast<int>(px) + slot->bitmap_left;
    // bitmap_top counts upward from the baseline to the top row: with py = 20 and bitmap_top = 12
    // the glyph starts at mask row 8.
    const int top = static_cast<int>(py) - slot->bitmap_top;
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      for (unsigned r = 0; r < bm.rows; ++r) {
        // Rows are pitch bytes apart, which can differ from the bitmap width.
        const unsigned char *row = bm.buffer + static_cast<long>(r) * bm.pitch;
        for (unsigned c = 0; c < bm.width; ++c) {
          const int mx = left + static_cast<int>(c), my = top + static_cast<int>(r);
          // Clips pixel by pixel, so text may hang over any edge of the mask.
          if (mx < 0 || my < 0 || mx >= mask.width || my >= mask.height)
            continue;
          const float v = static_cast<float>(row[c]) / 255.0f;
          // Keeping the larger coverage stops overlapping letters from adding up beyond 1.
          float &dst = mask.At(mx, my);
          if (v > dst)
            dst = v;
        }
      }
    }
    pen += static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
    if (i + 1 < text.size())
      pen += style.tracking;
  }
}

} // namespace vximg
