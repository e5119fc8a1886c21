// The soundtrack on Windows: "vorlanix.mp3" decoded whole at start-up with the system's MP3
// codec (ACM), trimmed to the music, played through the system's shared audio engine
// (shared_audio.h, which also keeps the position), or with waveOut where there is none or
// another device was asked for; then the position is the PCM byte being played from
// waveOutGetPosition, smoothed between its steps (music_clock.h).
#include "platform/win32/music_win32.h"
#include "platform/music_clock.h"
#include "platform/platform.h"
#include "platform/platform_core.h"
#include "platform/process_signals.h"
#include "platform/soundtrack.h"
#include "platform/win32/mp3_stream.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/shared_audio.h"
#include "platform/win32/win32.h"

#include <mmreg.h>
#include <mmsystem.h>
#include <msacm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr char kMusicFile[] = "vorlanix.mp3";
constexpr uint32_t kChunkSeconds = 1; // the music goes to the device in blocks of a second

std::vector<uint8_t> samples; // the whole decoded music, taken at start-up, kept to the end
// Clock: no sound (the engine's server did not answer), the position follows the wall clock.
enum class Output { None, SharedAudio, WaveOut, Clock };
Output output = Output::None;
bool waveOutOnly = false;
std::vector<WAVEHDR> blocks;
HWAVEOUT device = nullptr;
bool playing = false;
MusicClock waveClock;
uint64_t waveStepBytes = 1764;

// No caption: the system shows its own.
[[noreturn]] void MusicFailure(const char *text) {
  EndRunWithMessage(text, nullptr, MessageBoxIcon::None);
}

