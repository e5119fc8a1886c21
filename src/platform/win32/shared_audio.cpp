#include "platform/win32/shared_audio.h"
#include "platform/music_clock.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/win32.h"

// The interface ids come from the system's headers; defined here, once.
#include <initguid.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr REFERENCE_TIME kQueued = 10000000; // 1 s, in the engine's 100 ns units
constexpr DWORD kTopUpMillis = 5;
constexpr DWORD kThreadEndMillis = 5000;
// The engine's open is given as long as the Linux outputs are: a sound server that does not
// answer (stopped, or hung) would hold it for good.
constexpr DWORD kOpenMillis = 3000;

enum class Command { None, Start, Stop };

// Set up by OpenSharedAudio before the thread exists, or handed over with a command.
HANDLE thread = nullptr;
HANDLE wake = nullptr; // a command waits
HANDLE done = nullptr; // the thread has opened the engine, or carried out the command
Command command = Command::None;
bool succeeded = false; // the result of opening, or of the last command
uint32_t rate = 44100;
const uint8_t *music = nullptr;
size_t musicSize = 0;

// Only the thread touches these.
IMMDeviceEnumerator *enumerator = nullptr;
IMMDevice *device = nullptr;
IAudioClient *client = nullptr;
IAudioRenderClient *render = nullptr;
IAudioClock *engineClock = nullptr;
UINT32 bufferFrames = 0;
UINT64 clockFrequency = 0;
size_t handed = 0; // bytes of the music in the engine's buffer so far
bool playing = false;

// The position, reported by the thread after every top-up and read by the frame loop.
CRITICAL_SECTION clockLock;
bool clockLockReady = false;
MusicClock clock;
uint64_t enginePosition = 0;

template <typename T> void Release(T *&object) {
  if (object)
    object->Release();
  object = nullptr;
}

void ReleaseEngine() {
  Release(engineClock);
  Release(render);
  Release(client);
  Release(device);
  Release(enumerator);
}

bool OpenEngine() {
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                              __uuidof(IMMDeviceEnumerator),
                              reinterpret_cast<void **>(&enumerator))) ||
      FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device)) ||
      FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                              reinterpret_cast<void **>(&client))))
    return false;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = rate * 4;
  // An engine that mixes at another rate or in floats takes the music converted (Windows 7
  // and later).
  HRESULT result = client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, kQueued, 0, &format, nullptr);
  if (result == AUDCLNT_E_UNSUPPORTED_FORMAT) {
    // A client whose set-up failed is not tried again: a fresh one.
    Release(client);
    if (FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                reinterpret_cast<void **>(&client))))
      return false;
    result = client->Initialize(AUDCLNT_SHAREMODE_SHARED,
                                AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                                    AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY,
                                kQueued, 0, &format, nullptr);
  }
  return SUCCEEDED(result) && SUCCEEDED(client->GetBufferSize(&bufferFrames)) && bufferFrames > 0 &&
         SUCCEEDED(client->GetService(__uuidof(IAudioRenderClient),
                                      reinterpret_cast<void **>(&render))) &&
         SUCCEEDED(
             client->GetService(__uuidof(IAudioClock), reinterpret_cast<void **>(&engineClock))) &&
         SUCCEEDED(engineClock->GetFrequency(&clockFrequency)) && clockFrequency > 0;
}

// Fills the free part of the engine's buffer with the next bytes of the music, silence after
// its end. A failure is the engine's answer that it cannot play on (a device removed answers
// AUDCLNT_E_DEVICE_INVALIDATED, a stopped audio service AUDCLNT_E_SERVICE_NOT_RUNNING).
HRESULT TopUp() {
  UINT32 padding = 0;
  HRESULT result = client->GetCurrentPadding(&padding);
  if (FAILED(result) || padding >= bufferFrames)
    return result;
  const UINT32 frames = bufferFrames - padding;
  BYTE *data = nullptr;
  result = render->GetBuffer(frames, &data);
  if (FAILED(result))
    return result;
  const size_t bytes = size_t{frames} * 4;
  // Past the music's end the silence counts as handed over too: the position runs on through
  // it to the show's end.
  const size_t left = handed < musicSize ? musicSize - handed : 0;
  const size_t copied = left < bytes ? left : bytes;
  if (copied > 0)
    std::memcpy(data, music + handed, copied);
  std::memset(data + copied, 0, bytes - copied);
  result = render->ReleaseBuffer(frames, 0);
  if (SUCCEEDED(result))
    handed += bytes;
  return result;
}

// Reports the position after a top-up (music_clock.h); a failed read, like a failed top-up,
// is an engine that cannot play on.
HRESULT ReportPosition(uint64_t now) {
  UINT64 position = 0;
  const HRESULT result = engineClock->GetPosition(&position, nullptr);
  if (FAILED(result))
    return result;
  const uint64_t engine = position * (uint64_t{rate} * 4) / clockFrequency;
  EnterCriticalSection(&clockLock);
  enginePosition = engine;
  MusicClockEngineReport(clock, engine, handed, now);
  LeaveCriticalSection(&clockLock);
  return S_OK;
}

