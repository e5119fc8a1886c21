// Measures how well the music position follows what is heard. Plays a click track through the
// program's own soundtrack layer (StartMusic, PlayMusic, GetMusicPosition) into the audio
// server's default sink while parec records that sink's monitor, then compares, click by
// click, when the position clock said the click's first byte was being heard with when the
// recording shows it being played.
//
// The recording is put on the monotonic clock through parec's own stream time ("-v"), which
// the server keeps for the sample being played on the sink now; the position is read with
// the same clock. Run it through bench/avsync/run.sh, which starts a private server.
//
//   vx_bench_avsync [--seconds N] [--recorder parec|pipewire] [--keep]
//
// On PipeWire, "--recorder pipewire" records the monitor with PipeWire's own library instead:
// the stream time its PulseAudio server hands parec is a figure the program does not trust
// there either. The start of each graph cycle is then when its first frame is played.
//
// Prints the offsets (position time minus heard time: positive means the picture is late)
// and exits 0, or says what went wrong and exits 1.
#include "bench/avsync/pipewire_recorder.h"
#include "platform/platform.h"

#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kRate = 44100;
constexpr int kClickEvery = kRate / 2;    // frames between clicks
constexpr int kFirstClick = kRate / 4;    // frame of the first click
constexpr int kClickFrames = kRate / 200; // 5 ms of tone
constexpr double kPi = 3.14159265358979323846;

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] void Fail(const std::string &text) {
  std::fprintf(stderr, "vx_bench_avsync: %s\n", text.c_str());
  std::exit(1);
}

// Stereo 16-bit PCM with a 2 kHz tone burst that starts at its peak every half second: a
// sharp, unmistakable onset on both channels.
std::vector<int16_t> ClickTrack(int seconds) {
  std::vector<int16_t> pcm(static_cast<size_t>(seconds) * kRate * 2, 0);
  for (int at = kFirstClick; at + kClickFrames < seconds * kRate; at += kClickEvery) {
    for (int i = 0; i < kClickFrames; ++i) {
      const double fade = 1.0 - static_cast<double>(i) / kClickFrames;
      const auto v = static_cast<int16_t>(24000.0 * fade * std::cos(2 * kPi * 2000.0 * i / kRate));
      pcm[2 * static_cast<size_t>(at + i)] = v;
      pcm[2 * static_cast<size_t>(at + i) + 1] = v;
    }
  }
  return pcm;
}

// The file as the program decodes it: 16-bit stereo at 44100 Hz.
std::vector<int16_t> Decode(const std::string &file) {
  int error = 0;
  mpg123_handle *decoder = mpg123_new(nullptr, &error);
  if (!decoder)
    Fail("mpg123_new failed");
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0.0);
  mpg123_format_none(decoder);
  mpg123_format(decoder, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(decoder, file.c_str()) != MPG123_OK)
    Fail("cannot decode " + file);
  std::vector<int16_t> pcm;
  std::vector<int16_t> block(16384);
  for (;;) {
    size_t done = 0;
    const int result = mpg123_read(decoder, block.data(), block.size() * 2, &done);
    pcm.insert(pcm.end(), block.begin(), block.begin() + static_cast<long>(done / 2));
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
      break;
  }
  mpg123_close(decoder);
  mpg123_delete(decoder);
  return pcm;
}

