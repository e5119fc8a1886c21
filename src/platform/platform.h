// The platform services the rest of the program calls: window and GL context, setup dialog,
// music and frame timer. The real implementation (vx_platform_sdl) sits on SDL2, FLTK and
// libmpg123; unit tests link fakes instead (tests/fakes), the capture tool its own clock.
#pragma once

#include <cstdint>

// Window and OpenGL context.
extern bool QuitRequested;    // set when the viewer quits (Esc, closing the window)
extern uint32_t FrameCount;   // one more per PresentFrame, wrapping at 2^32
bool PresentFrame();          // swaps the buffers and counts the frame

// Music: the soundtrack's playback position in bytes of 16-bit stereo 44100 Hz PCM.
uint32_t GetMusicPosition();

// Ends the process after a fatal set-up failure: closes the window, shows a message box with
// the caption "Error ..." (and writes the text on stderr), exit code 1.
[[noreturn]] void ShowFatalError(const char* text);
