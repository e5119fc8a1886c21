// Platform fakes for unit tests: a scripted music position, a counting presenter, a settable
// clock for the frame timer, a scripted setup dialog, a message queue, and process ends that
// throw instead of exiting. Every fake call is written to a log that tests can compare.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Every GetMusicPosition call returns the next value of the script; the last value repeats.
void FakeMusicScript(std::vector<uint32_t> positions);
// Or a fixed position for every call.
void FakeMusicPosition(uint32_t position);
// Number of GetMusicPosition calls since the last script was set.
int FakeMusicReads();

// Called by every PresentFrame (after FrameCount is incremented); may be empty.
extern std::function<void()> FakePresentHook;

// Back to a fresh process: flags, counters, log, queue, clock, timer, dialog, music script.
void FakePlatformReset();

// The calls the fakes received, in order: "OpenDemoWindow 640 480 32 1", "CloseDemoWindow",
// "StartMusic -1 44100", "PlayMusic", "StopMusic", "RunSetupDialog", "ShowFatalError <text>",
// "EndProcess <code>". Tests may append their own stubs' calls.
extern std::vector<std::string> FakeCalls;

// EndProcess throws this (and ShowFatalError a FakeFatalError), so tests see the end of a
// run and its exit code instead of losing the test process.
struct FakeProcessEnd {
  int code;
};
struct FakeFatalError {
  std::string text; // the message box's text; the exit code is 1
};

// The frame timer's clock in milliseconds (FakePlatformReset sets it to 0).
void FakeClockSet(uint32_t milliseconds);
void FakeClockAdvance(uint32_t milliseconds);

// What the viewer does in the setup dialog: press a button (kStartButtonId, kExitButtonId)
// with the controls as given, or close the dialog's window.
struct FakeSetupChoice {
  int32_t button = 1;
  bool fullscreen = true;
  int32_t listIndex = 9;
  bool closeWindow = false;
};
extern FakeSetupChoice FakeSetup;

// Queues a message for the frame loop's pump. DispatchDemoMessage runs the real key rules
// (platform_core.h): Esc (27) and Close set QuitRequested and queue the quit message, space
// calls DebugReportHandler.
void FakeQueueMessage(DemoMessageKind kind, uint32_t character = 0);
// Called for each message taken from the queue (before it is handed back); may be empty.
extern std::function<void(const DemoMessage &)> FakeMessageHook;
