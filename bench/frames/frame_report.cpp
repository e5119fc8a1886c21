// The frame benchmark's report: reads the clock files that frame_clock.cpp wrote for runs of
// vorlanix-capture over the whole show and prints, per part and for the whole show, each
// build's CPU time per frame (median, 99th percentile, maximum, mean), the frames that cost
// more than three times their part's median with their show time, the start-up CPU (to the
// start of the show's first frame) and the peak resident memory; the ratios are against the
// first build named. Each build may have several runs: a frame's cost is then its median
// over the runs. Run by bench/frames/run.sh.
//
//   vx_bench_frames FPS SECONDS NAME CLOCK_FILE RSS_KB_FILE [NAME CLOCK_FILE RSS_KB_FILE ...]
#include "driver/frame_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Part {
  const char *name;
  uint32_t start; // first position of the part
};

const Part kParts[] = {{"intro", 0},
                       {"cycle", kCycleStart},
                       {"morph", kMorphStart},
                       {"tunnel", kTunnelStart},
                       {"mirror", kMirrorStart},
                       {"ghost", kGhostStart},
                       {"end", kEndPartStart}};
constexpr size_t kPartCount = sizeof kParts / sizeof kParts[0];

struct Run {
  std::vector<double> frameMs; // CPU per show frame
  double startupMs = 0;        // up to the start of the show's first frame
  double peakMb = 0;
};

struct Build {
  std::string name;
  std::vector<Run> runs;
  std::vector<double> frameMs; // per frame, median over the runs
  double startupMs = 0, peakMb = 0;
};

double Median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Nearest rank.
double Percentile(std::vector<double> v, double p) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  size_t rank = size_t(std::ceil(p / 100 * double(v.size())));
  return v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1];
}

bool ReadRun(const char *clockFile, const char *rssFile, size_t showFrames, Run &run) {
  std::ifstream in(clockFile);
  std::vector<double> cpuMs;
  std::string clockLine;
  while (std::getline(in, clockLine)) // CPU ns, wall ns, page faults: the CPU time is used
    if (!clockLine.empty())
      cpuMs.push_back(std::atof(clockLine.c_str()) / 1e6);
  if (cpuMs.size() < showFrames + 1) {
    std::fprintf(stderr, "%s: %zu frames, fewer than the show's %zu and one loading frame\n",
                 clockFile, cpuMs.size(), showFrames);
    return false;
  }
  const size_t first = cpuMs.size() - showFrames;
  run.startupMs = cpuMs[first - 1];
  for (size_t i = first; i < cpuMs.size(); ++i)
    run.frameMs.push_back(cpuMs[i] - cpuMs[i - 1]);
  std::ifstream rss(rssFile);
  std::string line, last;
  while (std::getline(rss, line))
    if (!line.empty())
      last = line;
  run.peakMb = std::atof(last.c_str()) / 1024;
  return true;
}

size_t PartOf(uint32_t position) {
  size_t part = 0;
  for (size_t k = 0; k < kPartCount; ++k)
    if (position >= kParts[k].start)
      part = k;
  return part;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 6 || (argc - 3) % 3 != 0) {
    std::fprintf(stderr, "usage: vx_bench_frames FPS SECONDS NAME CLOCK_FILE RSS_KB_FILE ...\n");
    return 2;
  }
  const int fps = std::atoi(argv[1]);
  const double seconds = std::atof(argv[2]);
  if (fps <= 0 || !(seconds >= 0)) {
    std::fprintf(stderr, "vx_bench_frames: bad FPS or SECONDS\n");
    return 2;
  }
  const size_t showFrames = size_t(std::llround(seconds * fps)) + 1;
  std::vector<Build> builds;
  for (int a = 3; a + 2 < argc; a += 3) {
    auto it = std::find_if(builds.begin(), builds.end(),
                           [&](const Build &b) { return b.name == argv[a]; });
    if (it == builds.end()) {
      builds.push_back(Build{argv[a], {}, {}, 0, 0});
      it = builds.end() - 1;
    }
    Run run;
    if (!ReadRun(argv[a + 1], argv[a + 2], showFrames, run))
      return 1;
    it->runs.push_back(std::move(run));
  }
  for (Build &b : builds) {
    std::vector<double> startups, peaks;
    for (const Run &r : b.runs) {
      startups.push_back(r.startupMs);
      peaks.push_back(r.peakMb);
    }
    b.startupMs = Median(startups);
    b.peakMb = *std::max_element(peaks.begin(), peaks.end());
    for (size_t i = 0; i < showFrames; ++i) {
      std::vector<double> v;
      for (const Run &r : b.runs)
        v.push_back(r.frameMs[i]);
      b.frameMs.push_back(Median(v));
    }
  }

  // Frames by part; the last row is the whole show.
  std::vector<std::vector<size_t>> framesOf(kPartCount + 1);
  for (size_t i = 0; i < showFrames; ++i) {
    const uint32_t position = uint32_t(uint64_t(i) * 176400 / uint64_t(fps));
    framesOf[PartOf(position)].push_back(i);
    framesOf[kPartCount].push_back(i);
  }
  std::printf("CPU per frame in ms (process CPU, every thread), %zu frames at %d fps, "
              "%zu run(s) each; ratio: against %s\n\n",
              showFrames, fps, builds[0].runs.size(), builds[0].name.c_str());
  std::printf("| part | frames | build | median | p99 | max | mean | median ratio | mean ratio "
              "| frames above 3x median |\n|---|---|---|---|---|---|---|---|---|---|\n");
  std::map<std::string, std::vector<std::string>> spikes;
  for (size_t k = 0; k <= kPartCount; ++k) {
    const std::vector<size_t> &frames = framesOf[k];
    if (frames.empty())
      continue;
    double baseMedian = 0, baseMean = 0;
    for (const Build &b : builds) {
      std::vector<double> v;
      for (size_t i : frames)
        v.push_back(b.frameMs[i]);
      const double median = Median(v);
      double sum = 0;
      for (double x : v)
        sum += x;
      const double mean = sum / double(v.size());
      if (&b == &builds[0]) {
        baseMedian = median;
        baseMean = mean;
      }
      size_t above = 0;
      if (k < kPartCount)
        for (size_t i : frames)
          if (b.frameMs[i] > 3 * median) {
            ++above;
            char text[96];
            std::snprintf(text, sizeof text, "%.1f s (%s, %.0f ms, %.1fx)", double(i) / fps,
                          kParts[k].name, b.frameMs[i], b.frameMs[i] / median);
            spikes[b.name].push_back(text);
          }
      std::printf("| %s | %zu | %s | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %s |\n",
                  k < kPartCount ? kParts[k].name : "whole show", frames.size(), b.name.c_str(),
                  median, Percentile(v, 99), *std::max_element(v.begin(), v.end()), mean,
                  median / baseMedian, mean / baseMean,
                  k < kPartCount ? std::to_string(above).c_str() : "");
    }
  }
  std::printf("\n| build | start-up CPU ms | ratio | peak RSS MB |\n|---|---|---|---|\n");
  for (const Build &b : builds)
    std::printf("| %s | %.0f | %.2f | %.0f |\n", b.name.c_str(), b.startupMs,
                b.startupMs / builds[0].startupMs, b.peakMb);
  for (const Build &b : builds) {
    std::printf("\n%s: frames above 3x their part's median:", b.name.c_str());
    if (spikes[b.name].empty())
      std::printf(" none");
    for (const std::string &s : spikes[b.name])
      std::printf("\n  %s", s.c_str());
    std::printf("\n");
  }
  return 0;
}
