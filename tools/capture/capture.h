// The capture tool's platform: an offscreen GL context, a music position that advances by a
// fixed step per frame, and a presenter that hands finished frames to the capture.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct CaptureSettings {
  int width = 640;
  int height = 480;
  int fps = 25;
};

// Creates the offscreen window and GL context (SDL's offscreen driver unless SDL_VIDEODRIVER
// says otherwise) and sets the viewport. Returns false with a message on stderr.
bool OpenCaptureContext(const CaptureSettings &settings);
void CloseCaptureContext();

// The position every read returns until the next SetCapturePosition.
void SetCapturePosition(uint32_t position);
// The milliseconds the frame timer sees.
void SetCaptureClock(uint32_t milliseconds);

// Called by PresentFrame while set (loading frames are presented with it unset).
extern std::function<void()> CaptureFrameHook;

// The picture drawn so far, top row first, width*height*3 bytes.
void ReadCapturedFrame(std::vector<uint8_t> &rgb);

// Bytes of music position per second: 16-bit stereo at 44100 Hz.
constexpr uint32_t kBytesPerSecond = 176400;
// The music position of a frame: frame * 176400 / fps, exactly.
uint32_t PositionOfFrame(uint64_t frame, int fps);
// The frame shown at `seconds`, rounded to the nearest.
int64_t FrameAt(double seconds, int fps);
// The last frame a capture can show: the run ends once the position passes its last threshold.
int64_t LastFrame(int fps);

// The demo's own loading (LoadShow), without dialog, window, console lines or music, from the
// archive in the current folder. False, with a message on stderr, when the data break an assumption
// of the parts.
bool LoadCaptureShow();
// One turn of the frame loop at the frame's position and clock; it presents the frame, which
// calls CaptureFrameHook. Frames are drawn from 0 on, one after the other, as the parts keep
// state between frames.
void DrawCaptureFrame(int64_t frame, int fps);
