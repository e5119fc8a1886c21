// Platform fakes for unit tests: a scripted music position and a counting presenter.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Every GetMusicPosition call returns the next value of the script; the last value repeats.
void FakeMusicScript(std::vector<uint32_t> positions);
// Or a fixed position for every call.
void FakeMusicPosition(uint32_t position);
// Number of GetMusicPosition calls since the last script was set.
int FakeMusicReads();

// Called by every PresentFrame (after FrameCount is incremented); may be empty.
extern std::function<void()> FakePresentHook;