WAVEFORMATEX PcmFormat(uint32_t rate, uint32_t channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(channels * 2);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

// Runs `input` through an ACM stream from one format to another, all at once.
bool ConvertWithAcm(WAVEFORMATEX *from, WAVEFORMATEX *to, const uint8_t *input, size_t size,
                    std::vector<uint8_t> *output) {
  HACMSTREAM stream = nullptr;
  if (acmStreamOpen(&stream, nullptr, from, to, nullptr, 0, 0, 0) != 0)
    return false;
  constexpr DWORD kInputBlock = 64 * 1024;
  DWORD outputBlock = 0;
  bool good = acmStreamSize(stream, kInputBlock, &outputBlock, ACM_STREAMSIZEF_SOURCE) == 0 &&
              outputBlock > 0;
  std::vector<uint8_t> in(kInputBlock);
  std::vector<uint8_t> out(outputBlock);
  output->clear();
  size_t taken = 0; // input bytes handed over so far
  size_t held = 0;  // input bytes the codec left in `in` last time
  while (good) {
    const size_t room = kInputBlock - held;
    const size_t more = size - taken < room ? size - taken : room;
    std::memcpy(in.data() + held, input + taken, more);
    taken += more;
    // Once all input is in, END asks the codec to give out what it still holds.
    const bool last = taken == size;
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof header;
    header.pbSrc = in.data();
    header.cbSrcLength = static_cast<DWORD>(held + more);
    header.pbDst = out.data();
    header.cbDstLength = outputBlock;
    const DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN | (last ? ACM_STREAMCONVERTF_END : 0);
    bool converted = acmStreamPrepareHeader(stream, &header, 0) == 0;
    if (converted) {
      converted = acmStreamConvert(stream, &header, flags) == 0;
      acmStreamUnprepareHeader(stream, &header, 0);
    }
    if (!converted) {
      // A codec may refuse a last call with nothing left to give.
      good = last && header.cbSrcLength == 0 && !output->empty();
      break;
    }
    const DWORD used = header.cbSrcLengthUsed;
    const DWORD produced = header.cbDstLengthUsed;
    output->insert(output->end(), out.begin(), out.begin() + produced);
    held = header.cbSrcLength - used;
    std::memmove(in.data(), in.data() + used, held);
    if (last && (produced == 0 || (held == 0 && produced < outputBlock)))
      break;
    if (!last && used == 0 && produced == 0)
      good = false; // the codec takes nothing more
  }
  acmStreamClose(stream, 0);
  return good && !output->empty();
}

bool ReadWholeFile(const char *path, std::vector<uint8_t> *bytes) {
  FILE *file = std::fopen(path, "rb");
  if (!file)
    return false;
  uint8_t block[65536];
  size_t got = 0;
  bytes->clear();
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    bytes->insert(bytes->end(), block, block + got);
  const bool good = !std::ferror(file);
  std::fclose(file);
  return good;
}

void CloseDevice() {
  CloseSharedAudio();
  if (device) {
    waveOutReset(device);
    for (WAVEHDR &block : blocks)
      waveOutUnprepareHeader(device, &block, sizeof block);
    waveOutClose(device);
    device = nullptr;
  }
  blocks.clear();
  output = Output::None;
}

// Opens the sound output, silent: the shared audio engine for the default device, else
// waveOut.
bool OpenOutput(int32_t deviceIndex, uint32_t frequency) {
  if (deviceIndex < 0 && !waveOutOnly) {
    const SharedAudioOpen shared = OpenSharedAudio(frequency);
    if (shared == SharedAudioOpen::Opened) {
      output = Output::SharedAudio;
      return true;
    }
    if (shared == SharedAudioOpen::NoAnswer) {
      // An ending signal ends the run here, as a presented frame would.
      if (EndSignalPending())
        EndProcess(1);
      // waveOut would wait on the same server: the show goes on without sound, by the clock.
      std::fprintf(stderr, "the sound device did not answer within 3 s: the show runs on by the "
                           "clock\r\n");
      std::fflush(stderr);
      output = Output::Clock;
      waveClock.wallClock = true;
      return true;
    }
  }
  WAVEFORMATEX format = PcmFormat(frequency, 2);
  const UINT id = deviceIndex < 0 ? WAVE_MAPPER : static_cast<UINT>(deviceIndex);
  if (waveOutOpen(&device, id, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    device = nullptr;
    return false;
  }
  output = Output::WaveOut;
  waveStepBytes = format.nAvgBytesPerSec / 100;
  return true;
}

// The device must stop reading the samples before they go away with the process.
void MusicExitHook() {
  CloseDevice();
}

} // namespace

bool DecodeMp3File(const char *path, uint32_t rate, std::vector<uint8_t> *pcm) {
  std::vector<uint8_t> file;
  Mp3Stream stream;
  if (!ReadWholeFile(path, &file) || !ReadMp3Stream(file.data(), file.size(), &stream))
    return false;

  MPEGLAYER3WAVEFORMAT mp3{};
  mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  mp3.wfx.nChannels = static_cast<WORD>(stream.channels);
  mp3.wfx.nSamplesPerSec = stream.sampleRate;
  mp3.wfx.nAvgBytesPerSec = stream.bitrate / 8;
  mp3.wfx.nBlockAlign = 1;
  mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  mp3.wID = MPEGLAYER3_ID_MPEG;
  mp3.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
  mp3.nBlockSize = static_cast<WORD>(stream.frameBytes);
  mp3.nFramesPerBlock = 1;
  WAVEFORMATEX decoded = PcmFormat(stream.sampleRate, stream.channels);
  std::vector<uint8_t> plain;
  if (!ConvertWithAcm(&mp3.wfx, &decoded, file.data() + stream.audioStart,
                      stream.audioEnd - stream.audioStart, &plain))
    return false;

  // Keep the music's own samples: what a gapless decoder puts out.
  const Mp3Trim trim = GaplessTrim(stream);
  const uint64_t frameBytes = decoded.nBlockAlign;
  const uint64_t frames = plain.size() / frameBytes;
  const uint64_t first = trim.skip < frames ? trim.skip : frames;
  uint64_t count = frames - first;
  if (trim.keep > 0 && trim.keep < count)
    count = trim.keep;
  plain.erase(plain.begin() + static_cast<ptrdiff_t>((first + count) * frameBytes), plain.end());
  plain.erase(plain.begin(), plain.begin() + static_cast<ptrdiff_t>(first * frameBytes));

  if (stream.channels == 2 && stream.sampleRate == rate) {
    pcm->swap(plain);
  } else {
    // Another rate or one channel: the system's PCM converter makes 16-bit stereo at `rate`.
    WAVEFORMATEX wanted = PcmFormat(rate, 2);
    if (!ConvertWithAcm(&decoded, &wanted, plain.data(), plain.size(), pcm))
      return false;
  }
  FinishSoundtrack(*pcm);
  return !pcm->empty();
}

void PreferWaveOut() {
  waveOutOnly = true;
}

const char *MusicOutputName() {
  switch (output) {
  case Output::SharedAudio:
    return "shared audio engine";
  case Output::WaveOut:
    return "waveOut";
  case Output::Clock:
    return "clock";
  default:
    return "none";
  }
}

uint64_t DeviceMusicPosition() {
  if (output == Output::SharedAudio)
    return SharedAudioEnginePosition();
  if (!device || !playing)
    return 0;
  MMTIME time{};
  time.wType = TIME_BYTES;
  if (waveOutGetPosition(device, &time, sizeof time) != MMSYSERR_NOERROR)
    return 0;
  switch (time.wType) {
  case TIME_BYTES:
    return time.u.cb;
  case TIME_SAMPLES:
    return uint64_t{time.u.sample} * 4;
  case TIME_MS:
    return uint64_t{time.u.ms} * waveClock.bytesPerSecond / 1000;
  default:
    return 0;
  }
}

void StartMusic(int32_t deviceIndex, uint32_t frequency, DemoWindowHandle) {
  if (frequency == 0)
    frequency = 44100;
  CloseDevice();
  playing = false;
  waveClock = MusicClock{};
  if (!OpenOutput(deviceIndex, frequency))
    MusicFailure("BASS initialization error.");
  InstallExitHookOnce(MusicExitHook);
  bool decoded = false;
  try {
    decoded = DecodeMp3File(kMusicFile, frequency, &samples);
  } catch (const std::bad_alloc &) {
    // A file whose music does not fit in memory (a 32-bit process has little) is one that
    // cannot be loaded, not a crash.
    samples = std::vector<uint8_t>();
  }
  if (!decoded)
    MusicFailure("BASS can't music load file.");
  // The samples stay in the device's hands for the whole run: halved once, here.
  HalveVolume(samples.data(), samples.data(), samples.size());
  waveClock.bytesPerSecond = frequency * 4;
  if (output != Output::WaveOut)
    return;

  const size_t chunk = size_t{waveClock.bytesPerSecond} * kChunkSeconds;
  blocks.assign((samples.size() + chunk - 1) / chunk, WAVEHDR{});
  for (size_t i = 0; i < blocks.size(); ++i) {
    const size_t offset = i * chunk;
    const size_t length = samples.size() - offset < chunk ? samples.size() - offset : chunk;
    blocks[i].lpData = reinterpret_cast<LPSTR>(samples.data() + offset);
    blocks[i].dwBufferLength = static_cast<DWORD>(length);
    waveOutPrepareHeader(device, &blocks[i], sizeof blocks[i]);
  }
}

bool PlayMusic() {
  if (output == Output::SharedAudio) {
    playing = StartSharedAudio(samples.data(), samples.size());
    return playing;
  }
  if (output == Output::Clock) {
    MusicClockStart(waveClock, static_cast<uint64_t>(PerformanceMicros()));
    playing = true;
    return true;
  }
  if (!device)
    return false;
  MusicClockStepStart(waveClock, waveStepBytes, samples.size(),
                      static_cast<uint64_t>(PerformanceMicros()));
  bool good = true;
  for (WAVEHDR &block : blocks)
    good = waveOutWrite(device, &block, sizeof block) == MMSYSERR_NOERROR && good;
  playing = true;
  return good;
}

uint32_t GetMusicPosition() {
  if (output == Output::SharedAudio)
    return SharedAudioPosition();
  if (output == Output::None || !playing)
    return static_cast<uint32_t>(waveClock.lastPosition);
  const uint64_t now = static_cast<uint64_t>(PerformanceMicros());
  if (output == Output::WaveOut)
    MusicClockStepReading(waveClock, DeviceMusicPosition(), now);
  return MusicClockPosition(waveClock, now);
}

void StopMusic() {
  CloseDevice();
  playing = false;
}
