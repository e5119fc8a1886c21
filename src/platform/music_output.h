// The sound outputs the soundtrack can play through. Each opens silent, starts when asked,
// pulls the samples from the music module on a thread of its own, and reports which byte is
// being heard: the bytes handed over minus what its buffers, the audio server's and the
// device's, still hold. Only the platform layer sees this header.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- provided by the music module, called by the outputs ----------------------------------
// Writes the next `bytes` bytes of the soundtrack (16-bit stereo at the opened rate, at half
// volume, silence past its end) and returns how many bytes had been handed over before them.
// Called on the output's own thread, one call at a time.
uint64_t FillMusic(uint8_t *out, uint32_t bytes);
// At atMicros (MusicNowMicros) byte `heard` of the soundtrack was being heard, and no byte past
// `limit` can be heard before the next report. Callable from any thread.
void ReportMusicHeard(int64_t heard, uint64_t limit, uint64_t atMicros);
// At atMicros (MusicNowMicros) the output stopped for good: its server or device went away.
// The position runs on by the clock from what was heard then. Callable from any thread.
void ReportMusicLost(uint64_t atMicros);
// The monotonic clock of the reports, in microseconds.
uint64_t MusicNowMicros();

// ---- an output --------------------------------------------------------------------------
enum class MusicOutputOpen {
  Opened,   // ready to play
  Absent,   // nothing of its kind to talk to (no server listening, no device)
  Declined, // a server is there but gave no stream: no sink, no answer by the deadline, ...
};

struct MusicOutput {
  const char *name;
  // Opens the output, silent, for 16-bit stereo at `frequency`; device -1 is the default.
  // Gives up at deadlineMicros (MusicNowMicros), and at once when an ending signal arrives.
  // Sets *wallClock when nothing is really played (the position must then follow the wall
  // clock).
  MusicOutputOpen (*open)(int32_t device, uint32_t frequency, uint64_t deadlineMicros,
                          bool *wallClock);
  // Starts playback; from then on the output pulls samples and reports.
  bool (*start)();
  // Called before each position read, on the main thread: an output that can ask its server
  // at any moment reports here. May be null.
  void (*poll)();
  // Stops and releases everything; safe when not open and safe twice.
  void (*close)();
};

// PulseAudio through libpulse: its stream time, which counts the server's and the device's
// buffers.
extern const MusicOutput PulseMusicOutput;
// PipeWire through its own library: the stream's queued data and the graph's delay to the
// device.
extern const MusicOutput PipeWireMusicOutput;
// SDL2 audio, for every other sound system: one device buffer is taken as the delay. The
// drivers SDL_AUDIODRIVER names if the viewer set it; otherwise SDL's drivers in its own order.
// Either way not those of the sound servers above (nor, unnamed, its file writer): a server our
// own output could not use is not asked again through SDL.
extern const MusicOutput SdlMusicOutput;
// The output of ours that serves an SDL audio driver's name (`length` bytes of `name`, any
// case): PulseAudio for "pulseaudio" and "pulse", PipeWire for "pipewire"; null for the names
// SDL serves.
const MusicOutput *OwnOutputForDriver(const char *name, size_t length);
// SDL2's dummy driver: nothing is heard; the position follows the wall clock.
extern const MusicOutput SdlDummyMusicOutput;

// True when the PulseAudio server reached is PipeWire's: its latencies are not to be trusted,
// PipeWire's own library is asked instead. Valid after PulseMusicOutput.open succeeded.
bool PulseServerIsPipeWire();
