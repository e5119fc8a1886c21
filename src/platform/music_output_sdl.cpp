// The soundtrack through SDL2 audio: whatever driver SDL picks (ALSA, OSS, ...), or its dummy
// driver when there is no sound card. SDL tells nothing of the device's latency, so one device
// buffer, the one queued ahead of the callback's, is taken as the delay.
#include "platform/music_output.h"
#include "platform/process_signals.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kDeviceFrames = 1024;

SDL_AudioDeviceID device = 0;
bool audioStarted = false;
uint32_t latencyBytes = 0;

// Runs on SDL's audio thread.
void FillAudio(void *, Uint8 *stream, int length) {
  const uint64_t now = MusicNowMicros();
  const uint32_t bytes = static_cast<uint32_t>(length);
  const uint64_t before = FillMusic(stream, bytes);
  // What this callback hands over is heard after the buffer already queued in the device: the
  // byte handed over first by the previous callback is being heard now.
  const int64_t heard = static_cast<int64_t>(before) - static_cast<int64_t>(latencyBytes);
  const int64_t limit = heard + static_cast<int64_t>(bytes);
  ReportMusicHeard(heard, limit > 0 ? static_cast<uint64_t>(limit) : 0, now);
}

void Close() {
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    device = 0;
  }
  if (audioStarted) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted = false;
  }
}

// Opens the device with `driver` (SDL's name, or a list as SDL_AUDIODRIVER takes it).
bool OpenWithDriver(const char *driver, int32_t deviceIndex, uint32_t frequency, bool *wallClock) {
  Close();
  // Over the viewer's SDL_AUDIODRIVER, and over the dummy driver an earlier open may have set.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return false;
  audioStarted = true;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(frequency);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kDeviceFrames;
  wanted.callback = FillAudio;
  const char *name = deviceIndex >= 0 ? SDL_GetAudioDeviceName(deviceIndex, 0) : nullptr;
  // No changes allowed: SDL converts to whatever the device takes.
  SDL_AudioSpec obtained{};
  device = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
  if (device == 0) {
    Close();
    return false;
  }
  latencyBytes = obtained.size;
  const char *current = SDL_GetCurrentAudioDriver();
  *wallClock = current && SDL_strcmp(current, "dummy") == 0;
  return true;
}

// SDL's drivers for the PulseAudio and PipeWire servers are left out: our own outputs serve
// those servers, and one they could not use is not asked again (SDL's PulseAudio code crashes
// on a server without a sink, and waits half a minute on one that does not answer). Nor is its
// file writer a sound output, unless the viewer names it.
bool LeftOut(const char *driver) {
  static const char *const kLeftOut[] = {"disk", "dummy"};
  for (const char *name : kLeftOut) {
    if (SDL_strcmp(driver, name) == 0)
      return true;
  }
  return OwnOutputForDriver(driver, SDL_strlen(driver)) != nullptr;
}

MusicOutputOpen Open(int32_t deviceIndex, uint32_t frequency, uint64_t deadlineMicros,
                     bool *wallClock) {
  // The drivers SDL_AUDIODRIVER names, in its order, but the servers our own outputs serve;
  // else all of SDL's that are sound outputs.
  std::vector<std::string> drivers;
  const char *chosen = SDL_getenv("SDL_AUDIODRIVER");
  if (chosen && *chosen) {
    for (const char *entry = chosen; *entry;) {
      const size_t length = std::strcspn(entry, ",");
      if (length > 0 && !OwnOutputForDriver(entry, length))
        drivers.emplace_back(entry, length);
      entry += length + (entry[length] == ',' ? 1 : 0);
    }
  } else {
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
      const char *driver = SDL_GetAudioDriver(i);
      if (driver && !LeftOut(driver))
        drivers.emplace_back(driver);
    }
  }
  for (const std::string &driver : drivers) {
    if (MusicNowMicros() >= deadlineMicros || EndSignalPending())
      break;
    if (OpenWithDriver(driver.c_str(), deviceIndex, frequency, wallClock))
      return MusicOutputOpen::Opened;
  }
  return MusicOutputOpen::Absent;
}

MusicOutputOpen OpenDummy(int32_t, uint32_t frequency, uint64_t, bool *wallClock) {
  return OpenWithDriver("dummy", -1, frequency, wallClock) ? MusicOutputOpen::Opened
                                                           : MusicOutputOpen::Absent;
}

bool Start() {
  if (device == 0)
    return false;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

} // namespace

const MusicOutput *OwnOutputForDriver(const char *name, size_t length) {
  const auto is = [&](const char *driver) {
    return length == std::strlen(driver) && SDL_strncasecmp(name, driver, length) == 0;
  };
  // "pulse" is the name SDL took for PulseAudio before "pulseaudio", and still takes.
  if (is("pulseaudio") || is("pulse"))
    return &PulseMusicOutput;
  if (is("pipewire"))
    return &PipeWireMusicOutput;
  return nullptr;
}

const MusicOutput SdlMusicOutput = {"sdl", Open, Start, nullptr, Close};
const MusicOutput SdlDummyMusicOutput = {"dummy", OpenDummy, Start, nullptr, Close};
