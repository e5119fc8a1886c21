/*
 * Checks procedurally generated RGB images by measurable properties such as size, brightness
 * counts, black borders, colour spread and seam roughness, rather than against stored reference
 * pictures. Small accessors fetch the images through one process-wide cache keyed by a string, so
 * tests share the generated bytes and do not depend on running order. A test then wraps the bytes
 * in a view with the expected dimensions and asserts thresholds on what it measures. The last test
 * leaves the cache aside and reads back a small PPM file from the temporary directory.
 */
#include "content/images/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

// Holds a reference, so the vector must outlive the view. Nothing checks indices: rgb must contain
// width * height * 3 bytes, stored row by row with three bytes a pixel.
struct View {
  const std::vector<uint8_t> &rgb;
  int width, height;
  // The size_t cast makes the whole offset unsigned size_t arithmetic. In a 256-wide image, pixel
  // (1, 100) starts at byte (100 * 256 + 1) * 3 = 76803.
  int Max(int x, int y) const {
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return std::max(std::max(p[0], p[1]), p[2]);
  }
  // A high result means all three channels are high, so the pixel is near white. Max minus Min
  // measures how far a pixel is from grey.
  int Min(int x, int y) const {
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return std::min(std::min(p[0], p[1]), p[2]);
  }
  // Brightest channel anywhere in the rectangle [x0, x1) x [y0, y1).
  int MaxIn(int x0, int y0, int x1, int y1) const {
    int m = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        m = std::max(m, Max(x, y));
    return m;
  }
  // Level 0 matches every pixel, so subtracting the count for level 16 from the count for level 0
  // gives the number of pixels darker than 16.
  int CountAtLeast(int x0, int y0, int x1, int y1, int level) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += Max(x, y) >= level;
    return n;
  }
  // With border 8 on a 256-wide image this covers columns 0 to 7 and 248 to 255, and the same
  // rows.
  int MaxBorder(int border) const {
    int m = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (x < border || y < border || x >= width - border || y >= height - border)
          m = std::max(m, Max(x, y));
    return m;
  }
  // Mean channel difference between two columns (wrapping) or two rows.
  double ColumnStep(int a, int b) const {
    // The bytes promote to int before the subtraction, so a negative difference reaches abs
    // intact. No index is wrapped here: the caller asks for the seam by passing (255, 0).
    double sum = 0;
    for (int y = 0; y < height; ++y)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(rgb[(static_cast<size_t>(y) * width + a) * 3 + c] -
                        rgb[(static_cast<size_t>(y) * width + b) * 3 + c]);
    return sum / (height * 3);
  }
  double RowStep(int a, int b) const {
    double sum = 0;
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(rgb[(static_cast<size_t>(a) * width + x) * 3 + c] -
                        rgb[(static_cast<size_t>(b) * width + x) * 3 + c]);
    return sum / (width * 3);
  }
};

// Each picture is made once and shared by the tests below; the determinism test makes its
// own second copies to compare.
const std::vector<uint8_t> &Cached(const std::string &key,
                                   std::vector<uint8_t> (*make)(const std::string &)) {
  // Inserting into a std::map leaves references to other entries valid, so a test may hold one
  // image while further ones are generated.
  static std::map<std::string, std::vector<uint8_t>> cache;
  auto it = cache.find(key);
  if (it == cache.end())
    it = cache.emplace(key, make(key)).first;
  return it->second;
}

// The lambda captures nothing, because it must convert to a plain function pointer; the name
// therefore travels inside the key. The prefix keeps a material from colliding with keys such as
// "logo", and substr(2) removes it again.
const std::vector<uint8_t> &Material(const std::string &name) {
  return Cached("m:" + name, [](const std::string &k) { return MakeMaterialTexture(k.substr(2)); });
}
const std::vector<uint8_t> &Flare() {
  return Cached("flare", [](const std::string &) { return MakeLensFlare(); });
}
const std::vector<uint8_t> &Scroller() {
  return Cached("scroller", [](const std::string &) { return MakeScroller(); });
}
const std::vector<uint8_t> &Logo() {
  return Cached("logo", [](const std::string &) { return MakeLogo(); });
}
// Caption 7 is stored under "c:7", and the generator recovers 7 from the text after the prefix.
const std::vector<uint8_t> &Caption(int i) {
  return Cached("c:" + std::to_string(i),
                [](const std::string &k) { return MakeCaption(std::stoi(k.substr(2))); });
}
const std::vector<uint8_t> &Picture(int i) {
  return Cached("p:" + std::to_string(i),
                [](const std::string &k) { return MakePicture(std::stoi(k.substr(2))); });
}

