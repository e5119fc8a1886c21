// The soundtrack: "vorlanix.mp3" decoded whole with libmpg123 into 16-bit stereo PCM at the
// requested rate, played through the first sound output that is there: PulseAudio, PipeWire,
// whatever SDL2 finds, or SDL's dummy driver; or through those SDL_AUDIODRIVER names. The
// position is the byte being heard now; once the output stops reporting, it runs on by the clock.
#include "platform/music_clock.h"
#include "platform/music_output.h"
#include "platform/platform.h"
#include "platform/platform_core.h"
#include "platform/process_signals.h"
#include "platform/soundtrack.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

// SDL's box needs a caption: the one Windows gives a box without one.
[[noreturn]] void MusicFailure(const char *text) {
  EndRunWithMessage(text, "Error", MessageBoxIcon::None);
}

constexpr char kMusicFile[] = "vorlanix.mp3";
// However the sound servers behave, the show goes on after this long with the dummy output.
constexpr uint64_t kChoiceMicros = 3000000;

std::vector<uint8_t> samples; // the whole decoded file, taken at start-up, kept to the end
const MusicOutput *output = nullptr;
bool playing = false;
uint64_t handed = 0; // bytes handed to the output, on the output's thread
// Set once the output has stopped reporting: a server that comes back would play on where it
// stopped, out of step with the picture, so it gets silence.
std::atomic<bool> muted{false};
std::mutex clockMutex;
MusicClock musicClock; // under clockMutex

// The soundtrack must be a regular file: the open of a pipe in its place would wait for a
// writer for good, and a device could play without end. -1 for anything else.
int OpenMusicFile() {
  const int fd = open(kMusicFile, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    return -1;
  }
  return fd;
}

bool DecodeMusicFile(uint32_t frequency) {
  int error = MPG123_OK;
  mpg123_handle *decoder = mpg123_new(nullptr, &error);
  if (!decoder)
    return false;
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0.0);
  // Only 16-bit stereo at the device rate: mpg123 converts channels and resamples itself.
  mpg123_format_none(decoder);
  mpg123_format(decoder, static_cast<long>(frequency), MPG123_STEREO, MPG123_ENC_SIGNED_16);
  samples.clear();
  const int fd = OpenMusicFile();
  bool good = fd >= 0 && mpg123_open_fd(decoder, fd) == MPG123_OK;
  uint8_t block[65536];
  // The length is known once every frame header has been read (a header could claim any
  // length); one block more, as the decoder's count may come out a little short.
  if (good && mpg123_scan(decoder) == MPG123_OK) {
    const off_t frames = mpg123_length(decoder);
    if (frames > 0)
      ReserveSoundtrack(samples, uint64_t(frames) * 4 + sizeof block);
  }
  while (good) {
    size_t done = 0;
    const int result = mpg123_read(decoder, block, sizeof block, &done);
    AppendSoundtrack(samples, block, done);
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(decoder, &rate, &channels, &encoding);
      good = rate == static_cast<long>(frequency) && channels == MPG123_STEREO &&
             encoding == MPG123_ENC_SIGNED_16;
    } else if (result != MPG123_OK) {
      break; // the end of the file, or a fault after which nothing more decodes
    }
    if (EndSignalPending())
      break; // the run is told to end: the rest is never heard
  }
  mpg123_close(decoder);
  mpg123_delete(decoder);
  if (fd >= 0)
    close(fd);
  FinishSoundtrack(samples);
  return good && !samples.empty();
}

void MusicExitHook() {
  // The output's thread must stop before the decoded samples go away with the process.
  if (output) {
    output->close();
    output = nullptr;
  }
}

// The outputs SDL_AUDIODRIVER names, when the viewer set it (a comma-separated list, as SDL
// reads it): a sound server's name is served by our own output for that server, every other
// name by SDL.
struct NamedOutputs {
  bool pulse = true;
  bool pipeWire = true;
  bool sdl = true;
};

NamedOutputs ReadNamedOutputs() {
  NamedOutputs named;
  const char *list = std::getenv("SDL_AUDIODRIVER");
  if (!list || !*list)
    return named;
  named = NamedOutputs{false, false, false};
  for (const char *entry = list; *entry;) {
    const size_t length = std::strcspn(entry, ",");
    const MusicOutput *own = OwnOutputForDriver(entry, length);
    named.pulse |= own == &PulseMusicOutput;
    named.pipeWire |= own == &PipeWireMusicOutput;
    named.sdl |= !own && length > 0;
    entry += length + (entry[length] == ',' ? 1 : 0);
  }
  return named;
}

