// The soundtrack through PipeWire's own library. PipeWire's PulseAudio server answers a
// stream's latency with 0, so on a PipeWire desktop the stream goes straight to PipeWire, whose
// stream time says how much is still queued in the stream, buffered in its converter, and how
// long the graph and the device take from there.
#include "platform/music_output.h"
#include "platform/process_signals.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr uint32_t kQuantumFrames = 1024; // the graph's cycle we ask for: about 23 ms

pw_thread_loop *loop = nullptr;
pw_context *context = nullptr;
pw_core *core = nullptr;
pw_stream *stream = nullptr;
spa_hook coreListener;
spa_hook streamListener;
spa_source *endSignalSource = nullptr; // while the output opens
uint32_t frequency = 44100;
bool linked = false; // the server has linked the stream to a sink and settled its format
bool failed = false; // the stream or the connection met an error
bool initialized = false;
// Silence until PlayMusic: the file may not be decoded yet. Read on the data thread.
std::atomic<bool> started{false};

// Runs on PipeWire's data thread, inside the graph cycle (RT_PROCESS): the buffer filled here
// is played in this very cycle, so the stream time's queue, converter and delay are all that
// lies between it and the speaker. (Filled on the loop's thread instead, a buffer waits for the
// next cycle, which the stream time does not count: the position ran one cycle ahead.) Nothing
// here waits for long: a copy, and the clock's lock, which the main thread holds only for a
// few instructions.
void Process(void *) {
  pw_time time{};
  pw_stream_get_time_n(stream, &time, sizeof time);
  pw_buffer *buffer = pw_stream_dequeue_buffer(stream);
  if (!buffer)
    return;
  spa_data &data = buffer->buffer->datas[0];
  if (!data.data || !data.chunk) {
    pw_stream_queue_buffer(stream, buffer);
    return;
  }
  uint32_t frames = data.maxsize / 4;
  if (buffer->requested != 0 && buffer->requested < frames)
    frames = static_cast<uint32_t>(buffer->requested);
  // Silence, not counted, until PlayMusic; then the soundtrack from its first byte.
  const bool playing = started;
  uint64_t before = 0;
  if (playing)
    before = FillMusic(static_cast<uint8_t *>(data.data), frames * 4);
  else
    std::memset(data.data, 0, frames * 4);
  data.chunk->offset = 0;
  data.chunk->stride = 4;
  data.chunk->size = frames * 4;
  buffer->size = frames; // so that the stream time counts the queue in frames
  pw_stream_queue_buffer(stream, buffer);
  if (!playing || time.now == 0 || time.rate.denom == 0)
    return;
  // At time.now the first byte of this buffer was queued + buffered frames and the graph's
  // delay away from the speaker.
  const int64_t delayFrames = time.delay * static_cast<int64_t>(time.rate.num) *
                              static_cast<int64_t>(frequency) /
                              static_cast<int64_t>(time.rate.denom);
  const int64_t waiting = static_cast<int64_t>(time.queued + time.buffered) + delayFrames;
  const int64_t heard = static_cast<int64_t>(before) - waiting * 4;
  ReportMusicHeard(heard, before + frames * 4, static_cast<uint64_t>(time.now / 1000));
}

// The callbacks below run on the loop's thread and wake the main thread waiting in
// WaitForLink.
void Wake() {
  pw_thread_loop_signal(loop, false);
}

// A server that goes away while the music plays (killed, or our stream removed) takes the
// stream with it for good.
void Failed() {
  failed = true;
  if (started)
    ReportMusicLost(MusicNowMicros());
  Wake();
}

void StateChanged(void *, pw_stream_state, pw_stream_state state, const char *) {
  if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED)
    Failed();
}

void ParamChanged(void *, uint32_t id, const spa_pod *param) {
  if (id == SPA_PARAM_Format && param) {
    linked = true;
    Wake();
  }
}

// Errors of other objects than the connection itself reach our stream's state.
void CoreError(void *, uint32_t id, int, int, const char *) {
  if (id == PW_ID_CORE)
    Failed();
}

// The descriptor stays readable until someone drains it: one wake is all it is for.
void EndSignalArrived(void *, int, uint32_t) {
  pw_loop_update_io(pw_thread_loop_get_loop(loop), endSignalSource, 0);
  Wake();
}

