// The two ends of a run, reached from the frame loop.
#pragma once

// The music has passed the end of the timeline: stop it, write the benchmark line, close the
// window, exit code 1.
[[noreturn]] void EndDemo();

// The viewer quit (Esc, closing the window): stop the music, exit code 1. Nothing is written.
[[noreturn]] void QuitDemo();
