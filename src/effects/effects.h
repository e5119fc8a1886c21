// The parts of the show and the overlays drawn over them. Each part reads the music position
// itself and draws through the engine.
#pragma once

#include <cstdint>

void IntroPart();
// Forgets the intro's previous-frame time (tests; the demo runs the intro from its start once).
void ResetIntroPart();
void CyclePart();
// Rewrites the colours of CycleScene for position x of the colour cycle (keys k, k + 1).
void CycleColours(float x);
// Degrees about Z that turn a flare quad lying in the X-Z plane towards the camera set up by
// the last draw.
float FlareHeading();
void MorphPart();
// Rebuilds object 1 of MorphScene for position x of the morph cycle.
void MorphObject(float x);
void TunnelPart();
void MirrorPart();
void GhostPart();
void EndPart();

// Draws once, while loading, with every combination of render state the parts use, so that the
// renderer has its code for each before the show; GL state and engine settings are left as
// they were, the picture is not (the show's first frame clears it).
void WarmUpParts();

void LogoOverlay(float brightness);
void CaptionOverlay(int32_t index);
void DrawPictureLeft(int32_t index, float dx, float dy);
void DrawPictureRight(int32_t index, float dx, float dy);
void PictureOverlay();
// dy of each picture slot.
extern const float PictureOffsets[11];
