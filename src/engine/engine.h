// The scene engine: engine-wide render settings, camera, renderers, loaders and the loading
// display. Calls OpenGL 1.1 and GLU directly; the program links Mesa, unit tests a recorder.
#pragma once

#include "engine/scene.h"

#include <cstdint>
#include <string>
#include <string_view>

// ---- engine-wide settings ----------------------------------------------------------------
extern bool ClearBeforeDraw;     // every renderer clears colour and depth first
extern Vec3 ColorOffset;         // added to vertex colours by DrawScene
extern Vec3 GlobalScale;         // model scale of every object
extern Vec3 TextureRotation;     // degrees about X, Y, Z for objects with textureRotation
extern bool OpaqueDisablesBlend; // DrawScene turns blending off for opaque objects
extern bool DebugMode;           // loaders print their console lines
extern int32_t TextureBytesLoaded;
extern Vec3 CameraEye, CameraTarget;
extern Vec3 ObjectOffset; // translation of the object drawn last

void InitEngineState();
void InitRenderState();
void SetColorOffset(float red, float green, float blue);
float EvalBezier(float t, float p0, float p1, float p2, float p3);
Vec3 EvalTrack(const Track &track, int32_t segment, float t);
void SetupCamera(const Scene &scene, float time);
void LoadCameraProjection(const Scene &scene);

// ---- renderers ---------------------------------------------------------------------------
// None of them reads outside a scene's arrays, whatever the driver has done to it: a scene
// without a camera draws nothing at all, an object whose material index is out of range is
// skipped, a face that points outside the (possibly shared) vertex, texture coordinate or colour
// arrays is left out, and times before or after the tracks hold their first or last point.
void DrawScene(const Scene &scene, float time);
void DrawSingleObjectFlipped(const Scene &scene, float time, int32_t objectIndex, float alpha,
                             float red, float green, float blue);
void DrawSingleObject(const Scene &scene, float time, int32_t objectIndex, float alpha, float red,
                      float green, float blue);
void DrawSceneWire(const Scene &scene, float time);

// ---- loaders -----------------------------------------------------------------------------
// Reads one .kvo file through the archive file system. A missing, unreadable or malformed
// file, or one whose counts ask for more memory than there is, is rejected as a whole: the
// scene is left empty, false is returned and *error (when given) names the file and the fault.
bool LoadScene(Scene &scene, std::string_view name, std::string *error = nullptr);

// A missing, unreadable, short or unallocatable image still gives a texture of the requested
// size, black where the file has no bytes, and a warning on stderr that names the file. So does
// a name that is no plain file name (a folder part, "." or "..", a NUL or control byte): such a
// file is never opened. A size that is not usable (not positive, or a side above 8192) uploads
// nothing and leaves id unchanged.
void LoadTexture(std::string_view name, TextureId &id);
void LoadTextureSized(std::string_view name, int32_t width, int32_t height, TextureId &id);
void LoadSceneTextures(Scene &scene);
// The shared upload sequence (generate, bind, filters, every level once), also used by the
// driver for the logo it keeps in memory. pixels holds width*height*3 bytes.
void UploadTexture(const uint8_t *pixels, int32_t width, int32_t height, TextureId &id);

// ---- loading display ---------------------------------------------------------------------
extern bool LoadingActive;
extern float LoadProgress;
extern float LoadStep; // 100/371
extern Scene LoadingScene;
extern void (*FramePresenter)();
void LoadingTick();