// The engine has stopped for good at `now`: the position runs on by the clock from what was
// heard then, and the thread hands over nothing more. A device that comes back is not followed:
// it would play seconds behind the picture.
void LoseEngine(uint64_t now, HRESULT why) {
  EnterCriticalSection(&clockLock);
  MusicClockLose(clock, now);
  LeaveCriticalSection(&clockLock);
  std::fprintf(stderr,
               "the sound device stopped (error 0x%08lX): the show runs on by the clock\r\n",
               static_cast<unsigned long>(why));
  std::fflush(stderr);
}

DWORD WINAPI AudioThread(void *) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  succeeded = SUCCEEDED(com) && OpenEngine();
  const bool opened = succeeded;
  SetEvent(done);
  if (opened) {
    // The engine must never wait for the frame loop.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    for (;;) {
      if (WaitForSingleObject(wake, kTopUpMillis) == WAIT_OBJECT_0) {
        if (command == Command::Stop)
          break;
        if (command == Command::Start) {
          TopUp(); // a full buffer before the first sample plays
          EnterCriticalSection(&clockLock);
          MusicClockEngineStart(clock, handed, PerformanceMicros());
          LeaveCriticalSection(&clockLock);
          succeeded = SUCCEEDED(client->Start());
          playing = succeeded;
          SetEvent(done);
        }
      }
      if (playing) {
        HRESULT result = TopUp();
        const uint64_t now = PerformanceMicros();
        if (SUCCEEDED(result))
          result = ReportPosition(now);
        if (FAILED(result)) {
          LoseEngine(now, result);
          playing = false;
        }
      }
    }
    if (playing)
      client->Stop();
  }
  ReleaseEngine();
  if (SUCCEEDED(com))
    CoUninitialize();
  return 0;
}

// Hands a command to the thread and waits until it is carried out (or the thread has ended).
bool Ask(Command what) {
  command = what;
  SetEvent(wake);
  const HANDLE waits[] = {done, thread};
  return WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 && succeeded;
}

// The thread is stuck in the engine: it is told to stop should it ever come out, and left with
// its events, which it still uses; the process ends without it.
void AbandonThread() {
  command = Command::Stop;
  SetEvent(wake);
  CloseHandle(thread);
  thread = nullptr;
  wake = nullptr;
  done = nullptr;
}

} // namespace

SharedAudioOpen OpenSharedAudio(uint32_t frequency) {
  CloseSharedAudio();
  if (!clockLockReady) {
    InitializeCriticalSection(&clockLock);
    clockLockReady = true;
  }
  enginePosition = 0;
  clock = MusicClock{};
  clock.bytesPerSecond = frequency * 4;
  rate = frequency;
  handed = 0;
  playing = false;
  command = Command::None;
  wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  thread = wake && done ? CreateThread(nullptr, 0, AudioThread, nullptr, 0, nullptr) : nullptr;
  if (!thread) {
    CloseSharedAudio();
    return SharedAudioOpen::Absent;
  }
  HANDLE waits[] = {done, thread, EndSignalEvent()};
  const DWORD count = waits[2] ? 3 : 2;
  const DWORD woken = WaitForMultipleObjects(count, waits, FALSE, kOpenMillis);
  if (woken == WAIT_OBJECT_0 && succeeded)
    return SharedAudioOpen::Opened;
  if (woken == WAIT_OBJECT_0 || woken == WAIT_OBJECT_0 + 1) {
    CloseSharedAudio();
    return SharedAudioOpen::Absent;
  }
  AbandonThread();
  return SharedAudioOpen::NoAnswer;
}

bool StartSharedAudio(const uint8_t *pcm, size_t size) {
  if (!thread)
    return false;
  music = pcm;
  musicSize = size;
  return Ask(Command::Start);
}

uint32_t SharedAudioPosition() {
  if (!clockLockReady)
    return 0;
  EnterCriticalSection(&clockLock);
  const uint32_t position = MusicClockPosition(clock, PerformanceMicros());
  LeaveCriticalSection(&clockLock);
  return position;
}

uint64_t SharedAudioEnginePosition() {
  if (!clockLockReady)
    return 0;
  EnterCriticalSection(&clockLock);
  const uint64_t engine = enginePosition;
  LeaveCriticalSection(&clockLock);
  return engine;
}

void CloseSharedAudio() {
  if (thread) {
    command = Command::Stop;
    SetEvent(wake);
    // The thread reads the music until it ends; it is given time to stop the engine. One
    // stuck in the engine is left alone, with the music it reads: the process is ending.
    if (WaitForSingleObject(thread, kThreadEndMillis) != WAIT_OBJECT_0)
      return;
    CloseHandle(thread);
    thread = nullptr;
  }
  for (HANDLE *event : {&wake, &done}) {
    if (*event)
      CloseHandle(*event);
    *event = nullptr;
  }
  music = nullptr;
  musicSize = 0;
}
