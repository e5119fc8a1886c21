// The flat pictures laid over the show: lens flare, caption strips, the logo and the scroller.
// All of them are added onto the picture, so black means "nothing" and light shows.
#include <algorithm>
#include <cmath>
#include <string>

#include "content/images/canvas.h"
#include "content/images/images.h"
#include "content/images/text.h"

using namespace vximg;

namespace {

// Light text: a wide soft glow, a tighter halo and a bright core, all coloured separately.
void AddGlowingMask(Canvas &c, const Mask &m, Rgb core, Rgb halo, int haloRadius, Rgb glow,
                    int glowRadius) {
  const Mask near = Blur(m, haloRadius, 3);
  const Mask far = Blur(m, glowRadius, 3);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const float a = m.Get(x, y), n = near.Get(x, y), f = far.Get(x, y);
      c.Add(x, y, core * a + halo * (n * 1.4f) + glow * (f * 1.2f));
    }
}

// Zeroes a border so the texture's repeat wrap never bleeds light across an edge.
void ClearBorder(Canvas &c, int border) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (x < border || y < border || x >= c.width - border || y >= c.height - border)
        c.Set(x, y, {0, 0, 0});
}

const char *const kCaptions[13] = {
    "qwill!tarnhouse", "presents",      "vorlanix",       "a real-time",    "journey",
    "through light",   "and motion",    "code: kestrel",  "graphics: miro", "music: halden",
    "made by hand",    "for the party", "enjoy the ride",
};

} // namespace

std::vector<uint8_t> MakeLensFlare() {
  const int n = 256;
  Canvas c(n, n);
  const float cx = 127.5f, cy = 127.5f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = (x - cx) / 128.0f, dy = (y - cy) / 128.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float ang = std::atan2(dy, dx);
      Rgb col{0, 0, 0};
      // White-hot core and a warm halo around it.
      col = col + Rgb{1.0f, 1.0f, 1.0f} * std::exp(-r * r * 420.0f) * 1.6f;
      col = col + Rgb{1.0f, 0.85f, 0.6f} * std::exp(-r * r * 40.0f) * 0.75f;
      col = col + Rgb{0.55f, 0.45f, 0.7f} * std::exp(-r * 5.5f) * 0.35f;
      // Streaks: a long horizontal one, a shorter vertical one, faint diagonals.
      const float hs = std::exp(-std::fabs(dy) * 160.0f) * std::exp(-std::fabs(dx) * 2.2f);
      const float vs = std::exp(-std::fabs(dx) * 200.0f) * std::exp(-std::fabs(dy) * 4.5f);
      const float d1 = std::fabs(dx - dy) * 0.7071f, d2 = std::fabs(dx + dy) * 0.7071f;
      const float ds = (std::exp(-d1 * 260.0f) + std::exp(-d2 * 260.0f)) * std::exp(-r * 7.0f);
      col = col + Rgb{0.75f, 0.85f, 1.0f} * (hs * 1.1f) + Rgb{0.8f, 0.85f, 1.0f} * (vs * 0.6f) +
            Rgb{1.0f, 0.9f, 0.8f} * (ds * 0.5f);
      // Fine rays around the core.
      const float rays =
          std::pow(std::fabs(std::sin(ang * 9.0f + 0.4f)), 24.0f) * std::exp(-r * 9.0f) * 0.35f;
      col = col + Rgb{1.0f, 0.95f, 0.85f} * rays;
      // Rainbow ring: red outside, violet inside, as a lens splits the colours.
      const float ringR = 0.66f, ringW = 0.07f;
      const float t = (r - ringR) / ringW;
      if (std::fabs(t) < 1.0f) {
        const float a = 0.5f + 0.5f * std::cos(t * kPi);
        col = col + Hsv(0.75f * (0.5f - 0.5f * t), 0.9f, 1.0f) * (a * 0.55f);
      }
      // A faint second halo between core and ring.
      col = col + Rgb{0.5f, 0.6f, 1.0f} * (std::exp(-std::pow((r - 0.4f) / 0.06f, 2.0f)) * 0.08f);
      // Everything fades to black well before the square's edge.
      const float edge = 1.0f - Smoothstep(0.78f, 0.97f, r);
      c.Set(x, y, col * edge);
    }
  ClearBorder(c, 1);
  return ToBytes(c);
}

