// The parts of the show and the overlays drawn over them. Each part reads the music position
// itself and draws through the engine.
#pragma once

#include <cstdint>

void IntroPart();
void CyclePart();
void MorphPart();
void TunnelPart();
void MirrorPart();
void GhostPart();
void EndPart();

void LogoOverlay(float brightness);
void CaptionOverlay(int32_t index);
void DrawPictureLeft(int32_t index, float dx, float dy);
void DrawPictureRight(int32_t index, float dx, float dy);
void PictureOverlay();
