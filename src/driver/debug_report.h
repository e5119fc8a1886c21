// The status block written on the space key in debug mode, and the benchmark line.
#pragma once

#include <cstdint>
#include <string>

// With DebugMode: an empty line, "[■]debuginfo" and five labelled lines (music position,
// frames, running time, frames per second, texture megabytes). Without it: nothing.
void PrintDebugReport();

// " Benchmark result : <score> qwill!MARK (<fps> fps)", score = frames * 100 / seconds and
// fps = frames / seconds with two decimals. No whole second yet shows 0.00 for both.
std::string BenchmarkLine(uint32_t frames, uint32_t seconds);
