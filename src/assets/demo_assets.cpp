/*
 * Fills the global DemoAssets from packed files: scenes, textures, the logo's bytes and the flare
 * points. A rejected scene goes to LoadSceneOrStop, while a missing material or object is skipped,
 * because the lookups return null and their callers test for it. Order matters in LoadDemoAssets:
 * a texture id can be shared only once the source scene's textures are loaded, and the title scene
 * is rearranged last. The flare jitter draws from the program-wide Random, so its calls are part
 * of that one sequence.
 */
#include "assets/demo_assets.h"

#include "archive/zfs.h"
#include "assets/asset_names.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "platform/platform.h"

#include <cstring>
#include <string>

DemoAssetSet DemoAssets;

namespace {

// Builds the value byte by byte, so the result doesn't depend on the host's byte order: 00 00 80
// 3F gives 0x3F800000, which is 1.0.
float ReadFloatLE(const uint8_t *bytes) {
  uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                  uint32_t(bytes[3]) << 24;
  float value;
  // Copies the bit pattern; a plain assignment would convert the integer's value instead.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A scene the loader rejects leaves nothing sensible to show: stop here, naming the fault.
void LoadSceneOrStop(Scene &scene, const char *name) {
  std::string error;
  if (LoadScene(scene, name, &error))
    return;
  // The loader may give no text, and the console line and message box still have to name the file.
  if (error.empty())
    error = std::string(name) + ": cannot be loaded";
  ConsoleLine(error);
  ShowFatalError(error.c_str());
}

// The pointer leads into the scene's vector, so it holds only while that vector isn't resized.
SceneMaterial *MaterialAt(Scene &scene, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= scene.materials.size())
    return nullptr;
  return &scene.materials[index];
}

SceneObject *ObjectAt(Scene &scene, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= scene.objects.size())
    return nullptr;
  return &scene.objects[index];
}

// Gives `scene` material `index` the texture of `source` material 0, when both exist.
void ShareTexture(Scene &scene, int32_t index, Scene &source) {
  SceneMaterial *to = MaterialAt(scene, index);
  SceneMaterial *from = MaterialAt(source, 0);
  if (to && from)
    to->textureId = from->textureId;
}

void UploadLogo() {
  std::vector<uint8_t> &image = DemoAssets.LogoImage;
  if (image.size() >= kLogoBytes) {
    UploadTexture(image.data(), 512, 512, DemoAssets.LogoTexture);
    return;
  }
  // A short image would be read past its end; upload it padded with black and leave the
  // refusal to CheckDemoAssets, which still sees the real size.
  std::vector<uint8_t> padded(kLogoBytes, 0);
  // The early return above guarantees that the image is shorter than the padded buffer, so this
  // copy fits and the tail stays zero.
  std::memcpy(padded.data(), image.data(), image.size());
  UploadTexture(padded.data(), 512, 512, DemoAssets.LogoTexture);
}

} // namespace

// The title scene rearranged for the ghost part: objects 22 to 29 become hidden, texture-
// rotating ghosts that follow object 21 (22 to 25) and object 4 (26 to 29).
void SetUpTitleScene() {
  Scene &title = DemoAssets.TitleScene;
  // Either pointer is null when the scene is too short, so each use below tests it first.
  SceneObject *object4 = ObjectAt(title, 4);
  SceneObject *object21 = ObjectAt(title, 21);
  for (int32_t k = 22; k <= 29; ++k)
    if (SceneObject *ghost = ObjectAt(title, k))
      ghost->hasPosition = true;
  for (int32_t k = 22; k <= 25; ++k)
    if (SceneObject *ghost = ObjectAt(title, k); ghost && object21)
      ghost->positionTrack = object21->positionTrack;
  for (int32_t k = 26; k <= 29; ++k)
    if (SceneObject *ghost = ObjectAt(title, k); ghost && object4)
      ghost->positionTrack = object4->positionTrack;
  // The colours are per vertex, so object 21 must not have more vertices than object 4;
  // CheckDemoAssets tests this after loading.
  if (object21 && object4)
    object21->colors = object4->colors;
  if (SceneMaterial *material = MaterialAt(title, 8))
    material->additive = 0.5f;
  for (int32_t k = 22; k <= 29; ++k)
    if (SceneObject *ghost = ObjectAt(title, k))
      ghost->textureRotation = true;
  for (int32_t k = 22; k <= 29; ++k)
    if (SceneObject *ghost = ObjectAt(title, k))
      ghost->visible = false;
  if (SceneMaterial *material = MaterialAt(title, 13)) {
    material->uScale = 0.5f;
    material->vScale = 0.5f;
  }
}

void LoadFlarePositions() {
  std::vector<uint8_t> bytes = LoadPackedMember(asset_names::kFlareTable);
  // Integer division drops an incomplete tail: 620 bytes give 51 records and leave 8 bytes unread.
  size_t records = bytes.size() / kFlareRecordBytes;
  DemoAssets.FlarePositions.assign(records, Vec3{});
  for (size_t i = 0; i < records; ++i) {
    const uint8_t *record = bytes.data() + i * kFlareRecordBytes;
    DemoAssets.FlarePositions[i] = {ReadFloatLE(record), ReadFloatLE(record + 4),
                                    ReadFloatLE(record + 8)};
  }
  // Set to 51 even when the table is shorter, so until CheckDemoAssets has passed, only
  // FlarePositions.size() is a valid bound.
  DemoAssets.FlareCount = kFlareRecords;
  JitterFlares();
}