// The servers' outputs asked for, within the deadline. A PulseAudio server that is really
// PipeWire's is left for PipeWire's own library, which knows its latency; if that cannot link a
// stream, PipeWire's PulseAudio server still plays. *declined when a server was there but would
// not give a stream.
const MusicOutput *OpenServers(const NamedOutputs &named, uint32_t frequency, uint64_t deadline,
                               bool *wallClock, bool *declined) {
  constexpr auto kOpened = MusicOutputOpen::Opened;
  MusicOutputOpen pulse = MusicOutputOpen::Absent;
  MusicOutputOpen pipeWire = MusicOutputOpen::Absent;
  if (named.pulse) {
    pulse = PulseMusicOutput.open(-1, frequency, deadline, wallClock);
    if (pulse == kOpened && !PulseServerIsPipeWire())
      return &PulseMusicOutput;
  }
  if ((named.pipeWire || pulse == kOpened) && !EndSignalPending()) {
    pipeWire = PipeWireMusicOutput.open(-1, frequency, deadline, wallClock);
    if (pipeWire == kOpened) {
      PulseMusicOutput.close();
      return &PipeWireMusicOutput;
    }
  }
  if (pulse == kOpened)
    return &PulseMusicOutput;
  *declined = pulse == MusicOutputOpen::Declined || pipeWire == MusicOutputOpen::Declined;
  return nullptr;
}

// The first output that opens, all of them within one deadline: the sound servers' own, then
// SDL's drivers (only SDL opens a device by number). When a server is there but would not give
// a stream, SDL's drivers are not tried: ALSA's default device may lead to that same server
// through its PulseAudio plugin, which waits half a minute for an answer. Null when an ending
// signal came first.
const MusicOutput *OpenOutput(int32_t deviceIndex, uint32_t frequency, bool *wallClock) {
  const uint64_t deadline = MusicNowMicros() + kChoiceMicros;
  const NamedOutputs named = ReadNamedOutputs();
  bool declined = false;
  if (deviceIndex == -1) {
    if (const MusicOutput *server = OpenServers(named, frequency, deadline, wallClock, &declined))
      return server;
  }
  if (EndSignalPending())
    return nullptr;
  if ((named.sdl || deviceIndex != -1) && !declined &&
      SdlMusicOutput.open(deviceIndex, frequency, deadline, wallClock) == MusicOutputOpen::Opened)
    return &SdlMusicOutput;
  // No sound card: SDL does not fall back by itself, so play into its dummy driver; the
  // position then runs on the wall clock (see MusicClock), so the demo keeps its pace.
  if (SdlDummyMusicOutput.open(-1, frequency, deadline, wallClock) == MusicOutputOpen::Opened)
    return &SdlDummyMusicOutput;
  return nullptr;
}

// An ending signal while the music is being set up ends the run here, as a presented frame
// would: the exit hooks put the desktop back.
void EndOnSignal() {
  if (EndSignalPending())
    EndProcess(1);
}

} // namespace

uint64_t MusicNowMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

uint64_t FillMusic(uint8_t *out, uint32_t bytes) {
  const uint64_t before = handed;
  uint64_t count = 0;
  if (before < samples.size() && !muted)
    count = std::min<uint64_t>(samples.size() - before, bytes);
  HalveVolume(out, samples.data() + before, count);
  std::fill(out + count, out + bytes, uint8_t{0});
  handed = before + bytes;
  return before;
}

void ReportMusicHeard(int64_t heard, uint64_t limit, uint64_t atMicros) {
  std::lock_guard<std::mutex> lock(clockMutex);
  MusicClockReport(musicClock, heard, limit, atMicros);
}

void ReportMusicLost(uint64_t atMicros) {
  std::lock_guard<std::mutex> lock(clockMutex);
  MusicClockLose(musicClock, atMicros);
  muted = true;
}

void StartMusic(int32_t deviceIndex, uint32_t frequency, DemoWindowHandle) {
  if (frequency == 0)
    frequency = 44100;
  if (output) {
    output->close();
    output = nullptr;
  }
  InstallExitHookOnce(MusicExitHook);
  bool wallClock = false;
  output = OpenOutput(deviceIndex, frequency, &wallClock);
  EndOnSignal();
  if (!output)
    MusicFailure("BASS initialization error.");
  playing = false;
  handed = 0;
  muted = false;
  if (!DecodeMusicFile(frequency)) {
    EndOnSignal();
    MusicFailure("BASS can't music load file.");
  }
  EndOnSignal();
  std::lock_guard<std::mutex> lock(clockMutex);
  musicClock = MusicClock{};
  musicClock.bytesPerSecond = frequency * 4;
  musicClock.wallClock = wallClock;
}

bool PlayMusic() {
  if (!output)
    return false;
  {
    std::lock_guard<std::mutex> lock(clockMutex);
    MusicClockStart(musicClock, MusicNowMicros());
  }
  playing = true;
  return output->start();
}

uint32_t GetMusicPosition() {
  if (!output || !playing) {
    std::lock_guard<std::mutex> lock(clockMutex);
    return playing ? static_cast<uint32_t>(musicClock.lastPosition) : 0;
  }
  if (output->poll)
    output->poll();
  std::lock_guard<std::mutex> lock(clockMutex);
  const uint32_t position = MusicClockPosition(musicClock, MusicNowMicros());
  if (musicClock.lost)
    muted = true;
  return position;
}

void StopMusic() {
  if (output) {
    output->close();
    output = nullptr;
  }
  // The position stays where it was: whatever asks after this gets the last one.
}