// The onsets of the clicks: where the left channel first rises above `threshold` after at
// least 100 ms below it, to a fraction of a frame by linear interpolation.
std::vector<double> Onsets(const std::vector<int16_t> &pcm, double threshold) {
  std::vector<double> onsets;
  const size_t frames = pcm.size() / 2;
  size_t quiet = 0;
  for (size_t i = 1; i < frames; ++i) {
    const double a = std::fabs(static_cast<double>(pcm[2 * (i - 1)]));
    const double b = std::fabs(static_cast<double>(pcm[2 * i]));
    if (b >= threshold && quiet >= static_cast<size_t>(kRate / 10)) {
      const double fraction = b > a ? (threshold - a) / (b - a) : 0.0;
      onsets.push_back(static_cast<double>(i - 1) + std::clamp(fraction, 0.0, 1.0));
    }
    quiet = b < threshold ? quiet + 1 : 0;
  }
  return onsets;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const double at = p * static_cast<double>(values.size() - 1);
  const auto low = static_cast<size_t>(at);
  const size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

// The least-squares line y = intercept + slope * x through items.
struct Line {
  double intercept = 0;
  double slope = 1;
  double At(double x) const { return intercept + slope * x; }
};
template <typename Items, typename X, typename Y> Line FitLine(const Items &items, X x, Y y) {
  double mx = 0, my = 0;
  for (const auto &item : items) {
    mx += x(item);
    my += y(item);
  }
  const auto n = static_cast<double>(items.size());
  mx /= n;
  my /= n;
  double sxx = 0, sxy = 0;
  for (const auto &item : items) {
    sxx += (x(item) - mx) * (x(item) - mx);
    sxy += (x(item) - mx) * (y(item) - my);
  }
  Line line;
  line.slope = sxy / sxx;
  line.intercept = my - line.slope * mx;
  return line;
}

// parec's verbose lines, "Time: 12.345 sec; ...", each with the monotonic time it arrived.
struct StreamTime {
  double arrived;
  double streamSeconds;
};
std::mutex timesMutex;
std::vector<StreamTime> streamTimes;

void ReadParecLog(int fd) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0)
      return;
    const double arrived = Now();
    pending.append(buffer, static_cast<size_t>(got));
    size_t end = 0;
    while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      double seconds = 0;
      if (std::sscanf(line.c_str(), "Time: %lf sec", &seconds) == 1 && seconds > 0) {
        std::lock_guard<std::mutex> lock(timesMutex);
        streamTimes.push_back({arrived, seconds});
      }
    }
  }
}

// Starts parec recording the monitor into recording.raw, its stream times read by a thread,
// and waits until it records.
void StartParec(const char *monitor, pid_t *parec, int *log, std::thread *reader) {
  int logPipe[2];
  if (pipe(logPipe) != 0)
    Fail("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "recording.raw", O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, logPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, logPipe[0]);
  const std::string device = std::string("--device=") + monitor;
  const char *args[] = {"parec",
                        "-v",
                        "--raw",
                        "--format=s16le",
                        "--rate=44100",
                        "--channels=2",
                        "--latency-msec=5",
                        device.c_str(),
                        nullptr};
  if (posix_spawnp(parec, "parec", &actions, nullptr, const_cast<char **>(args), environ) != 0)
    Fail("cannot start parec");
  posix_spawn_file_actions_destroy(&actions);
  close(logPipe[1]);
  *log = logPipe[0];
  *reader = std::thread(ReadParecLog, logPipe[0]);
  const double waitUntil = Now() + 10;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(timesMutex);
      if (!streamTimes.empty())
        return;
    }
    if (Now() > waitUntil)
      Fail("parec records nothing");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

} // namespace

