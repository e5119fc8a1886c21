/*
 * Captures a sink's monitor through one stream and hands back the samples with a time for each
 * stored buffer. StartPipeWireRecording sets up the buffers and the loop thread, Process fills
 * them on PipeWire's data thread, and StopPipeWireRecording tears the stream down before moving
 * them out. That state is global, so one recording can run at a time. CheckPipeWireRecording runs
 * the same path, plays clicks through a second stream on the same loop, and compares where they
 * land with the times noted when they were written.
 */
#include "bench/avsync/pipewire_recorder.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

pw_thread_loop *loop = nullptr;
pw_stream *stream = nullptr;
std::vector<int16_t> samples; // reserved up front: the data thread never allocates
std::vector<RecordedCycle> cycles;
uint64_t frames = 0;
bool streaming = false;

// Connects a stream of 16-bit stereo at `rate`, processed inside the graph cycle.
bool ConnectStereo16(pw_stream *to, pw_direction direction, uint32_t rate) {
  // The built format lives in this buffer and params points into it, so it must outlast the
  // connect call.
  uint8_t podBuffer[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBuffer, sizeof podBuffer);
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_S16;
  info.rate = rate;
  info.channels = 2;
  info.position[0] = SPA_AUDIO_CHANNEL_FL;
  info.position[1] = SPA_AUDIO_CHANNEL_FR;
  const spa_pod *params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  const auto flags = static_cast<pw_stream_flags>(
      PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
  return pw_stream_connect(to, direction, PW_ID_ANY, flags, params, 1) >= 0;
}

double previousCycle = 0; // when the previous cycle started, less the path's delay

// Runs on PipeWire's data thread inside the graph cycle (RT_PROCESS). What a sink's monitor
// hands a follower in one cycle is what the sink played in the cycle before: a playback stream
// that writes a click in a cycle finds it here one cycle later, at the start of the buffer.
// So each buffer's first frame was played when the previous cycle started.
void Process(void *) {
  pw_time time{};
  pw_stream_get_time_n(stream, &time, sizeof time);
  pw_buffer *buffer = pw_stream_dequeue_buffer(stream);
  if (!buffer)
    return;
  const spa_data &data = buffer->buffer->datas[0];
  if (data.data && data.chunk && time.rate.denom != 0) {
    // A stereo frame is 4 bytes, while the byte offset is halved to count 16-bit samples: a chunk
    // of 4096 bytes is 1024 frames, or 2048 samples.
    const uint32_t count = data.chunk->size / 4;
    const auto *from = static_cast<const int16_t *>(data.data) + data.chunk->offset / 2;
    // The delay comes in ticks of time.rate: 1024 ticks of 1/48000 s are 21.3 ms.
    const double delay = static_cast<double>(time.delay) * time.rate.num / time.rate.denom;
    const double cycle = static_cast<double>(time.now) * 1e-9 - delay;
    // A buffer is stored whole or not at all. The first one has no previous cycle to date it, and
    // one that would outgrow either reservation is dropped, so the vectors never reallocate here.
    // As frames counts stored frames only, firstFrame stays a valid index into samples.
    if (previousCycle != 0 && samples.size() + 2 * count <= samples.capacity() &&
        cycles.size() < cycles.capacity()) {
      cycles.push_back({frames, previousCycle});
      samples.insert(samples.end(), from, from + 2 * count);
      frames += count;
    }
    previousCycle = cycle;
  }
  pw_stream_queue_buffer(stream, buffer);
}

void StateChanged(void *, pw_stream_state, pw_stream_state state, const char *) {
  streaming = state == PW_STREAM_STATE_STREAMING;
}

} // namespace

