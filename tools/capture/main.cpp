// vorlanix-capture: renders the demo offline and deterministically. The same loading, timeline
// and parts as the program; only the clock, the presenter and the window differ. The music
// position advances by exactly 176400 / fps bytes per frame, and every run starts at position
// 0 so that the parts' state at a given position is what a viewer sees there.
#include "tools/capture/capture.h"
#include "tools/capture/png_writer.h"
#include "tools/capture/video_encoder.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct Options {
  CaptureSettings settings;
  std::string data = ".";
  std::string out;
  std::string video;
  std::string sheet;
  std::vector<double> at;
  int columns = 4;
  double from = 0;
  double to = -1;
};

void Usage() {
  std::fprintf(stderr,
               "usage: vorlanix-capture [--data DIR] [--size WxH] [--fps N]\n"
               "         --out DIR --from SECONDS --to SECONDS      frames as PNG files\n"
               "         --video FILE.mp4 --from SECONDS --to SECONDS  (needs ffmpeg)\n"
               "         --sheet FILE.png --at S1,S2,... [--columns N]  one contact sheet\n");
}

bool ParseSize(const char* text, int& w, int& h) {
  return std::sscanf(text, "%dx%d", &w, &h) == 2 && w >= 16 && h >= 16 && w <= 4096 &&
         h <= 4096;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    auto need = [&]() {
      if (!v) {
        std::fprintf(stderr, "vorlanix-capture: %s needs a value\n", a.c_str());
        return false;
      }
      ++i;
      return true;
    };
    if (a == "--size") {
      if (!need() || !ParseSize(v, o.settings.width, o.settings.height))
        return false;
    } else if (a == "--fps") {
      if (!need())
        return false;
      o.settings.fps = std::atoi(v);
      if (o.settings.fps < 1 || o.settings.fps > 240)
        return false;
    } else if (a == "--data") {
      if (!need())
        return false;
      o.data = v;
    } else if (a == "--out") {
      if (!need())
        return false;
      o.out = v;
    } else if (a == "--video") {
      if (!need())
        return false;
      o.video = v;
    } else if (a == "--sheet") {
      if (!need())
        return false;
      o.sheet = v;
    } else if (a == "--columns") {
      if (!need())
        return false;
      o.columns = std::max(1, std::atoi(v));
    } else if (a == "--from") {
      if (!need())
        return false;
      o.from = std::atof(v);
    } else if (a == "--to") {
      if (!need())
        return false;
      o.to = std::atof(v);
    } else if (a == "--at") {
      if (!need())
        return false;
      for (const char* p = v; *p;) {
        char* end = nullptr;
        double s = std::strtod(p, &end);
        if (end == p)
          return false;
        o.at.push_back(s);
        p = *end == ',' ? end + 1 : end;
      }
    } else {
      std::fprintf(stderr, "vorlanix-capture: unknown option %s\n", a.c_str());
      return false;
    }
  }
  const int modes = !o.out.empty() + !o.video.empty() + !o.sheet.empty();
  if (modes != 1)
    return false;
  if (!o.sheet.empty())
    return !o.at.empty();
  return o.to >= o.from && o.from >= 0;
}

