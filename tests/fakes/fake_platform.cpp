/*
 * Stands in for the window, message, music, setup dialog and process side of the platform, so that
 * code under test runs without a screen or sound. A test fills the file-level state beforehand
 * (script, queue, clock, FakeSetup, hooks) and the fakes use it up as they are called. That state
 * outlives a single test, so FakePlatformReset has to run before a test that counts on a fresh
 * start. Messages and dialog buttons are handed on to HandleDemoInput and SetupDialogCommand.
 */
#include "fakes/fake_platform.h"

#include "platform/frame_timer.h"
#include "platform/platform_core.h"
#include "platform/setup_dialog.h"

#include <deque>
#include <stdexcept>
#include <utility>

std::function<void()> FakePresentHook;
std::vector<std::string> FakeCalls;
FakeSetupChoice FakeSetup;
std::function<void(const DemoMessage &)> FakeMessageHook;

namespace {
// Holds at least one entry at all times, because GetMusicPosition indexes it without a check.
std::vector<uint32_t> script{0};
size_t next = 0;
int reads = 0;
uint32_t clockNow = 0;
std::deque<DemoMessage> queue;

uint32_t FakeClockNow() {
  return clockNow;
}
} // namespace

void FakeMusicScript(std::vector<uint32_t> positions) {
  script = positions.empty() ? std::vector<uint32_t>{0} : std::move(positions);
  next = 0;
  reads = 0;
}

void FakeMusicPosition(uint32_t position) {
  FakeMusicScript({position});
}

int FakeMusicReads() {
  return reads;
}

uint32_t GetMusicPosition() {
  ++reads;
  uint32_t value = script[next];
  // Stops on the last entry instead of running past it: a script of 5, 9 answers 5, 9, 9 and so
  // on.
  if (next + 1 < script.size())
    ++next;
  return value;
}

bool PresentFrame() {
  ++FrameCount;
  if (FakePresentHook)
    FakePresentHook();
  return true;
}

void FakePlatformReset() {
  QuitRequested = false;
  FrameCount = 0;
  DisplayModeChanged = true;
  DebugReportHandler = nullptr;
  FakePresentHook = nullptr;
  FakeMessageHook = nullptr;
  FakeCalls.clear();
  FakeSetup = FakeSetupChoice{};
  queue.clear();
  FakeMusicScript({0});
  FakeClockSet(0);
  FrameTimer = FrameTimerState{};
  ResetSetupDialog();
}

void FakeClockSet(uint32_t milliseconds) {
  // Installed on every set, so a test that only moves the clock also gets the fake one.
  TimerClock = FakeClockNow;
  clockNow = milliseconds;
}

void FakeClockAdvance(uint32_t milliseconds) {
  FakeClockSet(clockNow + milliseconds);
}

// ---- window ------------------------------------------------------------------------------

DemoWindowHandle OpenDemoWindow(int32_t width, int32_t height, int32_t colourBits,
                                bool fullscreen) {
  FakeCalls.push_back("OpenDemoWindow " + std::to_string(width) + " " + std::to_string(height) +
                      " " + std::to_string(colourBits) + " " + (fullscreen ? "1" : "0"));
  // The address of a static gives a handle that is never null and is the same on every call.
  static int window;
  return &window;
}

void CloseDemoWindow() {
  FakeCalls.push_back("CloseDemoWindow");
  DisplayModeChanged = false;
}

void FakeQueueMessage(DemoMessageKind kind, uint32_t character) {
  DemoMessage message;
  message.kind = kind;
  message.character = character;
  queue.push_back(message);
}

bool PeekDemoMessage() {
  return !queue.empty();
}

bool GetDemoMessage(DemoMessage *message) {
  // The real pump waits for a message; a test that asks with an empty queue has a fault.
  if (queue.empty())
    throw std::logic_error("GetDemoMessage with no message queued");
  *message = queue.front();
  // Taken off the queue before the hook runs, so the hook can queue more messages or throw without
  // this one coming back.
  queue.pop_front();
  if (FakeMessageHook)
    FakeMessageHook(*message);
  return message->kind != DemoMessageKind::Quit;
}

void DispatchDemoMessage(const DemoMessage &message) {
  // The quit message goes to the back of the queue, so messages already waiting are delivered
  // before it.
  HandleDemoInput(DemoInputOfMessage(message), [] { FakeQueueMessage(DemoMessageKind::Quit); });
}

// ---- setup dialog --------------------------------------------------------------------------

bool RunSetupDialog() {
  FakeCalls.push_back("RunSetupDialog");
  if (FakeSetup.closeWindow)
    EndProcess(0);
  SetupDialogCommand(FakeSetup.button, FakeSetup.fullscreen, FakeSetup.listIndex);
  return SetupStarted;
}

// ---- music -------------------------------------------------------------------------------

void StartMusic(int32_t device, uint32_t frequency, DemoWindowHandle) {
  FakeCalls.push_back("StartMusic " + std::to_string(device) + " " + std::to_string(frequency));
}

bool PlayMusic() {
  FakeCalls.push_back("PlayMusic");
  return true;
}

void StopMusic() {
  FakeCalls.push_back("StopMusic");
}

// ---- process -----------------------------------------------------------------------------
// A test process cannot end: these two throw, in place of the real ends of a run.

void ShowFatalError(const char *text) {
  // The window closes first, so the log shows "CloseDemoWindow" ahead of the error. Both entries
  // are written before the throw, since nothing after it would run.
  CloseDemoWindow();
  FakeCalls.push_back(std::string("ShowFatalError ") + text);
  throw FakeFatalError{text};
}

void EndProcess(int code) {
  FakeCalls.push_back("EndProcess " + std::to_string(code));
  throw FakeProcessEnd{code};
}