std::vector<uint8_t> MakeCaption(int index) {
  const int w = 256, h = 32;
  Canvas c(w, h);
  if (index < 0 || index > 12)
    return ToBytes(c);
  FontsScope fonts;
  TextStyle style;
  style.font = FontStyle::kSansBold;
  style.size = 22.0f;
  style.tracking = 0.5f;
  const std::string text = kCaptions[index];
  // Shrink long phrases so they fit with room for the glow.
  float width = MeasureText(fonts.fonts, text, style);
  while (width > w - 16 && style.size > 10.0f) {
    style.size -= 1.0f;
    width = MeasureText(fonts.fonts, text, style);
  }
  float ascent = 0, descent = 0;
  TextExtent(fonts.fonts, style, &ascent, &descent);
  Mask m(w, h);
  // Centre on the x-height band so lowercase words sit in the middle of the strip.
  const float baseline = h * 0.5f + style.size * 0.30f;
  DrawText(fonts.fonts, m, text, style, (w - width) * 0.5f, baseline);
  const float hue = 0.52f + 0.03f * static_cast<float>(index % 5);
  AddGlowingMask(c, m, Rgb{1.0f, 1.0f, 1.0f}, Hsv(hue, 0.55f, 0.55f), 1,
                 Hsv(hue + 0.05f, 0.8f, 0.5f), 3);
  ClearBorder(c, 1);
  return ToBytes(c);
}

namespace {

// The logo's light on black: letters filled ice white running into violet, a lit rim, a blue
// halo and a wide violet glow, their reflection on an unseen floor below the baseline, and a
// light streak with a spark through the letters around streakX. Glow, reflection and streak
// grow with the font size (158 is the logo's own).
void DrawLogoText(Canvas &c, const std::string &text, const TextStyle &style, float baseline,
                  float streakX) {
  const int n = c.width;
  const float scale = style.size / 158.0f;
  FontsScope fonts;
  const float width = MeasureText(fonts.fonts, text, style);
  Mask m(c.width, c.height);
  DrawText(fonts.fonts, m, text, style, (n - width) * 0.5f, baseline);
  const float top = baseline - style.size * 0.56f; // the x-height

  // An inner rim where the coverage falls off, for a lit edge on each letter.
  const Mask soft = Blur(m, static_cast<int>(2 * scale), 2);
  const Mask near = Blur(m, static_cast<int>(4 * scale), 3);
  const Mask far = Blur(m, static_cast<int>(18 * scale), 3);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < n; ++x) {
      const float a = m.Get(x, y);
      const float t = Clamp01((y - top) / (baseline - top));
      // Ice white at the top of the letters running into violet at their foot.
      const Rgb fill =
          Mix(Rgb{0.75f, 0.95f, 1.0f}, Rgb{0.55f, 0.2f, 0.95f}, Smoothstep(0.1f, 1.0f, t));
      const float rim = Clamp01((a - soft.Get(x, y)) * 3.0f + (1.0f - soft.Get(x, y)) * a);
      Rgb col = fill * (a * 0.85f) + Rgb{1.0f, 1.0f, 1.0f} * (rim * 0.5f);
      col = col + Rgb{0.25f, 0.55f, 1.0f} * (near.Get(x, y) * (1.0f - a) * 0.8f);
      col = col + Rgb{0.4f, 0.15f, 0.85f} * (far.Get(x, y) * 0.75f);
      c.Add(x, y, col);
    }
  // Reflection on an unseen floor: mirrored at the baseline, fading and a little blurred.
  const Mask refl = Blur(m, static_cast<int>(1 * scale), 2);
  const int gap = static_cast<int>(4 * scale);
  for (int y = static_cast<int>(baseline) + gap; y < c.height; ++y) {
    const int src = 2 * static_cast<int>(baseline) + gap - y;
    const float fade = 0.35f * std::exp(-(y - baseline) / (28.0f * scale));
    for (int x = 0; x < n; ++x) {
      const float a = refl.Get(x, src);
      if (a > 0)
        c.Add(x, y, Rgb{0.45f, 0.3f, 0.95f} * (a * fade));
    }
  }
  // A thin horizon line and a light streak through the name, with a spark where they cross.
  const float sy = top + (baseline - top) * 0.45f;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = (x - streakX) / (n * 0.5f);
      const float dy = (y - sy) / (2.2f * scale);
      const float streak = std::exp(-dy * dy) * std::exp(-std::fabs(dx) * 2.5f) * 0.9f;
      const float hy = (y - baseline - 3.0f * scale) / (1.2f * scale);
      const float horizon = std::exp(-hy * hy) * std::exp(-dx * dx * 1.5f) * 0.35f;
      const float r2 = dx * dx * 60.0f + (y - sy) * (y - sy) * (0.02f / (scale * scale));
      const float spark = std::exp(-r2 * 4.0f) * 0.8f;
      c.Add(x, y, Rgb{0.7f, 0.85f, 1.0f} * (streak + spark) + Rgb{0.5f, 0.35f, 1.0f} * horizon);
    }
}

} // namespace

std::vector<uint8_t> MakeLogo() {
  const int n = 512;
  Canvas c(n, n);
  TextStyle style;
  style.font = FontStyle::kSansBold;
  style.size = 158.0f;
  // The quad is twice as wide as the picture on screen and 1.125 times as tall: squeeze.
  style.xScale = 0.5625f;
  style.tracking = 5.0f;
  // The visible band is rows 171 to 511: the name sits in its middle, its reflection below.
  DrawLogoText(c, "vorlanix", style, 345.0f, n * 0.62f);
  // Upper third stays black: it is above the screen.
  for (int y = 0; y < n / 3 + 1; ++y)
    for (int x = 0; x < n; ++x)
      c.Set(x, y, {0, 0, 0});
  ClearBorder(c, 1);
  return ToBytes(c);
}

