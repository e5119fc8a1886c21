// The soundtrack: "vorlanix.mp3" decoded whole with libmpg123 into 16-bit stereo PCM at the
// requested rate, played through SDL2 audio. The position is the count of PCM bytes heard.
#include "platform/message_box.h"
#include "platform/music_clock.h"
#include "platform/platform.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

// The window may be full screen with the cursor hidden: a box behind it could be neither seen
// nor clicked. So the desktop comes back first, as for the window's own failures.
[[noreturn]] void MusicFailure(const char* text) {
  CloseDemoWindow();
  ShowMessageBox(text, "Error", MessageBoxIcon::None);  // the caption a box without one gets
  EndProcess(1);
}

constexpr char kMusicFile[] = "vorlanix.mp3";
constexpr uint16_t kDeviceFrames = 1024;

std::vector<uint8_t> samples;  // the whole decoded file, taken at start-up, kept to the end
SDL_AudioDeviceID device = 0;
bool audioStarted = false;
bool playing = false;
bool exitHookInstalled = false;
MusicClock musicClock;

uint64_t NowMicros() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// Runs on SDL's audio thread with the device locked.
void FillAudio(void*, Uint8* stream, int length) {
  SDL_memset(stream, 0, static_cast<size_t>(length));
  const uint64_t cursor = musicClock.handedAfter;
  if (cursor < samples.size()) {
    uint64_t count = samples.size() - cursor;
    if (count > static_cast<uint64_t>(length))
      count = static_cast<uint64_t>(length);
    // Half volume, as the classic global volumes of 50 set it.
    SDL_MixAudioFormat(stream, samples.data() + cursor, AUDIO_S16SYS,
                       static_cast<Uint32>(count), SDL_MIX_MAXVOLUME / 2);
  }
  MusicClockHanded(musicClock, static_cast<uint32_t>(length), NowMicros());
}

SDL_AudioDeviceID OpenDevice(int32_t deviceIndex, uint32_t frequency, SDL_AudioSpec* obtained) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return 0;
  audioStarted = true;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(frequency);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kDeviceFrames;
  wanted.callback = FillAudio;
  const char* name = deviceIndex >= 0 ? SDL_GetAudioDeviceName(deviceIndex, 0) : nullptr;
  // No changes allowed: SDL converts to whatever the device takes.
  SDL_AudioDeviceID opened = SDL_OpenAudioDevice(name, 0, &wanted, obtained, 0);
  if (opened == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted = false;
  }
  return opened;
}

bool DecodeMusicFile(uint32_t frequency) {
  int error = MPG123_OK;
  mpg123_handle* decoder = mpg123_new(nullptr, &error);
  if (!decoder)
    return false;
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0.0);
  // Only 16-bit stereo at the device rate: mpg123 converts channels and resamples itself.
  mpg123_format_none(decoder);
  mpg123_format(decoder, static_cast<long>(frequency), MPG123_STEREO, MPG123_ENC_SIGNED_16);
  samples.clear();
  bool good = mpg123_open(decoder, kMusicFile) == MPG123_OK;
  uint8_t block[65536];
  // The position is an unsigned 32-bit count of bytes: nothing beyond that can be reached.
  const size_t limit = 0xFFFFFFF0u;
  while (good) {
    size_t done = 0;
    const int result = mpg123_read(decoder, block, sizeof block, &done);
    if (done > 0 && samples.size() < limit)
      samples.insert(samples.end(), block, block + std::min(done, limit - samples.size()));
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(decoder, &rate, &channels, &encoding);
      good = rate == static_cast<long>(frequency) && channels == MPG123_STEREO &&
             encoding == MPG123_ENC_SIGNED_16;
    } else if (result != MPG123_OK) {
      break;  // the end of the file, or a fault after which nothing more decodes
    }
  }
  mpg123_close(decoder);
  mpg123_delete(decoder);
  samples.resize(samples.size() & ~size_t{3});
  return good && !samples.empty();
}

void MusicExitHook() {
  // The audio thread must stop before the decoded samples go away with the process.
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    device = 0;
  }
}

}  // namespace

void StartMusic(int32_t deviceIndex, uint32_t frequency, DemoWindowHandle) {
  if (frequency == 0)
    frequency = 44100;
  SDL_AudioSpec obtained{};
  device = OpenDevice(deviceIndex, frequency, &obtained);
  if (device == 0) {
    // No sound card: SDL does not fall back by itself, so play into its dummy driver; the
    // position then runs on the wall clock (see MusicClock), so the demo keeps its pace.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    device = OpenDevice(-1, frequency, &obtained);
  }
  if (device == 0)
    MusicFailure("BASS initialization error.");
  if (!exitHookInstalled) {
    std::atexit(MusicExitHook);
    exitHookInstalled = true;
  }
  if (!DecodeMusicFile(frequency))
    MusicFailure("BASS can't music load file.");
  const char* driver = SDL_GetCurrentAudioDriver();
  const bool dummy = driver && SDL_strcmp(driver, "dummy") == 0;
  SDL_LockAudioDevice(device);
  musicClock = MusicClock{};
  musicClock.bytesPerSecond = frequency * 4;
  musicClock.totalBytes = samples.size();
  // What a callback hands over is heard after the buffer already queued in the device.
  musicClock.latencyBytes = obtained.size;
  musicClock.wallClock = dummy;
  SDL_UnlockAudioDevice(device);
}

bool PlayMusic() {
  if (device == 0)
    return false;
  SDL_LockAudioDevice(device);
  MusicClockStart(musicClock, NowMicros());
  playing = true;
  SDL_UnlockAudioDevice(device);
  SDL_PauseAudioDevice(device, 0);
  return true;
}

uint32_t GetMusicPosition() {
  if (device == 0)
    return static_cast<uint32_t>(musicClock.lastPosition);
  SDL_LockAudioDevice(device);
  const uint32_t position = playing ? MusicClockPosition(musicClock, NowMicros()) : 0;
  SDL_UnlockAudioDevice(device);
  return position;
}

void StopMusic() {
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    device = 0;
  }
  playing = false;
  if (audioStarted) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted = false;
  }
}
