// vorlanix-capture: renders the demo offline and deterministically. The same loading, timeline
// and parts as the program; only the clock, the presenter and the window differ. The music
// position advances by exactly 176400 / fps bytes per frame, and every run starts at position
// 0 so that the parts' state at a given position is what a viewer sees there.
#include "driver/frame_loop.h"
#include "tools/capture/capture.h"
#include "tools/capture/png_writer.h"
#include "tools/capture/video_encoder.h"
#include "tools/common/command_line.h"
#include "tools/common/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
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

const char kUsage[] =
    "usage: vorlanix-capture [--data DIR] [--size WxH] [--fps N]\n"
    "         --out DIR --from SECONDS --to SECONDS      frames as PNG files\n"
    "         --video FILE.mp4 --from SECONDS --to SECONDS  (needs ffmpeg)\n"
    "         --sheet FILE.png --at S1,S2,... [--columns N]  one contact sheet\n"
    "Renders the show offline, the music position advancing by 176400 / fps bytes a frame.\n"
    "SECONDS run from 0 to the show's end at 128.117.\n"
    "  --data DIR   the folder holding vorlanix.yip and vorlanix.mp3 (default: here)\n"
    "  --size WxH   frame size, 16 to 4096 pixels each way (default 640x480)\n"
    "  --fps N      frames per second of music, 1 to 240 (default 25)\n"
    "  -h, --help   print this help\n"
    "  --version    print the version\n";

// A number that is the whole of `text`.
bool ParseNumber(const std::string &text, double &value) {
  char *end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(value);
}

// The show's length: the run ends once the music position passes its last threshold.
const double kShowSeconds = static_cast<double>(kDemoEnd) / kBytesPerSecond;

// A time in the show: from 0 to its end.
bool ParseTime(const std::string &text, double &value) {
  return ParseNumber(text, value) && value >= 0 && value <= kShowSeconds;
}

// "WxH", each a whole number from 16 to 4096 written in digits only.
bool ParseSize(const std::string &text, int &width, int &height) {
  const size_t x = text.find('x');
  int *sides[] = {&width, &height};
  const std::string parts[] = {text.substr(0, x), x == std::string::npos ? "" : text.substr(x + 1)};
  for (int i = 0; i < 2; ++i) {
    const std::string &part = parts[i];
    if (part.empty() || part.size() > 4 ||
        part.find_first_not_of("0123456789") != std::string::npos)
      return false;
    *sides[i] = std::stoi(part);
    if (*sides[i] < 16 || *sides[i] > 4096)
      return false;
  }
  return true;
}

constexpr int kSheetGap = 4;
constexpr int64_t kSheetMost = 16384;

// A contact sheet's size: the frames side by side, o.columns to a row, kSheetGap apart.
void SheetSize(const Options &o, int64_t &width, int64_t &height) {
  const int64_t count = static_cast<int64_t>(o.at.size());
  const int64_t cols = std::min<int64_t>(o.columns, count);
  const int64_t rows = (count + cols - 1) / cols;
  width = cols * o.settings.width + (cols + 1) * kSheetGap;
  height = rows * o.settings.height + (rows + 1) * kSheetGap;
}

// The show's end as the usage error gives it, never above the real end.
std::string ShowEndText() {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", std::floor(kShowSeconds * 1000) / 1000);
  return text;
}

void ParseOptions(int argc, char **argv, Options &o) {
  ToolCommandLine line{"vorlanix-capture", kUsage, {}, {}};
  ParseToolCommandLine(line, argc, argv,
                       {{"--data", true},
                        {"--size", true},
                        {"--fps", true},
                        {"--out", true},
                        {"--video", true},
                        {"--sheet", true},
                        {"--columns", true},
                        {"--from", true},
                        {"--to", true},
                        {"--at", true}});
  ToolExpectOperands(line, 0, 0);
  for (const auto &option : line.options) {
    const std::string &name = option.first;
    const std::string &v = option.second;
    const auto bad = [&](const char *expected) {
      ToolUsageError(line, name + " " + v + ": expected " + expected);
    };
    double number = 0;
    const std::string times = "seconds from 0 to the show's end at " + ShowEndText();
    if (name == "--size") {
      if (!ParseSize(v, o.settings.width, o.settings.height))
        bad("WIDTHxHEIGHT, 16 to 4096 each");
    } else if (name == "--fps" || name == "--columns") {
      const double most = name == "--fps" ? 240 : 1000;
      if (!ParseNumber(v, number) || number != std::floor(number) || number < 1 || number > most)
        bad(name == "--fps" ? "a whole number from 1 to 240" : "a whole number from 1 to 1000");
      (name == "--fps" ? o.settings.fps : o.columns) = static_cast<int>(number);
    } else if (name == "--from" || name == "--to") {
      if (!ParseTime(v, number))
        bad(times.c_str());
      (name == "--from" ? o.from : o.to) = number;
    } else if (name == "--at") {
      o.at.clear();
      size_t pos = 0;
      do {
        const size_t comma = std::min(v.find(',', pos), v.size());
        if (!ParseTime(v.substr(pos, comma - pos), number))
          bad((times + ", separated by commas").c_str());
        o.at.push_back(number);
        pos = comma + 1;
      } while (pos <= v.size());
    } else {
      (name == "--data"    ? o.data
       : name == "--out"   ? o.out
       : name == "--video" ? o.video
                           : o.sheet) = v;
    }
  }
  if (!o.out.empty() + !o.video.empty() + !o.sheet.empty() != 1)
    ToolUsageError(line, "give one of --out, --video and --sheet");
  if (!o.sheet.empty() && o.at.empty())
    ToolUsageError(line, "--sheet needs --at");
  if (!o.sheet.empty()) {
    // The sheet and a copy of each of its frames are held in memory at once.
    int64_t width = 0, height = 0;
    SheetSize(o, width, height);
    if (std::max(width, height) > kSheetMost)
      ToolUsageError(line, "the sheet would be " + std::to_string(width) + "x" +
                               std::to_string(height) + " pixels, more than " +
                               std::to_string(kSheetMost) + " either way");
  }
  if (o.sheet.empty() && o.to < 0)
    ToolUsageError(line, "--out and --video need --to");
  if (o.sheet.empty() && o.to < o.from)
    ToolUsageError(line, "--to is before --from");
}

