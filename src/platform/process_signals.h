// The signals that end a run (SIGINT, SIGTERM, SIGHUP), as the platform's waits and frames
// see them. The handler only notes the signal; the run ends at the next safe point on the
// main thread, through the same exit as Esc.
#pragma once

// True once an ending signal has arrived.
bool EndSignalPending();

// A descriptor that becomes readable when an ending signal arrives, for loops that block in
// select/poll (the setup dialog); -1 before InstallSignalHandlers. DrainEndSignalWakeFd empties
// it again; the signal stays pending.
int EndSignalWakeFd();
void DrainEndSignalWakeFd();
