// The demo's spine: start-up, then the frame loop (whose ends are in run_end.h).
#pragma once

// Banner, setup dialog, window, music, archive, flares, render state, debug switch, loading,
// then the frame loop. Returns only when the loop finds QuitRequested set after a frame.
void RunDemo(int argc, char **argv);

// Everything up to the frame loop (the caller runs its own loop after it).
void StartDemo(int argc, char **argv);

// True when the command line is exactly one argument "-debug".
bool DebugSwitchGiven(int argc, char **argv);