// The ending of a file name, dot included ("" when it has none): the encoder picks the
// video's format by it.
std::string Extension(const std::string &path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "";
  return path.substr(dot);
}

// The frames side by side on a dark ground, as SheetSize lays them out.
bool WriteSheet(const Options &o, const std::vector<std::vector<uint8_t>> &images,
                std::string *error) {
  int64_t sw = 0, sh = 0;
  SheetSize(o, sw, sh);
  const int w = o.settings.width, h = o.settings.height;
  const int cols = std::min<int>(o.columns, static_cast<int>(images.size()));
  std::vector<uint8_t> sheet(static_cast<size_t>(sw * sh * 3), 24);
  for (size_t k = 0; k < images.size(); ++k) {
    const int64_t x0 = kSheetGap + static_cast<int64_t>(k % cols) * (w + kSheetGap);
    const int64_t y0 = kSheetGap + static_cast<int64_t>(k / cols) * (h + kSheetGap);
    for (int y = 0; y < h; ++y)
      std::copy(images[k].begin() + static_cast<size_t>(y) * w * 3,
                images[k].begin() + static_cast<size_t>(y + 1) * w * 3,
                sheet.begin() + static_cast<size_t>((y0 + y) * sw + x0) * 3);
  }
  return WritePng(o.sheet, sheet.data(), static_cast<int>(sw), static_cast<int>(sh), error);
}

// An ending signal (Ctrl+C's SIGINT, SIGTERM, SIGHUP) is noted here and acted on between
// frames: the frame being written is finished whole, no further one is drawn, and the video or
// sheet in progress is dropped.
volatile sig_atomic_t endingSignal = 0;

void NoteEndingSignal(int signal) {
  endingSignal = signal;
}

void WatchEndingSignals() {
  struct sigaction action {};
  action.sa_handler = NoteEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    // What the starter ignores stays ignored: nohup's SIGHUP, a background job's SIGINT.
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
      continue;
    sigaction(signal, &action, nullptr);
  }
}

// Ends the tool as the signal itself would have (the shell sees 128 + its number), after a
// line saying what was left.
[[noreturn]] void EndBySignal(const std::string &left) {
  const int signal = endingSignal;
  const char *name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
  std::fprintf(stderr, "vorlanix-capture: ended by %s; %s\n", name, left.c_str());
  std::fflush(stderr);
  CloseCaptureContext();
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

std::string FramePath(const std::string &dir, int64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame%06lld.png", static_cast<long long>(frame));
  return dir + name;
}

} // namespace

