// The names of the demo's data files, one table for the loading and for the index check that
// names a file when its data break an assumption of the parts.
#pragma once

#include <cstdint>

namespace asset_names {

inline constexpr const char *kLoadingScene = "loading.kvo";
inline constexpr const char *kTunnelScene = "tunnel.kvo";
inline constexpr const char *kMirrorScene = "mirror.kvo";
inline constexpr const char *kIntroScene = "d1.kvo";
inline constexpr const char *kLineScene = "line.kvo";
// The drawn cycle scene is the first of its colour keys.
inline constexpr const char *kCycleKeys[7] = {"s1.kvo", "s2.kvo", "s3.kvo", "s4.kvo",
                                              "s5.kvo", "s6.kvo", "s7.kvo"};
inline constexpr const char *kCycleScene = kCycleKeys[0];
// The morph loop closes on its first shape.
inline constexpr const char *kMorphKeys[10] = {"1.kvo", "2.kvo", "3.kvo", "4.kvo", "5.kvo",
                                               "6.kvo", "7.kvo", "8.kvo", "9.kvo", "1.kvo"};
inline constexpr const char *kMorphScene = kMorphKeys[0];
inline constexpr const char *kEndScene = "hal.kvo";
inline constexpr const char *kTitleScene = "vorlanix.kvo";

inline constexpr const char *kLogoImage = "vorlanix.raw";
inline constexpr const char *kFlareImage = "lens2.raw";
inline constexpr const char *kCaptionImages[13] = {"1.gr", "2.gr", "3.gr", "4.gr", "5.gr",
                                                   "6.gr", "7.gr", "8.gr", "9.gr", "a.gr",
                                                   "b.gr", "c.gr", "d.gr"};
inline constexpr const char *kPictureImages[11] = {"1.cry", "2.cry", "3.cry", "4.cry",
                                                   "5.cry", "6.cry", "7.cry", "8.cry",
                                                   "9.cry", "a.cry", "b.cry"};
inline constexpr const char *kScrollerImage = "end.raw";
inline constexpr const char *kFlareTable = "flares.dat";

// The pictures are headerless RGB, 3 bytes a pixel: only these sizes say how to read them.
struct PictureSize {
  int32_t width, height;
};
// Material textures ("<material>.raw"), the flare picture and the side pictures.
inline constexpr PictureSize kTextureSize{256, 256};
inline constexpr PictureSize kCaptionSize{256, 32};
inline constexpr PictureSize kScrollerSize{512, 1024};
inline constexpr PictureSize kLogoSize{512, 512};
// The scenes whose materials name their textures, "<material>.raw"; the others borrow theirs.
inline constexpr const char *kNamedTextureScenes[5] = {kLoadingScene, kMirrorScene, kMorphScene,
                                                       kEndScene, kTitleScene};

} // namespace asset_names
