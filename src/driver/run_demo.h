// The demo's spine: start-up, and the two ends of a run.
#pragma once

// Banner, setup dialog, window, music, archive, flares, render state, debug switch, loading,
// then the frame loop. Returns only when the loop finds QuitRequested set after a frame.
void RunDemo(int argc, char **argv);

// Everything up to the frame loop (the caller runs its own loop after it).
void StartDemo(int argc, char **argv);

// True when the command line is exactly one argument "-debug".
bool DebugSwitchGiven(int argc, char **argv);

// The music has passed the end of the timeline: stop it, write the benchmark line, close the
// window, exit code 1.
[[noreturn]] void EndDemo();

// The viewer quit (Esc, closing the window): stop the music, exit code 1. Nothing is written.
[[noreturn]] void QuitDemo();
