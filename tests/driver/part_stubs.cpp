/*
 * Implements the parts as recorders: a part goes through Ran, which logs its name and then calls
 * PartHook, while the warm-up and the two overlays only log.
 */
#include "tests/driver/part_stubs.h"

#include "effects/effects.h"
#include "fakes/fake_platform.h"

#include <string>

std::function<void()> PartHook;

namespace {
void Ran(const char *part) {
  FakeCalls.push_back(part);
  // An empty std::function throws when called, hence the test.
  if (PartHook)
    PartHook();
}
} // namespace

void IntroPart() {
  Ran("IntroPart");
}
void CyclePart() {
  Ran("CyclePart");
}
void MorphPart() {
  Ran("MorphPart");
}
void TunnelPart() {
  Ran("TunnelPart");
}
void MirrorPart() {
  Ran("MirrorPart");
}
void GhostPart() {
  Ran("GhostPart");
}
void EndPart() {
  Ran("EndPart");
}
void WarmUpParts() {
  FakeCalls.push_back("WarmUpParts");
}
void CaptionOverlay(int32_t index) {
  FakeCalls.push_back("CaptionOverlay " + std::to_string(index));
}
void PictureOverlay() {
  FakeCalls.push_back("PictureOverlay");
}