int main(int argc, char **argv) {
  int seconds = 70;
  bool keep = false;
  bool pipewire = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc)
      seconds = std::atoi(argv[++i]);
    else if (arg == "--recorder" && i + 1 < argc)
      pipewire = std::string(argv[++i]) == "pipewire";
    else if (arg == "--keep")
      keep = true;
    else
      Fail("usage: vx_bench_avsync [--seconds N] [--recorder parec|pipewire] [--keep]");
  }
  if (seconds < 5)
    Fail("--seconds must be at least 5");
  const char *monitor = std::getenv("VX_PULSE_MONITOR");
  const char *sink = std::getenv("VX_PULSE_SINK");
  if (!monitor || !sink)
    Fail("VX_PULSE_SINK and VX_PULSE_MONITOR are not set (run through bench/avsync/run.sh)");

  char folder[] = "/tmp/vx_avsync_XXXXXX";
  if (!mkdtemp(folder))
    Fail("mkdtemp failed");
  if (chdir(folder) != 0)
    Fail("chdir failed");

  // The click track, two seconds longer than the measurement, encoded as the soundtrack.
  const std::vector<int16_t> track = ClickTrack(seconds + 2);
  {
    std::ofstream raw("clicks.raw", std::ios::binary);
    raw.write(reinterpret_cast<const char *>(track.data()),
              static_cast<std::streamsize>(track.size() * 2));
  }
  if (std::system("lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m s -b 320 "
                  "clicks.raw vorlanix.mp3 2>/dev/null") != 0)
    Fail("lame failed");
  const std::vector<double> clicks = Onsets(Decode("vorlanix.mp3"), 6000.0);

  pid_t parec = 0;
  int parecLog = -1;
  std::thread logReader;
  // PipeWire's graph runs at 48000 Hz: recording at its rate keeps a resampler out of the way.
  const int recordingRate = pipewire ? 48000 : kRate;
  if (pipewire) {
    size_t checked = 0;
    const double error = CheckPipeWireRecording(sink, &checked);
    if (checked < 5)
      Fail("the check of the PipeWire recording found " + std::to_string(checked) + " clicks");
    std::printf("recording checked with %zu clicks of known stream time: off by %.2f ms\n", checked,
                error);
    if (!StartPipeWireRecording(sink, static_cast<uint32_t>(recordingRate),
                                static_cast<uint32_t>(seconds) + 10))
      Fail("cannot record the sink's monitor through PipeWire");
  } else {
    StartParec(monitor, &parec, &parecLog, &logReader);
  }

  StartMusic(-1, kRate, nullptr);
  PlayMusic();
  struct Reading {
    double at;
    uint32_t position;
  };
  std::vector<Reading> readings;
  readings.reserve(static_cast<size_t>(seconds) * 2000);
  const double playUntil = Now() + seconds + 1.5;
  while (Now() < playUntil) {
    const double before = Now();
    const uint32_t position = GetMusicPosition();
    const double after = Now();
    readings.push_back({(before + after) / 2, position});
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  StopMusic();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // Each point: a moment of the recording, in seconds from its first frame, and the monotonic
  // time at which that moment was being played on the sink.
  using Point = std::pair<double, double>;
  std::vector<Point> clockPoints;
  std::vector<int16_t> recording;
  if (pipewire) {
    std::vector<RecordedCycle> cycles;
    StopPipeWireRecording(&recording, &cycles);
    for (const RecordedCycle &c : cycles)
      if (c.playedAt > readings.front().at && c.playedAt < readings.back().at)
        clockPoints.push_back({static_cast<double>(c.firstFrame) / recordingRate, c.playedAt});
  } else {
    kill(parec, SIGINT);
    int status = 0;
    waitpid(parec, &status, 0);
    logReader.join();
    close(parecLog);
    // parec's stream time is that of the frame being played on the sink as the line is
    // written, each good to its millisecond.
    for (const StreamTime &t : streamTimes)
      if (t.arrived > readings.front().at && t.arrived < readings.back().at)
        clockPoints.push_back({t.streamSeconds, t.arrived});
    std::ifstream raw("recording.raw", std::ios::binary | std::ios::ate);
    recording.resize(static_cast<size_t>(raw.tellg()) / 2);
    raw.seekg(0);
    raw.read(reinterpret_cast<char *>(recording.data()),
             static_cast<std::streamsize>(recording.size() * 2));
  }

  // The recording's moment x was played at a + b * x on the monotonic clock: the line through
  // all the points. b is not quite 1: a PulseAudio null sink's clock runs a little fast, by
  // the fraction of a microsecond it rounds away per block, and the position must follow it.
  if (clockPoints.size() < 10)
    Fail("too few timing points from the recorder");
  const Line recordingClock = FitLine(
      clockPoints, [](const Point &p) { return p.first; }, [](const Point &p) { return p.second; });
  std::vector<double> residuals;
  for (const Point &p : clockPoints)
    residuals.push_back((p.second - recordingClock.At(p.first)) * 1000);

  // On PipeWire each cycle's start is known exactly, and a cycle the recorder missed leaves a
  // hole in the recording: there a click's moment is taken from the latest cycle before it.
  const auto HeardAt = [&](double x) {
    if (!pipewire)
      return recordingClock.At(x);
    auto after = std::upper_bound(clockPoints.begin(), clockPoints.end(), x,
                                  [](double v, const Point &p) { return v < p.first; });
    if (after == clockPoints.begin())
      return recordingClock.At(x);
    --after;
    return after->second + (x - after->first);
  };
  size_t missedCycles = 0;
  for (size_t i = 1; i < clockPoints.size(); ++i) {
    const double gap = (clockPoints[i].second - clockPoints[i - 1].second) -
                       (clockPoints[i].first - clockPoints[i - 1].first);
    if (gap > 0.001)
      ++missedCycles;
  }

  // The program plays at half volume.
  const std::vector<double> heard = Onsets(recording, 3000.0);
  if (heard.size() < 10)
    Fail("the recording holds " + std::to_string(heard.size()) + " clicks");

  // Click k of the track is click k of the recording: both start with the first click, and
  // a click lost or doubled would show as an offset of half a second.
  std::vector<double> offsets;
  std::vector<double> when;
  size_t reading = 1;
  for (size_t k = 0; k < clicks.size() && k < heard.size(); ++k) {
    const double byte = clicks[k] * 4;
    while (reading < readings.size() && readings[reading].position < byte)
      ++reading;
    if (reading >= readings.size())
      break;
    const Reading &a = readings[reading - 1];
    const Reading &b = readings[reading];
    if (a.position >= byte || b.position == a.position)
      continue;
    // The position runs at the byte rate between readings half a millisecond apart.
    const double clockAt =
        a.at + (b.at - a.at) * (byte - a.position) / static_cast<double>(b.position - a.position);
    const double heardAt = HeardAt(heard[k] / recordingRate);
    offsets.push_back((clockAt - heardAt) * 1000);
    when.push_back(heard[k] / recordingRate);
  }
  if (offsets.size() < 10)
    Fail("too few clicks matched");

  // Drift: the least-squares line through the offsets, from the first click to the last.
  std::vector<size_t> index(offsets.size());
  for (size_t i = 0; i < index.size(); ++i)
    index[i] = i;
  const Line trend = FitLine(
      index, [&](size_t i) { return when[i]; }, [&](size_t i) { return offsets[i]; });
  const double span = when.back() - when.front();

  std::printf("clicks %zu over %.1f s (recording %zu clicks, track %zu)\n", offsets.size(), span,
              heard.size(), clicks.size());
  std::printf("offset ms (position time - heard time; positive: the position lags):\n");
  std::printf("  median %.2f  p10 %.2f  p90 %.2f  min %.2f  max %.2f\n", Percentile(offsets, 0.5),
              Percentile(offsets, 0.1), Percentile(offsets, 0.9), Percentile(offsets, 0.0),
              Percentile(offsets, 1.0));
  std::printf("  first click %.2f  last click %.2f  drift first-to-last (fitted line) %.2f\n",
              offsets.front(), offsets.back(), trend.slope * span);
  if (pipewire)
    std::printf("recording put on its %zu graph cycles, each click on its own; %zu cycles "
                "missed\n",
                clockPoints.size(), missedCycles);
  else
    std::printf("recording clock from %zu parec stream times: %+.0f ppm against the monotonic "
                "clock, residuals p10 %.2f p90 %.2f ms\n",
                clockPoints.size(), (recordingClock.slope - 1) * 1e6, Percentile(residuals, 0.1),
                Percentile(residuals, 0.9));
  if (keep) {
    std::FILE *out = std::fopen("offsets.txt", "w");
    for (size_t i = 0; i < offsets.size(); ++i)
      std::fprintf(out, "%.4f %.3f\n", when[i], offsets[i]);
    std::fclose(out);
    out = std::fopen("clock_points.txt", "w");
    for (const Point &p : clockPoints)
      std::fprintf(out, "%.6f %.6f\n", p.first, p.second);
    std::fclose(out);
    out = std::fopen("positions.txt", "w");
    for (const Reading &r : readings)
      std::fprintf(out, "%.6f %u\n", r.at, r.position);
    std::fclose(out);
    std::printf("kept in %s\n", folder);
  } else {
    for (const char *name : {"clicks.raw", "vorlanix.mp3", "recording.raw"})
      std::remove(name);
    rmdir(folder);
  }
  return 0;
}
