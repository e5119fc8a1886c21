/*
 * Runs the demo by alternating message handling with one timeline frame. The timeline keeps no
 * state of its own: the music position selects the parts anew each time.
 */
#include "driver/frame_loop.h"

#include "driver/run_end.h"
#include "effects/effects.h"
#include "platform/platform.h"

namespace {

bool Above(uint32_t threshold) {
  return GetMusicPosition() > threshold;
}
bool Below(uint32_t threshold) {
  return GetMusicPosition() < threshold;
}

} // namespace

int32_t CaptionIndex(uint32_t position) {
  if (position <= kCaptionsStart)
    return 0;
  const uint32_t offset = position - kCaptionsStart;
  uint32_t index = offset / kCaptionLength;
  // Doubling the remainder compares it with half a caption in whole numbers. An offset of 88462 is
  // exactly half and stays at 0, while 265386 is one and a half and goes to 2.
  const uint32_t twiceRest = 2 * (offset % kCaptionLength);
  if (twiceRest > kCaptionLength || (twiceRest == kCaptionLength && (index & 1u)))
    ++index;
  return static_cast<int32_t>(index);
}

void RunTimeline() {
  // Both comparisons are strict, so a position read as exactly 3090000 draws neither the intro nor
  // the cycle part.
  if (Below(kCycleStart))
    IntroPart();
  if (Above(kCycleStart) && Below(kMorphStart))
    CyclePart();
  if (Above(kMorphStart) && Below(kTunnelStart))
    MorphPart();
  if (Above(kTunnelStart) && Below(kMirrorStart))
    TunnelPart();
  if (Above(kMirrorStart) && Below(kGhostStart))
    MirrorPart();
  if (Above(kGhostStart) && Below(kEndPartStart))
    GhostPart();
  if (Above(kDemoEnd))
    EndDemo();
  if (Above(kEndPartStart) && Below(kDemoEnd))
    EndPart();
  if (Above(kCaptionsStart)) {
    // Read once, so the end test and the index use the same position.
    const uint32_t position = GetMusicPosition();
    if (position < kCaptionsEnd)
      CaptionOverlay(CaptionIndex(position));
  }
  PictureOverlay();
  PresentFrame();
}

void PumpMessages() {
  DemoMessage message;
  while (PeekDemoMessage()) {
    if (!GetDemoMessage(&message))
      QuitDemo();
    DispatchDemoMessage(message);
  }
}

void RunFrameLoop() {
  for (;;) {
    PumpMessages();
    RunTimeline();
    // Tested after the timeline, so the turn in which the flag is set still completes its frame.
    if (QuitRequested)
      return;
  }
}
