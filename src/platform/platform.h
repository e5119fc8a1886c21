// The platform services the rest of the program calls: window and GL context, setup dialog,
// music and frame timer. The real implementation (vx_platform_sdl) sits on SDL2, FLTK and
// libmpg123; unit tests link fakes instead (tests/fakes), the capture tool its own clock.
#pragma once

#include <cstdint>

// Window and OpenGL context.
extern bool QuitRequested;  // set when the viewer quits (Esc, closing the window)
extern uint32_t FrameCount; // one more per PresentFrame, wrapping at 2^32
bool PresentFrame();        // swaps the buffers and counts the frame
// Whether the buffer swap waits for the screen's refresh (no tearing) or shows each frame at
// once (as many frames as the machine draws); read when the window opens.
extern bool WaitForRefresh;

// Music: the soundtrack's playback position in bytes of 16-bit stereo 44100 Hz PCM.
uint32_t GetMusicPosition();

// Ends the process after a fatal set-up failure: closes the window, shows a message box with
// the caption "Error ..." (and writes the text on stderr), exit code 1.
[[noreturn]] void ShowFatalError(const char *text);

// ---- window ------------------------------------------------------------------------------
using DemoWindowHandle = void *;

// True until the first CloseDemoWindow has put the desktop's display mode back; set again by
// every switch to full screen.
extern bool DisplayModeChanged;

// Opens the demo window with its OpenGL context current on this thread and sets the viewport
// to the whole drawable; when the drawable's size changes later (a resized or maximised
// window), PresentFrame puts the picture in the largest centred area of the mode's aspect
// ratio, the rest black. Installs the exit hook first. Either succeeds or ends the process
// (ShowFatalError).
DemoWindowHandle OpenDemoWindow(int32_t width, int32_t height, int32_t colourBits, bool fullscreen);
// Restores the display mode, releases the GL context, posts the quit message and shows the
// cursor. Safe when nothing or only part was set up, and safe to call twice.
void CloseDemoWindow();

// ---- messages of the demo window ----------------------------------------------------------
enum class DemoMessageKind : int32_t {
  Quit,      // the quit message: the pump hands it to QuitDemo
  Close,     // the window's close box or the window manager asked to close
  Character, // a typed character (Esc arrives as 27)
  Other,     // anything else: passed on, no action
};
struct DemoMessage {
  DemoMessageKind kind = DemoMessageKind::Other;
  uint32_t character = 0;
};

// True when a message waits; takes none.
bool PeekDemoMessage();
// Takes the next message (waits for one if none is there). Returns false for the quit message.
bool GetDemoMessage(DemoMessage *message);
// Runs the window procedure: Esc and closing set QuitRequested and post the quit message;
// every typed space calls DebugReportHandler.
void DispatchDemoMessage(const DemoMessage &message);
// The space key's action; the driver points it at PrintDebugReport. May be null.
extern void (*DebugReportHandler)();

// ---- setup dialog ------------------------------------------------------------------------
struct VideoMode {
  int32_t width = 640;
  int32_t height = 480;
  int32_t colourBits = 32;
  bool fullscreen = true;
};
extern VideoMode SelectedMode;

// Shows the dialog and runs it to its end: true for "Start", false for "Exit". Closing the
// dialog's window ends the process with exit code 0, and so does a dialog that cannot be
// created (after the message "Failed: CreateDialog().").
bool RunSetupDialog();

// ---- music -------------------------------------------------------------------------------
// Opens the audio output and decodes "vorlanix.mp3" from the current directory; silent until
// PlayMusic. device -1 is the default output. Either succeeds or ends the process with exit
// code 1 after "BASS initialization error." or "BASS can't music load file.".
void StartMusic(int32_t device, uint32_t frequency, DemoWindowHandle window);
bool PlayMusic();
// Ends playback and releases the audio output.
void StopMusic();

// ---- frame timer -------------------------------------------------------------------------
// Takes a reading and drops the interval since the previous one; the total keeps its value.
uint32_t StartFrameTimer();
// Adds the interval since the previous reading to the total and returns the total in
// 1/unitsPerSecond seconds (1 to 1000), divided by the truncated 1000 / unitsPerSecond.
uint32_t GetElapsedTime(uint32_t unitsPerSecond);

// ---- process -----------------------------------------------------------------------------
// Called first, before the first console line: a console that has gone away no longer ends the
// run (its lines are dropped), and SIGINT, SIGTERM and SIGHUP end the run as Esc does, at the
// next safe point (the dialog's loop, the message pump, a presented frame), exit code 1. A
// signal that whoever started the program ignores (nohup's SIGHUP) stays ignored.
void InstallSignalHandlers();
// Ends the process with the exit code; the exit hooks (window, music) run.
[[noreturn]] void EndProcess(int code);