std::vector<uint8_t> MakeLogoIcon(int size) {
  Canvas c(size, size);
  TextStyle style;
  style.font = FontStyle::kSansBold;
  style.size = size * 0.9f;
  // The name's first letter with its glow, reflection and spark, a little above the middle.
  DrawLogoText(c, "v", style, size * 0.72f, size * 0.5f);
  return ToBytes(c);
}

std::vector<uint8_t> MakeScroller() {
  const int w = 512, h = 1024;
  Canvas c(w, h);
  FontsScope fonts;
  enum Kind { kTitle, kHeading, kBody, kRule, kGap };
  struct Line {
    const char *text;
    float size;
    Kind kind;
  };
  const Line lines[] = {
      {"vorlanix", 70, kTitle},
      {"a qwill!tarnhouse production", 21, kBody},
      {"", 0, kRule},
      {"code", 25, kHeading},
      {"kestrel", 22, kBody},
      {"", 0, kGap},
      {"graphics", 25, kHeading},
      {"miro  &  solenne", 22, kBody},
      {"", 0, kGap},
      {"music", 25, kHeading},
      {"halden", 22, kBody},
      {"", 0, kRule},
      {"greetings to", 27, kHeading},
      {"arcturon  *  bleepwerk", 20, kBody},
      {"cobalt nine  *  dunefall", 20, kBody},
      {"echoprism  *  fennec labs", 20, kBody},
      {"glasswing  *  hexaflux", 20, kBody},
      {"ironvale  *  junebug", 20, kBody},
      {"kalidor  *  lumenrot", 20, kBody},
      {"mossgarden  *  nullpointe", 20, kBody},
      {"orbiteers  *  polyhymn", 20, kBody},
      {"quartzline  *  sundial", 20, kBody},
      {"and everyone at the party", 20, kBody},
      {"", 0, kRule},
      {"thank you for watching", 26, kHeading},
      {"", 0, kGap},
      {"see you at the next one", 20, kBody},
  };
  auto styleOf = [](const Line &l) {
    TextStyle style;
    style.font = FontStyle::kSansBold;
    style.size = l.size;
    // The quad stretches the picture more upwards than sideways.
    style.xScale = 0.85f;
    style.tracking = l.kind == kTitle ? 4.0f : 0.5f;
    return style;
  };
  // Lay out twice: measure, then spread the spare height over the rules and gaps so the text
  // runs from the top of the picture to near its foot.
  float used = 0;
  int spacers = 0;
  for (const Line &l : lines) {
    if (l.kind == kRule || l.kind == kGap) {
      ++spacers;
      continue;
    }
    float ascent = 0, descent = 0;
    TextExtent(fonts.fonts, styleOf(l), &ascent, &descent);
    used += ascent + descent + 6.0f;
  }
  const float top = 36.0f, bottom = 990.0f;
  const float spacer = std::max(12.0f, (bottom - top - used) / spacers);
  Mask body(w, h), heads(w, h), rules(w, h);
  float y = top;
  for (const Line &l : lines) {
    if (l.kind == kRule || l.kind == kGap) {
      if (l.kind == kRule) {
        // A short glowing bar with a bright middle divides the sections.
        const int ry = static_cast<int>(y + spacer * 0.5f);
        for (int x = 156; x < 356; ++x) {
          const float d = std::fabs(x - 255.5f) / 100.0f;
          rules.At(x, ry) = 1.0f - d * d;
        }
      }
      y += spacer;
      continue;
    }
    const TextStyle style = styleOf(l);
    float ascent = 0, descent = 0;
    TextExtent(fonts.fonts, style, &ascent, &descent);
    y += ascent;
    const float width = MeasureText(fonts.fonts, l.text, style);
    DrawText(fonts.fonts, l.kind == kBody ? body : heads, l.text, style, (w - width) * 0.5f, y);
    y += descent + 6.0f;
  }
  AddGlowingMask(c, body, Rgb{0.95f, 0.95f, 1.0f}, Rgb{0.2f, 0.3f, 0.5f}, 1,
                 Rgb{0.1f, 0.15f, 0.35f}, 4);
  AddGlowingMask(c, heads, Rgb{1.0f, 0.95f, 0.8f}, Rgb{0.6f, 0.35f, 0.15f}, 2,
                 Rgb{0.5f, 0.2f, 0.4f}, 8);
  AddGlowingMask(c, rules, Rgb{0.9f, 0.8f, 1.0f}, Rgb{0.5f, 0.3f, 0.9f}, 2, Rgb{0.3f, 0.2f, 0.7f},
                 6);
  ClearBorder(c, 1);
  return ToBytes(c);
}
