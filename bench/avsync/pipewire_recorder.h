// Records a PipeWire sink's monitor with PipeWire's own library, and keeps for every graph
// cycle when its first frame was being played on the sink, so that the recording can be put
// on the monotonic clock without trusting PipeWire's PulseAudio server's latency figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RecordedCycle {
  uint64_t firstFrame; // index in the recording of the cycle's first frame
  double playedAt;     // monotonic seconds at which that frame was played on the sink
};

// Starts recording the monitor of `sink` as 16-bit stereo at `rate`; false when that fails.
bool StartPipeWireRecording(const std::string &sink, uint32_t rate, uint32_t seconds);
// Stops, and hands over the samples (interleaved stereo) and the cycles.
void StopPipeWireRecording(std::vector<int16_t> *samples, std::vector<RecordedCycle> *cycles);

// Checks the recording's clock with clicks of known time: a stream of its own writes a click
// at the start of every 25th graph cycle, where PipeWire's stream time says when it will be
// played; the recording should put each there. Returns the median of (recorded time - stream
// time) in milliseconds and sets *clicks to how many were compared; needs the sink and about
// six seconds.
double CheckPipeWireRecording(const std::string &sink, size_t *clicks);
