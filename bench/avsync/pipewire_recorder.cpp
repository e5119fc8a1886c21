#include "bench/avsync/pipewire_recorder.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <chrono>
#include <thread>

namespace {

pw_thread_loop *loop = nullptr;
pw_stream *stream = nullptr;
std::vector<int16_t> samples; // reserved up front: the data thread never allocates
std::vector<RecordedCycle> cycles;
uint64_t frames = 0;
bool streaming = false;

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
    const uint32_t count = data.chunk->size / 4;
    const auto *from = static_cast<const int16_t *>(data.data) + data.chunk->offset / 2;
    const double delay = static_cast<double>(time.delay) * time.rate.num / time.rate.denom;
    const double cycle = static_cast<double>(time.now) * 1e-9 - delay;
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
  samples.reserve(static_cast<size_t>(seconds) * rate * 2);
  cycles.clear();
  cycles.reserve(static_cast<size_t>(seconds) * 1000);
  frames = 0;
  previousCycle = 0;
  loop = pw_thread_loop_new("vx-avsync-record", nullptr);
  if (!loop || pw_thread_loop_start(loop) < 0)
    return false;
  pw_thread_loop_lock(loop);
  pw_properties *props = pw_properties_new(
      PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_STREAM_CAPTURE_SINK,
      "true", PW_KEY_TARGET_OBJECT, sink.c_str(), PW_KEY_NODE_LATENCY, "1024/48000", nullptr);
  static pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = StateChanged;
  events.process = Process;
  stream = pw_stream_new_simple(pw_thread_loop_get_loop(loop), "vx-avsync-record", props, &events,
                                nullptr);
  uint8_t podBuffer[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBuffer, sizeof podBuffer);
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_S16;
  info.rate = rate;
  info.channels = 2;
  info.position[0] = SPA_AUDIO_CHANNEL_FL;
  info.position[1] = SPA_AUDIO_CHANNEL_FR;
  const spa_pod *params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  const bool connected =
      stream && pw_stream_connect(stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                                  static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                               PW_STREAM_FLAG_MAP_BUFFERS |
                                                               PW_STREAM_FLAG_RT_PROCESS),
                                  params, 1) >= 0;
  pw_thread_loop_unlock(loop);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (connected && !streaming && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return connected && streaming;
}

void StopPipeWireRecording(std::vector<int16_t> *recorded, std::vector<RecordedCycle> *kept) {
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
