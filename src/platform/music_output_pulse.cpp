// The soundtrack through PulseAudio with libpulse. Every 20 ms the stream's timing is asked
// for: the bytes the server has taken from the stream, and the sink's latency, which counts
// what the server still holds for it and, for a sound card, what the hardware buffer holds.
// Their difference is the byte being played at the moment the server answered, which lies
// between our question and its answer: the midpoint is taken, and answers that took long
// are passed over while a recent one is there.
#include "platform/music_output.h"
#include "platform/process_signals.h"

#include <pulse/pulseaudio.h>

#include <cstring>

namespace {

// The stream's whole buffer, server and device together: about 93 ms at 44100 Hz. Long enough
// to ride out a busy machine without a gap (at half of it a loaded two-core machine ran dry
// now and then); the position does not depend on it.
constexpr uint32_t kTargetFrames = 4096;
constexpr pa_usec_t kTimingEvery = 20000; // microseconds between questions
constexpr uint64_t kSlowAnswer = 2000;    // an answer slower than this is vague...
constexpr uint64_t kFreshEnough = 250000; // ...and taken only when nothing newer is

pa_threaded_mainloop *mainloop = nullptr;
pa_context *context = nullptr;
pa_stream *stream = nullptr;
uint32_t bytesPerSecond = 0;
bool serverIsPipeWire = false;
bool serverInfoDone = false;
bool started = false; // nothing is written before PlayMusic: the file may not be decoded yet
uint64_t written = 0; // bytes written to the stream
pa_time_event *timingEvent = nullptr;
bool timingAsked = false;
uint64_t askedAt = 0;
uint64_t lastReportAt = 0;
// While the output opens: what ends its waits besides the server's answers.
pa_time_event *deadlineEvent = nullptr;
pa_io_event *endSignalEvent = nullptr;
bool deadlinePassed = false;

// Runs on the mainloop's thread, which holds its lock.
void WriteMusic(pa_stream *s, size_t requested, void *) {
  while (started && requested >= 4) {
    void *data = nullptr;
    size_t bytes = requested;
    if (pa_stream_begin_write(s, &data, &bytes) < 0 || !data)
      return;
    bytes &= ~size_t{3};
    if (bytes == 0) {
      pa_stream_cancel_write(s);
      return;
    }
    FillMusic(static_cast<uint8_t *>(data), static_cast<uint32_t>(bytes));
    if (pa_stream_write(s, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
      return;
    written += bytes;
    requested -= bytes;
  }
}

// The server's answer: at some moment between askedAt and now it had taken read_index bytes
// from the stream, of which sink_usec were still to be played.
void TimingAnswered(pa_stream *s, int success, void *) {
  timingAsked = false;
  const uint64_t now = MusicNowMicros();
  const pa_timing_info *info = success ? pa_stream_get_timing_info(s) : nullptr;
  if (!info || info->read_index_corrupt)
    return;
  if (now - askedAt > kSlowAnswer && now - lastReportAt < kFreshEnough)
    return;
  const auto pending = static_cast<int64_t>(info->sink_usec * bytesPerSecond / 1000000);
  const int64_t heard = info->read_index - pending;
  // An underrun stops the stream until it is filled again: the sink plays out what it has
  // taken, nothing more.
  const uint64_t limit = info->playing ? written : static_cast<uint64_t>(info->read_index);
  ReportMusicHeard(heard, limit, askedAt + (now - askedAt) / 2);
  lastReportAt = now;
}

// Runs every kTimingEvery on the mainloop's thread.
void AskTiming(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *) {
  pa_context_rttime_restart(context, event, pa_rtclock_now() + kTimingEvery);
  if (!started || timingAsked)
    return;
  pa_operation *ask = pa_stream_update_timing_info(stream, TimingAnswered, nullptr);
  if (!ask)
    return;
  pa_operation_unref(ask);
  timingAsked = true;
  askedAt = MusicNowMicros();
}

// The callbacks below run on the mainloop's thread and wake the main thread waiting in
// WaitFor.
void Wake() {
  pa_threaded_mainloop_signal(mainloop, 0);
}

void ServerInfo(pa_context *, const pa_server_info *info, void *) {
  serverIsPipeWire = info && info->server_name && std::strstr(info->server_name, "PipeWire");
  serverInfoDone = true;
  Wake();
}

// A server that goes away while the music plays (killed, or our stream removed with its sink)
// takes the stream with it for good.
void ContextStateChanged(pa_context *c, void *) {
  if (started && !PA_CONTEXT_IS_GOOD(pa_context_get_state(c)))
    ReportMusicLost(MusicNowMicros());
  Wake();
}

void StreamStateChanged(pa_stream *s, void *) {
  if (started && !PA_STREAM_IS_GOOD(pa_stream_get_state(s)))
    ReportMusicLost(MusicNowMicros());
  Wake();
}

void DeadlinePassed(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *) {
  deadlinePassed = true;
  Wake();
}

// The descriptor stays readable until someone drains it: one wake is all it is for.
void EndSignalArrived(pa_mainloop_api *api, pa_io_event *event, int, pa_io_event_flags_t, void *) {
  api->io_enable(event, PA_IO_EVENT_NULL);
  Wake();
}

// From here until ForgetWaits, the deadline and an ending signal wake WaitFor too.
void ArmWaits(uint64_t deadlineMicros) {
  deadlinePassed = false;
  const uint64_t now = MusicNowMicros();
  const pa_usec_t left = deadlineMicros > now ? deadlineMicros - now : 0;
  deadlineEvent = pa_context_rttime_new(context, pa_rtclock_now() + left, DeadlinePassed, nullptr);
  if (!deadlineEvent)
    deadlinePassed = true; // nothing would end the waits
  pa_mainloop_api *api = pa_threaded_mainloop_get_api(mainloop);
  if (EndSignalWakeFd() >= 0)
    endSignalEvent =
        api->io_new(api, EndSignalWakeFd(), PA_IO_EVENT_INPUT, EndSignalArrived, nullptr);
}

void ForgetWaits() {
  pa_mainloop_api *api = pa_threaded_mainloop_get_api(mainloop);
  if (deadlineEvent) {
    api->time_free(deadlineEvent);
    deadlineEvent = nullptr;
  }
  if (endSignalEvent) {
    api->io_free(endSignalEvent);
    endSignalEvent = nullptr;
  }
}

// Waits on the mainloop's signal until done(); false when the deadline passes or an ending
// signal arrives first. Called with the lock held, which the wait lets go while the mainloop's
// thread runs the callbacks.
template <typename Done> bool WaitFor(Done done) {
  while (!done()) {
    if (deadlinePassed || EndSignalPending())
      return false;
    pa_threaded_mainloop_wait(mainloop);
  }
  return true;
}

void Close() {
  if (!mainloop)
    return;
  pa_threaded_mainloop_stop(mainloop);
  started = false;
  ForgetWaits();
  if (timingEvent) {
    pa_threaded_mainloop_get_api(mainloop)->time_free(timingEvent);
    timingEvent = nullptr;
  }
  if (stream) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
  }
  if (context) {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
  }
  pa_threaded_mainloop_free(mainloop);
  mainloop = nullptr;
  written = 0;
  timingAsked = false;
  lastReportAt = 0;
}

// A connection that failed outright: nothing listening is no server at all; anything else is
// a server that would not have us.
MusicOutputOpen Refused() {
  const int error = pa_context_errno(context);
  return error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER
             ? MusicOutputOpen::Absent
             : MusicOutputOpen::Declined;
}

MusicOutputOpen ConnectContext() {
  // Never start a server of our own: without one the next output is tried.
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return Refused();
  const bool settled = WaitFor([] {
    const pa_context_state_t state = pa_context_get_state(context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!settled)
    return MusicOutputOpen::Declined;
  if (pa_context_get_state(context) != PA_CONTEXT_READY)
    return Refused();
  serverInfoDone = false;
  serverIsPipeWire = false;
  pa_operation *info = pa_context_get_server_info(context, ServerInfo, nullptr);
  if (!info)
    return MusicOutputOpen::Declined;
  pa_operation_unref(info);
  return WaitFor([] { return serverInfoDone; }) ? MusicOutputOpen::Opened
                                                : MusicOutputOpen::Declined;
}

// A server without a sink fails the stream at once; one that does not answer, at the deadline.
bool ConnectStream(uint32_t frequency) {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16NE;
  spec.rate = frequency;
  spec.channels = 2;
  stream = pa_stream_new(context, "vorlanix", &spec, nullptr);
  if (!stream)
    return false;
  pa_stream_set_state_callback(stream, StreamStateChanged, nullptr);
  pa_stream_set_write_callback(stream, WriteMusic, nullptr);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = kTargetFrames * 4;
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(-1);
  // Corked until PlayMusic; the whole buffer, server and sink, is what tlength says.
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
  if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
    return false;
  const bool settled = WaitFor([] {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  });
  if (!settled || pa_stream_get_state(stream) != PA_STREAM_READY)
    return false;
  timingEvent = pa_context_rttime_new(context, pa_rtclock_now() + kTimingEvery, AskTiming, nullptr);
  return timingEvent != nullptr;
}

MusicOutputOpen Connect(uint32_t frequency, uint64_t deadlineMicros) {
  context = pa_context_new(pa_threaded_mainloop_get_api(mainloop), "vorlanix");
  if (!context)
    return MusicOutputOpen::Absent;
  pa_context_set_state_callback(context, ContextStateChanged, nullptr);
  ArmWaits(deadlineMicros);
  const MusicOutputOpen connected = ConnectContext();
  if (connected != MusicOutputOpen::Opened)
    return connected;
  return ConnectStream(frequency) ? MusicOutputOpen::Opened : MusicOutputOpen::Declined;
}

MusicOutputOpen Open(int32_t device, uint32_t frequency, uint64_t deadlineMicros, bool *wallClock) {
  Close();
  if (device != -1)
    return MusicOutputOpen::Absent;
  *wallClock = false;
  bytesPerSecond = frequency * 4;
  mainloop = pa_threaded_mainloop_new();
  if (!mainloop)
    return MusicOutputOpen::Absent;
  if (pa_threaded_mainloop_start(mainloop) < 0) {
    pa_threaded_mainloop_free(mainloop);
    mainloop = nullptr;
    return MusicOutputOpen::Absent;
  }
  pa_threaded_mainloop_lock(mainloop);
  const MusicOutputOpen opened = Connect(frequency, deadlineMicros);
  ForgetWaits();
  pa_threaded_mainloop_unlock(mainloop);
  if (opened != MusicOutputOpen::Opened)
    Close();
  return opened;
}

bool Start() {
  if (!stream)
    return false;
  pa_threaded_mainloop_lock(mainloop);
  // The server asked for its first buffer while the decoder was still at work: hand it over
  // now, from the soundtrack's first byte.
  started = true;
  WriteMusic(stream, pa_stream_writable_size(stream), nullptr);
  pa_operation *uncork = pa_stream_cork(stream, 0, nullptr, nullptr);
  if (uncork)
    pa_operation_unref(uncork);
  pa_threaded_mainloop_unlock(mainloop);
  return uncork != nullptr;
}

} // namespace

const MusicOutput PulseMusicOutput = {"pulse", Open, Start, nullptr, Close};

bool PulseServerIsPipeWire() {
  return serverIsPipeWire;
}
