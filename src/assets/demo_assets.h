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

// Sizes the data must have; CheckDemoAssets enforces them.
inline constexpr int32_t kFlareRecords = 51;
inline constexpr size_t kFlareRecordBytes = 12;
inline constexpr size_t kLogoBytes = 512 * 512 * 3;

// Start-up step: FlarePositions from "flares.dat", FlareCount 51, then JitterFlares.
// Trailing bytes that don't make a whole 12-byte record are ignored.
void LoadFlarePositions();
// Moves each of the first 51 flare points by a fixed pseudo-random offset (x -100..99,
// y -40..39, z -20..19), drawing x, y, z in that order per point. A shorter table is jittered
// as far as it goes (CheckDemoAssets rejects it afterwards).
void JitterFlares();
// Fills DemoAssets in loading order, ticking the loading display. A scene file the loader
// rejects stops the program (console line and message box naming the file and the fault).
// Index assumptions of the data are not enforced here: steps whose indices the data lack are
// skipped, and CheckDemoAssets, run right after, reports them.
void LoadDemoAssets();
// The last loading step: objects 22 to 29 of TitleScene become hidden, texture-rotating
// ghosts that follow the position track of object 21 (22 to 25) or object 4 (26 to 29);
// object 21 takes object 4's colours; material 8 turns additive, material 13 is tiled twice.
// Indices the scene lacks are skipped.
void SetUpTitleScene();
// Checks every index assumption the parts make of the data. On a break: false, and *message
// names the file and the assumption ("vorlanix.kvo: needs at least 30 objects, has 12").
// Track lengths are not checked: the engine holds a track's last point for later times.
bool CheckDemoAssets(std::string *message);

// The one program-wide pseudo-random generator: the same sequence on every run.
// A 32-bit linear congruential generator, seed 0: each call first advances
// state := state * 134775813 + 1 (mod 2^32), then returns (state * n) >> 32 computed in 64
// bits, an integer from 0 to n - 1. Returns 0 for n <= 0.
int32_t Random(int32_t n);
// For tests: read or set the generator's state (the program never reseeds).
uint32_t RandomState();
void SetRandomState(uint32_t state);
