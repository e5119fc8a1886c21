// The scenes of the default data set. Each builder returns a finished Scene whose tracks are
// long enough for every time value the show passes (the minimum is noted at each length),
// plus one segment to spare.
#pragma once

#include "engine/scene.h"

#include <string>
#include <vector>

// Points per track: the show reaches a whole time s, which reads points 3s .. 3s+3, so a
// track needs 3s + 4 points; one more segment is kept as a margin.
constexpr int TrackPointsFor(int lastWholeTime) {
  return 3 * (lastWholeTime + 1) + 4;
}

constexpr int kLoadingTrack = TrackPointsFor(65); // loading time up to 65: >= 199
constexpr int kIntroTrack = TrackPointsFor(44);   // intro T up to 44.37: >= 136
constexpr int kLineTrack = TrackPointsFor(26);    // (T - 43) * 19 up to 26.0: >= 82
constexpr int kCycleTrack = TrackPointsFor(5);    // T up to 5.79: >= 19
constexpr int kMorphTrack = TrackPointsFor(31);   // T up to 31.96: >= 97
constexpr int kTunnelTrack = TrackPointsFor(87);  // T up to 87.13: >= 265
constexpr int kMirrorTrack = TrackPointsFor(59);  // T up to 59.17: >= 181
constexpr int kTitleTrack = TrackPointsFor(171);  // T up to 171.23: >= 517
constexpr int kEndTrack = TrackPointsFor(62);     // T * 1.7 up to 62.0: >= 190

// The material whose texture the intro and the colour-cycle scene borrow from the loading
// scene, and the one the tunnel borrows from the morph scene.
extern const char *const kLoadingSharedMaterial;
extern const char *const kMorphSharedMaterial;

Scene MakeLoadingScene();
Scene MakeIntroScene();
Scene MakeLineScene();
Scene MakeCycleScene(int key); // key 0..6 for "s1.kvo".."s7.kvo"
Scene MakeMorphScene(int key); // key 0..8 for "1.kvo".."9.kvo"
// objectCount is chosen by the caller so the loading display ends at exactly 100 percent.
Scene MakeTunnelScene(int objectCount);
// The tunnel's flare points, along the camera's path inside the tube.
std::vector<Vec3> MakeTunnelFlares();
Scene MakeMirrorScene();
Scene MakeEndScene();
Scene MakeTitleScene();

// Where the tunnel's camera is at time T (segments); shared by the flares.
Vec3 TunnelCentre(double x);
double TunnelCameraX(double time);