bool StartPipeWireRecording(const std::string &sink, uint32_t rate, uint32_t seconds) {
  pw_init(nullptr, nullptr);
  samples.clear();
  // Two samples per frame: 10 s at 48000 Hz reserves 960000.
  samples.reserve(static_cast<size_t>(seconds) * rate * 2);
  cycles.clear();
  cycles.reserve(static_cast<size_t>(seconds) * 1000);
  frames = 0;
  previousCycle = 0;
  loop = pw_thread_loop_new("vx-avsync-record", nullptr);
  if (!loop || pw_thread_loop_start(loop) < 0)
    return false;
  // The loop thread is already running, so the stream may be created and connected only under its
  // lock.
  pw_thread_loop_lock(loop);
  pw_properties *props = pw_properties_new(
      PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_STREAM_CAPTURE_SINK,
      "true", PW_KEY_TARGET_OBJECT, sink.c_str(), PW_KEY_NODE_LATENCY, "1024/48000", nullptr);
  // Static because the stream keeps a pointer to this table after the function returns.
  static pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = StateChanged;
  events.process = Process;
  stream = pw_stream_new_simple(pw_thread_loop_get_loop(loop), "vx-avsync-record", props, &events,
                                nullptr);
  const bool connected = stream && ConnectStereo16(stream, PW_DIRECTION_INPUT, rate);
  // Connecting finishes asynchronously: the loop thread needs the lock to report the state the
  // wait below polls for.
  pw_thread_loop_unlock(loop);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (connected && !streaming && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return connected && streaming;
}

void StopPipeWireRecording(std::vector<int16_t> *recorded, std::vector<RecordedCycle> *kept) {
  // With the loop thread stopped, the stream can be destroyed without the lock; it must go before
  // the loop it was created on.
  if (loop)
    pw_thread_loop_stop(loop);
  if (stream)
    pw_stream_destroy(stream);
  if (loop)
    pw_thread_loop_destroy(loop);
  stream = nullptr;
  loop = nullptr;
  *recorded = std::move(samples);
  *kept = std::move(cycles);
}

namespace {

constexpr uint32_t kCheckRate = 48000;
pw_stream *checkStream = nullptr;
std::vector<double> checkClicks; // when each click is played, by the stream time
uint32_t checkCycle = 0;

// On the data thread: a click at the start of every 25th cycle's buffer, silence otherwise.
void CheckProcess(void *) {
  pw_time time{};
  pw_stream_get_time_n(checkStream, &time, sizeof time);
  pw_buffer *buffer = pw_stream_dequeue_buffer(checkStream);
  if (!buffer)
    return;
  spa_data &data = buffer->buffer->datas[0];
  // maxsize is the buffer's capacity in bytes; requested is in frames, with 0 meaning no
  // preference.
  uint32_t count = data.maxsize / 4;
  if (buffer->requested != 0 && buffer->requested < count)
    count = static_cast<uint32_t>(buffer->requested);
  auto *out = static_cast<int16_t *>(data.data);
  std::fill(out, out + 2 * count, int16_t{0});
  // The counter must advance on every buffer, so its increment comes first. The first click falls
  // on cycle 75, since 25 and 50 fail the second test.
  if (++checkCycle % 25 == 0 && checkCycle > 50 && count >= 200 && time.rate.denom != 0 &&
      checkClicks.size() < checkClicks.capacity()) {
    // A falling ramp on both channels, from 12000 down to 2050 at frame 199; the steep start marks
    // the moment to be timed.
    for (uint32_t i = 0; i < 200; ++i)
      out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(12000 - 50 * i);
    const double delay = static_cast<double>(time.delay) * time.rate.num / time.rate.denom;
    // The buffer plays after what is already waiting, so the queued and buffered frames are added
    // to the delay.
    checkClicks.push_back(static_cast<double>(time.now) * 1e-9 + delay +
                          static_cast<double>(time.queued + time.buffered) / kCheckRate);
  }
  data.chunk->offset = 0;
  data.chunk->stride = 4;
  data.chunk->size = count * 4;
  // PipeWire sums these sizes into time.queued, which is read above as frames.
  buffer->size = count;
  pw_stream_queue_buffer(checkStream, buffer);
}

} // namespace

double CheckPipeWireRecording(const std::string &sink, size_t *clicks) {
  *clicks = 0;
  if (!StartPipeWireRecording(sink, kCheckRate, 10))
    return 0;
  checkClicks.clear();
  checkClicks.reserve(100);
  checkCycle = 0;
  pw_thread_loop_lock(loop);
  static pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.process = CheckProcess;
  checkStream =
      pw_stream_new_simple(pw_thread_loop_get_loop(loop), "vx-avsync-check",
                           pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                             "Playback", PW_KEY_TARGET_OBJECT, sink.c_str(),
                                             PW_KEY_NODE_LATENCY, "1024/48000", nullptr),
                           &events, nullptr);
  if (checkStream)
    ConnectStereo16(checkStream, PW_DIRECTION_OUTPUT, kCheckRate);
  pw_thread_loop_unlock(loop);
  std::this_thread::sleep_for(std::chrono::seconds(6));
  // Once the stream is destroyed, CheckProcess no longer runs and checkClicks can be read without
  // the lock.
  pw_thread_loop_lock(loop);
  if (checkStream)
    pw_stream_destroy(checkStream);
  checkStream = nullptr;
  pw_thread_loop_unlock(loop);
  std::vector<int16_t> recorded;
  std::vector<RecordedCycle> recordedCycles;
  StopPipeWireRecording(&recorded, &recordedCycles);

  // The first frame above half the click's height after a quiet stretch, put on its cycle.
  std::vector<double> differences;
  size_t quiet = 0;
  for (size_t i = 0; i < recorded.size() / 2; ++i) {
    const bool loud = std::abs(recorded[2 * i]) >= 6000;
    // More than 4800 quiet frames (0.1 s) must come first, so one click counts once; at 1024
    // frames a cycle, clicks are 25600 frames apart.
    if (loud && quiet > kCheckRate / 10) {
      // Finds the first cycle starting after frame i, then steps back to the one holding it. With
      // cycles at 0, 1024 and 2048, frame 1500 belongs to 1024 and lies 476 frames, 9.9 ms, after
      // its playedAt.
      auto cycle = std::upper_bound(
          recordedCycles.begin(), recordedCycles.end(), i,
          [](size_t frame, const RecordedCycle &c) { return frame < c.firstFrame; });
      if (cycle != recordedCycles.begin()) {
        --cycle;
        const double at = cycle->playedAt + static_cast<double>(i - cycle->firstFrame) / kCheckRate;
        double nearest = 1e9;
        for (double written : checkClicks)
          if (std::fabs(at - written) < std::fabs(nearest))
            nearest = at - written;
        // The sign is kept: positive means the recording puts the click later than the stream time
        // did.
        differences.push_back(nearest * 1000);
      }
    }
    quiet = loud ? 0 : quiet + 1;
  }
  // A result of 0 can also mean that nothing was compared; *clicks, still 0 here, tells the two
  // apart.
  if (differences.empty())
    return 0;
  std::sort(differences.begin(), differences.end());
  *clicks = differences.size();
  // For an even count this takes the upper of the two middle values.
  return differences[differences.size() / 2];
}