int main(int argc, char **argv) {
  Options o;
  ParseOptions(argc, argv, o);
  WatchEndingSignals();
  // The show loads from the data folder; the paths given stay relative to the folder we were
  // started in, where we go back once everything is loaded.
  const int startFolder = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (startFolder < 0) {
    std::fprintf(stderr, "vorlanix-capture: cannot open the current folder: %s\n",
                 std::strerror(errno));
    return 1;
  }
  const int dataFolder = open(o.data.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dataFolder < 0) {
    std::fprintf(stderr, "vorlanix-capture: %s: %s\n", o.data.c_str(), std::strerror(errno));
    return 1;
  }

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

  if (!o.out.empty()) {
    std::error_code error;
    std::filesystem::create_directories(o.out, error);
    if (error) {
      std::fprintf(stderr, "vorlanix-capture: cannot make %s: %s\n", o.out.c_str(),
                   error.message().c_str());
      return 1;
    }
  }
  if (fchdir(dataFolder) != 0) {
    std::fprintf(stderr, "vorlanix-capture: %s: %s\n", o.data.c_str(), std::strerror(errno));
    return 1;
  }
  if (!OpenCaptureContext(o.settings))
    return 1;
  // Loading presents a frame after each step: a signal meanwhile ends the run there.
  CaptureFrameHook = [] {
    if (endingSignal)
      EndBySignal("nothing is written");
  };
  if (!LoadCaptureShow())
    return 1;
  CaptureFrameHook = nullptr;
  if (endingSignal)
    EndBySignal("nothing is written");
  if (fchdir(startFolder) != 0) {
    std::fprintf(stderr, "vorlanix-capture: cannot go back to the folder we started in: %s\n",
                 std::strerror(errno));
    return 1;
  }

  // No shell: the paths reach ffmpeg as they are, marked as files ("file:"), so that neither a
  // leading '-' nor a ':' in them is read as something else. ffmpeg writes a new file beside the
  // video, which takes the video's name once ffmpeg has finished it.
  // An encoder that quits early makes the next write fail instead of ending us by SIGPIPE.
  VideoEncoder encoder;
  PendingFile video;
  std::string error;
  std::FILE *ffmpeg = nullptr;
  if (!o.video.empty()) {
    std::signal(SIGPIPE, SIG_IGN);
    if (!BeginWholeFile(o.video, video, &error, Extension(o.video))) {
      std::fprintf(stderr, "vorlanix-capture: %s\n", error.c_str());
      return 1;
    }
    close(video.fd);
    video.fd = -1;
    char start[32];
    std::snprintf(start, sizeof start, "%.3f", static_cast<double>(first) / fps);
    const std::vector<std::string> args = {"-loglevel",
                                           "error",
                                           "-y",
                                           "-f",
                                           "rawvideo",
                                           "-pix_fmt",
                                           "rgb24",
                                           "-s",
                                           std::to_string(o.settings.width) + "x" +
                                               std::to_string(o.settings.height),
                                           "-r",
                                           std::to_string(fps),
                                           "-i",
                                           "-",
                                           "-ss",
                                           start,
                                           "-i",
                                           "file:" + o.data + "/vorlanix.mp3",
                                           "-map",
                                           "0:v",
                                           "-map",
                                           "1:a",
                                           "-c:v",
                                           "libx264",
                                           "-pix_fmt",
                                           "yuv420p",
                                           "-c:a",
                                           "aac",
                                           "-shortest",
                                           "file:" + video.temp};
    if (!StartVideoEncoder("ffmpeg", args, encoder)) {
      AbandonWholeFile(video);
      return 1;
    }
    ffmpeg = encoder.frames;
  }

  const int w = o.settings.width, h = o.settings.height;
  std::vector<uint8_t> rgb;
  std::vector<std::vector<uint8_t>> sheetImages(sheetFrames.size());
  int64_t frame = 0;
  int64_t written = 0;
  bool failed = false;
  CaptureFrameHook = [&] {
    if (frame < first || frame > last || endingSignal)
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
    } else if (!WritePng(FramePath(o.out, frame), rgb.data(), w, h, &error)) {
      std::fprintf(stderr, "vorlanix-capture: %s\n", error.c_str());
      failed = true;
    } else {
      ++written;
    }
  };

  for (frame = 0; frame <= last && !failed && !endingSignal; ++frame)
    DrawCaptureFrame(frame, fps);
  CaptureFrameHook = nullptr;

  if (endingSignal) {
    if (ffmpeg) {
      // The encoder is not left to finish a video nobody will keep.
      kill(encoder.pid, SIGKILL);
      FinishVideoEncoder(encoder, "ffmpeg", nullptr);
      AbandonWholeFile(video);
      EndBySignal(o.video + " is not written");
    }
    if (!o.sheet.empty())
      EndBySignal(o.sheet + " is not written");
    const auto name = [&](int64_t k) { return FramePath(o.out, k).substr(o.out.size() + 1); };
    if (written == 0)
      EndBySignal("no frame is written");
    if (written == 1)
      EndBySignal("1 frame is written, " + name(first));
    EndBySignal(std::to_string(written) + " frames are written, " + name(first) + " to " +
                name(first + written - 1));
  }

  if (ffmpeg) {
    std::string why;
    const bool finished = FinishVideoEncoder(encoder, "ffmpeg", &why);
    // A signal while ffmpeg finishes the video (Ctrl+C reaches it too) drops the video.
    if (endingSignal) {
      AbandonWholeFile(video);
      EndBySignal(o.video + " is not written");
    }
    if (!finished || failed) {
      std::fprintf(stderr, "vorlanix-capture: %s; %s is not written\n",
                   why.empty() ? "ffmpeg stopped taking frames" : why.c_str(), o.video.c_str());
      AbandonWholeFile(video);
      failed = true;
    } else if (!FinishWholeFile(video, &error)) {
      std::fprintf(stderr, "vorlanix-capture: %s\n", error.c_str());
      failed = true;
    }
  }
  if (!o.sheet.empty() && !failed && !WriteSheet(o, sheetImages, &error)) {
    std::fprintf(stderr, "vorlanix-capture: %s\n", error.c_str());
    failed = true;
  }
  CloseCaptureContext();
  close(startFolder);
  close(dataFolder);
  return failed ? 1 : 0;
}