const char *const kMaterialNames[] = {
    "glow",    "ring",   "beam",   "nebula", "stars",  "grid",  "panel", "screen0",
    "metal",   "rock",   "marble", "floor",  "water",  "lava",  "ice",   "wood",
    "circuit", "letter", "sky",    "tunnel", "plasma", "morph", "ring2", "xyzzy",
};

TEST(Images, EveryPictureHasItsSize) {
  struct Case {
    size_t got, want;
  };
  std::vector<Case> cases = {
      {Flare().size(), 256 * 256 * 3},
      {Scroller().size(), 512 * 1024 * 3},
      {Logo().size(), 512 * 512 * 3},
  };
  for (int i = 0; i < 13; ++i)
    cases.push_back({Caption(i).size(), 256 * 32 * 3});
  for (int i = 0; i < 11; ++i)
    cases.push_back({Picture(i).size(), 256 * 256 * 3});
  for (const char *name : kMaterialNames)
    cases.push_back({Material(name).size(), 256 * 256 * 3});
  // The index printed on failure identifies the image: 0 to 2 are the fixed ones, 3 to 15
  // captions, 16 to 26 pictures, and 27 onwards follow kMaterialNames.
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << i;
}

// The left side comes from the cache and the right side is generated afresh, so output that
// depended on state left by an earlier call would show as a mismatch.
TEST(Images, SameBytesOnEveryCall) {
  EXPECT_EQ(Flare(), MakeLensFlare());
  EXPECT_EQ(Scroller(), MakeScroller());
  EXPECT_EQ(Logo(), MakeLogo());
  EXPECT_EQ(Caption(7), MakeCaption(7));
  EXPECT_EQ(Picture(4), MakePicture(4));
  for (const char *name : {"panel", "circuit", "stars", "beam", "screen3"})
    EXPECT_EQ(Material(name), MakeMaterialTexture(name)) << name;
}

TEST(Images, LensFlareIsLightOnBlackWithBlackEdges) {
  const std::vector<uint8_t> &img = Flare();
  const View v{img, 256, 256};
  EXPECT_LE(v.MaxBorder(8), 2);
  EXPECT_GE(v.MaxIn(124, 124, 132, 132), 240); // white-hot core
  // The corners, beyond the ring, are dark.
  EXPECT_LE(v.MaxIn(0, 0, 40, 40), 4);
}

TEST(Images, CaptionsShowLightWordsOnBlack) {
  std::set<std::vector<uint8_t>> seen;
  for (int i = 0; i < 13; ++i) {
    const std::vector<uint8_t> &img = Caption(i);
    const View v{img, 256, 32};
    EXPECT_EQ(v.MaxBorder(1), 0) << i;
    // Letters in the middle band, most of the strip black.
    EXPECT_GE(v.CountAtLeast(0, 10, 256, 22, 200), 40) << i;
    // At least 4096 of the 8192 pixels must be darker than 16.
    EXPECT_GE(v.CountAtLeast(0, 0, 256, 32, 0) - v.CountAtLeast(0, 0, 256, 32, 16), 256 * 32 / 2)
        << i;
    seen.insert(img);
  }
  EXPECT_EQ(seen.size(), 13u);
}

TEST(Images, ScrollerStartsAtTheTopAndIsMostlyBlack) {
  const std::vector<uint8_t> &img = Scroller();
  const View v{img, 512, 1024};
  EXPECT_EQ(v.MaxBorder(1), 0);
  EXPECT_GE(v.CountAtLeast(0, 0, 512, 128, 200), 500);    // the title
  EXPECT_GE(v.CountAtLeast(0, 512, 512, 1024, 200), 500); // text further down too
  EXPECT_LE(v.CountAtLeast(0, 0, 512, 1024, 24), 512 * 1024 / 4);
}

TEST(Images, LogoLeavesTheUpperThirdBlack) {
  const std::vector<uint8_t> &img = Logo();
  const View v{img, 512, 512};
  // Rows 0 to 170 must be exactly black; 171 is a third of 512 rounded up, which leaves 341 rows
  // for the logo.
  EXPECT_EQ(v.MaxIn(0, 0, 512, 171), 0);
  EXPECT_EQ(v.MaxBorder(1), 0);
  EXPECT_GE(v.CountAtLeast(0, 171, 512, 512, 220), 5000);
  EXPECT_LE(v.CountAtLeast(0, 171, 512, 512, 24), 512 * 341 / 2);
}

