// What the Windows layer needs of the process services beside process_signals.h.
#pragma once

#include "platform/win32/win32.h"

#include <cstdint>

// The performance counter in microseconds: the clock of the music position's readings.
int64_t PerformanceMicros();

// An event set once an ending signal (Ctrl+C, Ctrl+Break, the console closed) has arrived, for
// waits on the work of other threads; null before InstallSignalHandlers.
HANDLE EndSignalEvent();