// Adds to the current positions, so a second call would shift the points further instead of
// starting again from the table.
void JitterFlares() {
  std::vector<Vec3> &flares = DemoAssets.FlarePositions;
  // Records past the 51st keep the values read from the file.
  for (size_t i = 0; i < static_cast<size_t>(kFlareRecords) && i < flares.size(); ++i) {
    // Random(200) gives 0 to 199, hence -100 to 99 here. Reordering these three draws, or adding
    // one before them, changes the offsets that follow.
    flares[i].x = flares[i].x + static_cast<float>(Random(200) - 100);
    flares[i].y = flares[i].y + static_cast<float>(Random(80) - 40);
    flares[i].z = flares[i].z + static_cast<float>(Random(40) - 20);
  }
}

void LoadDemoAssets() {
  DemoAssetSet &a = DemoAssets;
  namespace names = asset_names;

  // The loading display starts with the tick after the loading scene and its texture.
  LoadSceneOrStop(LoadingScene, names::kLoadingScene);
  LoadSceneTextures(LoadingScene);
  LoadingActive = true;
  LoadingTick();
  LoadSceneOrStop(a.TunnelScene, names::kTunnelScene);
  LoadingTick();
  LoadSceneOrStop(a.MirrorScene, names::kMirrorScene);
  LoadingTick();
  LoadSceneOrStop(a.IntroScene, names::kIntroScene);
  LoadingTick();
  LoadSceneOrStop(a.LineScene, names::kLineScene);
  LoadingTick();
  // Copies the texture id, so it has to come after LoadSceneTextures(LoadingScene).
  ShareTexture(a.IntroScene, 0, LoadingScene);
  LoadingTick();
  // The logo stays in memory; the byte count is the nominal size, whatever was read.
  a.LogoImage = LoadPackedMember(names::kLogoImage);
  LoadingTick();
  // Feeds the texture size in the debug report: 786432 bytes, or 0.75 Mb.
  TextureBytesLoaded += static_cast<int32_t>(kLogoBytes);
  UploadLogo();
  LoadSceneTextures(a.MirrorScene);
  LoadingTick();
  // The same file is read again as CycleKeys[0], so the drawn scene and its first key are separate
  // Scene objects.
  LoadSceneOrStop(a.CycleScene, names::kCycleScene);
  LoadingTick();
  for (int k = 0; k < 7; ++k) {
    LoadSceneOrStop(a.CycleKeys[k], names::kCycleKeys[k]);
    LoadingTick();
  }
  ShareTexture(a.CycleScene, 0, LoadingScene);
  ShareTexture(a.CycleScene, 1, LoadingScene);
  LoadingTick();
  LoadTexture(names::kFlareImage, a.FlareTexture);
  LoadingTick();
  LoadSceneOrStop(a.MorphScene, names::kMorphScene);
  LoadingTick();
  // Keys 0 and 9 both load "1.kvo", the file of MorphScene too, so the last shape equals the
  // first.
  for (int k = 0; k < 10; ++k) {
    LoadSceneOrStop(a.MorphKeys[k], names::kMorphKeys[k]);
    LoadingTick();
  }
  LoadSceneTextures(a.MorphScene);
  LoadingTick();
  // Every tunnel material gets the texture of morph material 0, which is why this waits for
  // LoadSceneTextures(a.MorphScene).
  for (size_t m = 0; m < a.TunnelScene.materials.size(); ++m)
    ShareTexture(a.TunnelScene, static_cast<int32_t>(m), a.MorphScene);
  LoadingTick();
  for (int k = 0; k < 13; ++k) {
    LoadTextureSized(names::kCaptionImages[k], names::kCaptionSize.width,
                     names::kCaptionSize.height, a.CaptionTextures[k]);
    LoadingTick();
  }
  for (int k = 0; k < 11; ++k) {
    LoadTexture(names::kPictureImages[k], a.PictureTextures[k]);
    LoadingTick();
  }
  LoadSceneOrStop(a.EndScene, names::kEndScene);
  LoadingTick();
  LoadSceneTextures(a.EndScene);
  LoadingTick();
  LoadTextureSized(names::kScrollerImage, names::kScrollerSize.width, names::kScrollerSize.height,
                   a.ScrollerTexture);
  LoadingTick();
  // What the end part's glitches choose from.
  for (int k = 0; k < 8; ++k)
    if (SceneMaterial *material = MaterialAt(a.EndScene, 3 + k))
      a.EndSceneTextures[k] = material->textureId;
  LoadSceneOrStop(a.TitleScene, names::kTitleScene);
  LoadingTick();
  LoadSceneTextures(a.TitleScene);
  LoadingTick();
  // Needs the loaded scene: on an empty one every lookup returns null and nothing would be set.
  SetUpTitleScene();
}
