// The show rendered offline through the capture path (Mesa's llvmpipe in SDL's offscreen
// driver) at small size, frame by frame from the start as a viewer would see it, and compared
// at chosen positions with reference pictures kept beside this file. It catches what the call
// lists of the unit tests cannot see: state left on or off, flipped texture coordinates,
// misplaced or mis-sized quads, a wrong axis.
//
// On a difference it writes the frame and a difference image (brighter where it differs) to
// build/frames and names the position. When the show changes on purpose, regenerate the
// references with:
//
//   build/bin/reference_frames_test --regenerate
#include "tools/capture/capture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 160, kHeight = 120, kFps = 5;
// A pixel differs when one of its channels is off by more than this (rounding differences
// between CPUs stay below it) ...
constexpr int kChannelTolerance = 8;
// ... and a frame differs when more than this many of its 19200 pixels do (a few pixels on
// the edges of shapes may fall the other way).
constexpr int kPixelsAllowed = 8;

bool regenerate = false;

// Positions in seconds of music, each a whole frame at 5 fps: two inside each part, and the
// first frame of every part after the intro (where the state one part leaves meets the next).
struct Case {
  const char *name;
  double seconds;
};
const Case kCases[] = {
    {"intro", 5},   {"intro-logo", 12},         {"cycle-first", 17.6},
    {"cycle", 20},  {"cycle-late", 23},         {"morph-first", 24.2},
    {"morph", 26},  {"morph-late", 29.6},       {"tunnel-first", 30.8},
    {"tunnel", 36}, {"tunnel-caption", 45},     {"mirror-first", 50.8},
    {"mirror", 55}, {"mirror-late", 65},        {"ghost-first", 70.6},
    {"ghost", 76},  {"ghost-second-pair", 100}, {"end-first", 110.6},
    {"end", 115},   {"end-scroller", 125},
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool ReadPng(const std::string &path, Picture &picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

bool WritePng(const std::string &path, const Picture &picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

// Pixels whose largest channel difference exceeds the tolerance, the largest difference, and
// a picture of the differences: each channel's difference times four, so that small ones show.
int CountDifferences(const Picture &a, const Picture &b, Picture &difference, int &largestOfAll) {
  difference = a;
  int count = 0;
  largestOfAll = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    int largest = 0;
    for (size_t c = 0; c < 3; ++c) {
      const int d = std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c]));
      largest = std::max(largest, d);
      difference.rgb[i + c] = static_cast<uint8_t>(std::min(255, d * 4));
    }
    count += largest > kChannelTolerance;
    largestOfAll = std::max(largestOfAll, largest);
  }
  return count;
}

// The default data set, made fresh for every run so it always matches the generator; without
// the music, which the capture does not read.
std::string MakeData(const fs::path &folder) {
  fs::remove_all(folder);
  const std::string command =
      std::string("'") + VX_CONTENT_TOOL + "' '" + folder.string() + "' --no-music >/dev/null";
  if (std::system(command.c_str()) != 0)
    return "vorlanix-content failed: " + command;
  return fs::exists(folder / "vorlanix.yip") ? "" : "no archive in " + folder.string();
}

TEST(ReferenceFrames, TheShowLooksAsItsReferencePictures) {
  const fs::path out = VX_FRAMES_OUT;
  const fs::path references = VX_FRAMES_REFERENCES;
  fs::create_directories(out);
  const std::string dataProblem = MakeData(out / "data");
  ASSERT_EQ(dataProblem, "");

  // Frames of the cases, read as the capture passes them.
  std::vector<int64_t> frames;
  for (const Case &c : kCases)
    frames.push_back(FrameAt(c.seconds, kFps));
  std::vector<Picture> captured(std::size(kCases));
  const int64_t last = *std::max_element(frames.begin(), frames.end());
  ASSERT_LE(last, LastFrame(kFps));

  CaptureSettings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.fps = kFps;
  ASSERT_TRUE(OpenCaptureContext(settings));
  const fs::path previous = fs::current_path();
  fs::current_path(out / "data");
  ASSERT_TRUE(LoadCaptureShow());
  int64_t frame = 0;
  CaptureFrameHook = [&] {
    for (size_t k = 0; k < frames.size(); ++k)
      if (frames[k] == frame) {
        captured[k].width = kWidth;
        captured[k].height = kHeight;
        ReadCapturedFrame(captured[k].rgb);
      }
  };
  for (frame = 0; frame <= last; ++frame)
    DrawCaptureFrame(frame, kFps);
  CaptureFrameHook = nullptr;
  CloseCaptureContext();
  fs::current_path(previous);

  for (size_t k = 0; k < std::size(kCases); ++k) {
    const Case &c = kCases[k];
    const std::string reference = (references / (std::string(c.name) + ".png")).string();
    char where[160];
    std::snprintf(where, sizeof where, "%s: %.1f s (frame %lld at %d fps, music position %u)",
                  c.name, c.seconds, static_cast<long long>(frames[k]), kFps,
                  PositionOfFrame(static_cast<uint64_t>(frames[k]), kFps));
    const std::string actual = (out / (std::string(c.name) + ".actual.png")).string();
    const std::string diff = (out / (std::string(c.name) + ".difference.png")).string();
    fs::remove(actual); // from an earlier run
    fs::remove(diff);
    if (regenerate) {
      EXPECT_TRUE(WritePng(reference, captured[k])) << where << ": cannot write " << reference;
      continue;
    }
    Picture expected;
    if (!ReadPng(reference, expected) || expected.width != kWidth || expected.height != kHeight) {
      ADD_FAILURE() << where << ": no " << kWidth << "x" << kHeight << " reference " << reference;
      continue;
    }
    Picture difference;
    int largest = 0;
    const int differing = CountDifferences(captured[k], expected, difference, largest);
    if (differing > kPixelsAllowed) {
      WritePng(actual, captured[k]);
      WritePng(diff, difference);
      ADD_FAILURE() << where << ": " << differing << " pixels differ from " << reference
                    << " by more than " << kChannelTolerance << " (at most " << largest
                    << "); the frame is " << actual << ", the differences " << diff;
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--regenerate") == 0)
      regenerate = true;
  return RUN_ALL_TESTS();
}