// Waits on the loop's signal until the stream is linked or has failed; false when that is not
// so by the deadline or when an ending signal arrives first. Called with the lock held, which
// the wait lets go while the loop's thread runs the callbacks.
bool WaitForLink(uint64_t deadlineMicros) {
  pw_loop *events = pw_thread_loop_get_loop(loop);
  if (EndSignalWakeFd() >= 0)
    endSignalSource =
        pw_loop_add_io(events, EndSignalWakeFd(), SPA_IO_IN, false, EndSignalArrived, nullptr);
  while (!linked && !failed && !EndSignalPending()) {
    const uint64_t now = MusicNowMicros();
    if (now >= deadlineMicros)
      break;
    timespec until{};
    pw_thread_loop_get_time(loop, &until, static_cast<int64_t>(deadlineMicros - now) * 1000);
    pw_thread_loop_timed_wait_full(loop, &until);
  }
  if (endSignalSource) {
    pw_loop_destroy_source(events, endSignalSource);
    endSignalSource = nullptr;
  }
  return linked && !failed;
}

void Close() {
  started = false;
  if (loop)
    pw_thread_loop_stop(loop);
  if (stream) {
    pw_stream_destroy(stream);
    stream = nullptr;
  }
  if (core) {
    spa_hook_remove(&coreListener);
    pw_core_disconnect(core);
    core = nullptr;
  }
  if (context) {
    pw_context_destroy(context);
    context = nullptr;
  }
  if (loop) {
    pw_thread_loop_destroy(loop);
    loop = nullptr;
  }
  linked = false;
  failed = false;
}

MusicOutputOpen ConnectStream(uint64_t deadlineMicros) {
  context = pw_context_new(pw_thread_loop_get_loop(loop), nullptr, 0);
  if (!context)
    return MusicOutputOpen::Absent;
  core = pw_context_connect(context, nullptr, 0);
  if (!core)
    return MusicOutputOpen::Absent; // no PipeWire server
  static pw_core_events coreEvents{};
  coreEvents.version = PW_VERSION_CORE_EVENTS;
  coreEvents.error = CoreError;
  pw_core_add_listener(core, &coreListener, &coreEvents, nullptr);
  char latency[32];
  std::snprintf(latency, sizeof latency, "%u/%u", kQuantumFrames, frequency);
  pw_properties *props =
      pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                        PW_KEY_MEDIA_ROLE, "Game", PW_KEY_NODE_LATENCY, latency, PW_KEY_NODE_NAME,
                        "vorlanix", PW_KEY_APP_NAME, "vorlanix", nullptr);
  stream = pw_stream_new(core, "vorlanix", props);
  if (!stream)
    return MusicOutputOpen::Declined;
  static pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = StateChanged;
  events.param_changed = ParamChanged;
  events.process = Process;
  pw_stream_add_listener(stream, &streamListener, &events, nullptr);

  uint8_t podBuffer[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBuffer, sizeof podBuffer);
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_S16;
  info.rate = frequency;
  info.channels = 2;
  info.position[0] = SPA_AUDIO_CHANNEL_FL;
  info.position[1] = SPA_AUDIO_CHANNEL_FR;
  const spa_pod *params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  // Silent until PlayMusic, but already linked: an inactive stream is not linked to a sink
  // until it starts.
  const auto flags = static_cast<pw_stream_flags>(
      PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
  if (pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0)
    return MusicOutputOpen::Declined;
  // A server without a session manager, or without a sink, never links the stream.
  return WaitForLink(deadlineMicros) ? MusicOutputOpen::Opened : MusicOutputOpen::Declined;
}

MusicOutputOpen Open(int32_t device, uint32_t rate, uint64_t deadlineMicros, bool *wallClock) {
  Close();
  if (device != -1)
    return MusicOutputOpen::Absent;
  *wallClock = false;
  frequency = rate;
  if (!initialized) {
    pw_init(nullptr, nullptr);
    initialized = true;
  }
  loop = pw_thread_loop_new("vorlanix-music", nullptr);
  if (!loop)
    return MusicOutputOpen::Absent;
  if (pw_thread_loop_start(loop) < 0) {
    Close();
    return MusicOutputOpen::Absent;
  }
  pw_thread_loop_lock(loop);
  const MusicOutputOpen opened = ConnectStream(deadlineMicros);
  pw_thread_loop_unlock(loop);
  if (opened != MusicOutputOpen::Opened)
    Close();
  return opened;
}

bool Start() {
  if (!stream)
    return false;
  started = true;
  return true;
}

} // namespace

const MusicOutput PipeWireMusicOutput = {"pipewire", Open, Start, nullptr, Close};