std::string FramePath(const std::string& dir, int64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame%06lld.png", static_cast<long long>(frame));
  return dir + name;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    Usage();
    return 2;
  }
  // Paths given relative to where we were started stay valid after changing to the data.
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd))
    return 1;
  auto absolute = [&](std::string& path) {
    if (!path.empty() && path[0] != '/')
      path = std::string(cwd) + "/" + path;
  };
  absolute(o.out);
  absolute(o.video);
  absolute(o.sheet);
  if (chdir(o.data.c_str()) != 0) {
    std::fprintf(stderr, "vorlanix-capture: cannot enter %s\n", o.data.c_str());
    return 1;
  }
  std::string music = std::string(o.data[0] == '/' ? "" : std::string(cwd) + "/") + o.data +
                      "/vorlanix.mp3";

  const int fps = o.settings.fps;
  // The run ends once the position passes its last threshold: capture up to just before.
  const int64_t lastPossible = LastFrame(fps);
  int64_t first = 0, last = 0;
  std::vector<int64_t> sheetFrames;
  if (!o.sheet.empty()) {
    for (double s : o.at)
      sheetFrames.push_back(std::clamp<int64_t>(FrameAt(s, fps), 0, lastPossible));
    first = *std::min_element(sheetFrames.begin(), sheetFrames.end());
    last = *std::max_element(sheetFrames.begin(), sheetFrames.end());
  } else {
    first = std::clamp<int64_t>(FrameAt(o.from, fps), 0, lastPossible);
    last = std::clamp<int64_t>(FrameAt(o.to, fps), first, lastPossible);
  }

  if (!OpenCaptureContext(o.settings))
    return 1;
  if (!LoadCaptureShow())
    return 1;

  // No shell: the paths reach ffmpeg as they are (both absolute, so never taken for options).
  // An encoder that quits early makes the next write fail instead of ending us by SIGPIPE.
  VideoEncoder encoder;
  std::FILE* ffmpeg = nullptr;
  if (!o.video.empty()) {
    std::signal(SIGPIPE, SIG_IGN);
    char start[32];
    std::snprintf(start, sizeof start, "%.3f", static_cast<double>(first) / fps);
    const std::vector<std::string> args = {
        "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
        std::to_string(o.settings.width) + "x" + std::to_string(o.settings.height), "-r",
        std::to_string(fps), "-i", "-", "-ss", start, "-i", music, "-map", "0:v", "-map", "1:a",
        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", o.video};
    if (!StartVideoEncoder("ffmpeg", args, encoder))
      return 1;
    ffmpeg = encoder.frames;
  }

  const int w = o.settings.width, h = o.settings.height;
  std::vector<uint8_t> rgb;
  std::vector<std::vector<uint8_t>> sheetImages(sheetFrames.size());
  int64_t frame = 0;
  bool failed = false;
  CaptureFrameHook = [&] {
    if (frame < first || frame > last)
      return;
    if (!o.sheet.empty()) {
      for (size_t k = 0; k < sheetFrames.size(); ++k)
        if (sheetFrames[k] == frame) {
          if (rgb.empty())
            ReadCapturedFrame(rgb);
          sheetImages[k] = rgb;
        }
      rgb.clear();
      return;
    }
    ReadCapturedFrame(rgb);
    if (ffmpeg) {
      failed |= std::fwrite(rgb.data(), 1, rgb.size(), ffmpeg) != rgb.size();
    } else if (!WritePng(FramePath(o.out, frame), rgb.data(), w, h)) {
      std::fprintf(stderr, "vorlanix-capture: cannot write %s\n", FramePath(o.out, frame).c_str());
      failed = true;
    }
  };
  if (!o.out.empty()) {
    std::error_code error;
    std::filesystem::create_directories(o.out, error);
    if (error) {
      std::fprintf(stderr, "vorlanix-capture: cannot make %s: %s\n", o.out.c_str(),
                   error.message().c_str());
      return 1;
    }
  }

  for (frame = 0; frame <= last && !failed; ++frame)
    DrawCaptureFrame(frame, fps);
  CaptureFrameHook = nullptr;

  if (ffmpeg && !FinishVideoEncoder(encoder))
    failed = true;
  if (!o.sheet.empty() && !failed) {
    const int cols = std::min<int>(o.columns, static_cast<int>(sheetImages.size()));
    const int rows = (static_cast<int>(sheetImages.size()) + cols - 1) / cols;
    const int gap = 4;
    const int sw = cols * w + (cols + 1) * gap, sh = rows * h + (rows + 1) * gap;
    std::vector<uint8_t> sheet(static_cast<size_t>(sw) * sh * 3, 24);
    for (size_t k = 0; k < sheetImages.size(); ++k) {
      const int x0 = gap + static_cast<int>(k % cols) * (w + gap);
      const int y0 = gap + static_cast<int>(k / cols) * (h + gap);
      for (int y = 0; y < h; ++y)
        std::copy(sheetImages[k].begin() + static_cast<size_t>(y) * w * 3,
                  sheetImages[k].begin() + static_cast<size_t>(y + 1) * w * 3,
                  sheet.begin() + (static_cast<size_t>(y0 + y) * sw + x0) * 3);
    }
    failed = !WritePng(o.sheet, sheet.data(), sw, sh);
  }
  CloseCaptureContext();
  return failed ? 1 : 0;
}
