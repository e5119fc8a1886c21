// The soundtrack through SDL2 audio: whatever driver SDL picks (ALSA, OSS, ...), or its dummy
// driver when there is no sound card. SDL tells nothing of the device's latency, so one device
// buffer, the one queued ahead of the callback's, is taken as the delay.
#include "platform/music_output.h"

#include <SDL.h>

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

bool Open(int32_t deviceIndex, uint32_t frequency, bool *wallClock) {
  Close();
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
  const char *driver = SDL_GetCurrentAudioDriver();
  *wallClock = driver && SDL_strcmp(driver, "dummy") == 0;
  return true;
}

bool OpenDummy(int32_t, uint32_t frequency, bool *wallClock) {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  return Open(-1, frequency, wallClock);
}

bool Start() {
  if (device == 0)
    return false;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

} // namespace

const MusicOutput SdlMusicOutput = {"sdl", Open, Start, nullptr, Close};
const MusicOutput SdlDummyMusicOutput = {"dummy", OpenDummy, Start, nullptr, Close};