TEST(Images, PicturesAreOpaqueColourfulAndDifferent) {
  std::set<std::vector<uint8_t>> seen;
  for (int i = 0; i < 11; ++i) {
    const std::vector<uint8_t> &img = Picture(i);
    const View v{img, 256, 256};
    long lit = 0, colourful = 0;
    // Skipping four pixels on each side keeps the light frame out of both counts, leaving 248 x
    // 248 = 61504 pixels.
    for (int y = 4; y < 252; ++y)
      for (int x = 4; x < 252; ++x) {
        lit += v.Max(x, y) >= 40;
        colourful += v.Max(x, y) - v.Min(x, y) >= 60;
      }
    EXPECT_GE(lit, 248 * 248 / 2) << i;
    EXPECT_GE(colourful, 248 * 248 / 5) << i;
    // The frame: a light line just inside the edge all round.
    EXPECT_GE(v.Min(1, 100), 200) << i;
    // Column 254 is one pixel in from the last column, mirroring column 1. Using Min demands that
    // the line be light in all channels, not merely brightly coloured.
    EXPECT_GE(v.Min(254, 100), 200) << i;
    EXPECT_GE(v.Min(100, 1), 200) << i;
    EXPECT_GE(v.Min(100, 254), 200) << i;
    seen.insert(img);
  }
  EXPECT_EQ(seen.size(), 11u);
}

TEST(Images, AdditiveMaterialsAreLightOnBlack) {
  for (const char *name : {"glow", "ring", "ring3", "nebula", "stars", "grid", "beam"}) {
    const std::vector<uint8_t> &img = Material(name);
    const View v{img, 256, 256};
    EXPECT_GE(v.CountAtLeast(0, 0, 256, 256, 160), 100) << name;
    EXPECT_GE(v.CountAtLeast(0, 0, 256, 256, 0) - v.CountAtLeast(0, 0, 256, 256, 24), 256 * 256 / 5)
        << name;
  }
  // These shapes must fade out before the edge, since any light left there would show the square
  // outline when added to a scene.
  for (const char *name : {"glow", "ring", "ring5"}) {
    const std::vector<uint8_t> &img = Material(name);
    EXPECT_LE((View{img, 256, 256}.MaxBorder(2)), 3) << name;
  }
}

TEST(Images, RepeatingMaterialsTileWithoutSeams) {
  for (const char *name : {"metal", "rock", "floor", "grid", "tunnel", "water", "marble", "lava",
                           "ice", "wood", "circuit", "plasma", "nebula", "stars", "morph"}) {
    const std::vector<uint8_t> &img = Material(name);
    const View v{img, 256, 256};
    double across = 0, down = 0;
    for (int i = 0; i < 255; ++i) {
      // One index serves both directions because the image is square. The 255 neighbouring pairs
      // leave out the wrap itself.
      across = std::max(across, v.ColumnStep(i, i + 1));
      down = std::max(down, v.RowStep(i, i + 1));
    }
    // The wrap from the last column to the first is no rougher than the roughest ordinary step.
    EXPECT_LE(v.ColumnStep(255, 0), across * 1.2 + 2) << name;
    // A roughest step of 10 allows 14 at the seam; the added 2 leaves slack for nearly flat
    // textures.
    EXPECT_LE(v.RowStep(255, 0), down * 1.2 + 2) << name;
  }
}

TEST(Images, MaterialNamesPickDifferentTextures) {
  std::set<std::vector<uint8_t>> seen;
  for (const char *name : kMaterialNames)
    seen.insert(Material(name));
  for (int d = 0; d < 10; ++d)
    seen.insert(Material("screen" + std::to_string(d)));
  // The 24 listed names plus nine new screens make 33 distinct images.
  EXPECT_EQ(seen.size(), std::size(kMaterialNames) + 9); // "screen0" is in both lists
  // An unknown name still gets a colourful picture.
  const std::vector<uint8_t> &img = Material("qq7");
  const View v{img, 256, 256};
  EXPECT_GE(v.CountAtLeast(0, 0, 256, 256, 128), 256 * 256 / 4);
}

TEST(Images, WritePpmWritesAHeaderAndThePixels) {
  const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6};
  const std::string path = ::testing::TempDir() + "images_test.ppm";
  ASSERT_TRUE(WritePpm(path, rgb, 2, 1));
  std::FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The expected file is 11 header bytes plus 6 pixel bytes, so 64 leaves room for unwanted
  // trailing bytes to be read and fail the comparison.
  char buf[64] = {};
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  // Removed before the comparison, so a mismatch leaves no file behind, and after fclose, because
  // Windows refuses to delete an open file.
  std::remove(path.c_str());
  const std::string expected = std::string("P6\n2 1\n255\n") + "\x01\x02\x03\x04\x05\x06";
  EXPECT_EQ(std::string(buf, n), expected);
  // A 3 x 1 image needs 9 bytes and only 6 are given, so the mismatch must be reported as failure.
  EXPECT_FALSE(WritePpm(path, rgb, 3, 1));
  EXPECT_FALSE(WritePpm("/nonexistent-dir/x.ppm", rgb, 2, 1));
}

} // namespace
