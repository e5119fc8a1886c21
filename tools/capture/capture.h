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
bool OpenCaptureContext(const CaptureSettings& settings);
void CloseCaptureContext();

// The position every read returns until the next SetCapturePosition.
void SetCapturePosition(uint32_t position);
// The milliseconds the frame timer sees.
void SetCaptureClock(uint32_t milliseconds);

// Called by PresentFrame while set (loading frames are presented with it unset).
extern std::function<void()> CaptureFrameHook;

// The picture drawn so far, top row first, width*height*3 bytes.
void ReadCapturedFrame(std::vector<uint8_t>& rgb);
