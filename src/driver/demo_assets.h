// Everything the demo shows, loaded before the first frame and kept to the end.
#pragma once

#include "engine/scene.h"

#include <cstdint>
#include <string>
#include <vector>

struct DemoAssetSet {
  Scene TunnelScene, MirrorScene, IntroScene, LineScene, CycleScene;
  Scene CycleKeys[7];
  Scene MorphScene;
  Scene MorphKeys[10];
  Scene EndScene, TitleScene;
  std::vector<uint8_t> LogoImage;
  TextureId LogoTexture = 0, FlareTexture = 0, ScrollerTexture = 0;
  TextureId CaptionTextures[13] = {};
  TextureId PictureTextures[11] = {};
  TextureId EndSceneTextures[8] = {};
  std::vector<Vec3> FlarePositions;
  int32_t FlareCount = 0;
};
extern DemoAssetSet DemoAssets;

// Start-up step: FlarePositions from "flares.dat", FlareCount 51, then JitterFlares.
void LoadFlarePositions();
void JitterFlares();
// Fills DemoAssets in loading order, ticking the loading display.
void LoadDemoAssets();
// Checks every index assumption the parts make of the data. On a break: false, and *message
// names the file and the assumption ("vorlanix.kvo: needs at least 30 objects, has 12").
bool CheckDemoAssets(std::string* message);

// The one program-wide pseudo-random generator: the same sequence on every run.
int32_t Random(int32_t n);
