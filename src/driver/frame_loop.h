// The frame loop and the timeline: the music position alone picks what each frame draws.
#pragma once

#include <cstdint>

// Position thresholds of the timeline, bytes of 16-bit stereo 44100 Hz PCM.
constexpr uint32_t kCycleStart = 3090000;
constexpr uint32_t kMorphStart = 4260000;
constexpr uint32_t kTunnelStart = 5430000;
constexpr uint32_t kMirrorStart = 8950000;
constexpr uint32_t kGhostStart = 12450000;
constexpr uint32_t kEndPartStart = 19500000;
constexpr uint32_t kDemoEnd = 22600000;
constexpr uint32_t kCaptionsStart = 6600000;
constexpr uint32_t kCaptionsEnd = 8900000;
constexpr uint32_t kCaptionLength = 176924;

// Until QuitRequested is found set after a turn: messages, then the timeline (which presents
// the frame). Esc and closing end the process in PumpMessages, the end of the music in the
// timeline.
void RunFrameLoop();

// Hands every waiting message to the window procedure; the quit message ends the run
// (QuitDemo).
void PumpMessages();

// One frame's timeline, in this order: the intro, cycle, morph, tunnel, mirror and ghost parts,
// each when the position is in its range, the end of the run past kDemoEnd, the end part, the
// caption, the picture overlay, and the frame presented. Every comparison reads the position
// anew (a failed lower bound skips the upper bound's read), so a frame in which the music
// crosses a threshold can draw two neighbouring parts, or none.
void RunTimeline();

// The caption shown at position p: (p - 6600000) / 176924 rounded to the nearest integer,
// halves to the even neighbour; 0 at or below 6600000.
int32_t CaptionIndex(uint32_t position);
