// What the renderers share beyond the public engine state: the time split of the current draw
// and the guards that keep a renderer inside the arrays it reads, whatever the driver and the
// effects have done to a scene since it was loaded.
#pragma once

#include "engine/engine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Segment index and parameter of the draw in progress, set by SetupCamera.
extern int32_t CameraSegment;
extern float CameraParam;

// Camera 0 exists (count and array agree on at least one camera).
bool HasCamera(const Scene &scene);
// The start every renderer shares: the clear when ClearBeforeDraw is set, then the camera.
void ClearAndSetupCamera(const Scene &scene, float time);
// Objects that both the count and the array hold.
int32_t UsableObjectCount(const Scene &scene);
// The object's material, or null when its index is outside the scene's materials.
const SceneMaterial *ObjectMaterial(const Scene &scene, const SceneObject &object);
// Faces that both faceCount and the face array hold.
size_t UsableFaceCount(const SceneObject &object);

template <typename T> size_t ArraySize(const SharedArray<T> &array) {
  return array ? array->size() : 0;
}

// All three indices below `limit` (negative indices fail too).
inline bool FaceInRange(const Face &face, size_t limit) {
  return static_cast<size_t>(static_cast<uint32_t>(face.a)) < limit &&
         static_cast<size_t>(static_cast<uint32_t>(face.b)) < limit &&
         static_cast<size_t>(static_cast<uint32_t>(face.c)) < limit;
}

// The texture matrix rotation by TextureRotation for objects that ask for it.
void ApplyTextureRotation(const SceneObject &object);
// Matrix resets, position track, camera projection and GlobalScale for one object; leaves the
// model-view matrix current.
void PlaceObject(const Scene &scene, const SceneObject &object);

// An object's faces as arrays for one glDrawArrays(GL_TRIANGLES): three corners a face, each
// face's corners in the order b, c, a. Mesa draws a polygon a, b, c as the triangle b, c, a, so
// the pixels are those of one polygon a face, at a fraction of the cost. Room for the largest
// object is taken while loading (ReserveTriangleArrays), so that drawing allocates nothing.
struct TriangleArrays {
  std::vector<float> positions; // 3 a corner
  std::vector<float> colours;   // colourSize a corner: 3 (RGB) or 4 (RGBA)
  std::vector<float> texCoords; // 2 a corner
  size_t corners = 0;
  int colourSize = 3;
};
extern TriangleArrays ObjectTriangles;
// Takes room for the scene's largest object.
void ReserveTriangleArrays(const Scene &scene);
// Sets the arrays' size for `faces` faces with `colourSize` colour components a corner; the
// renderer fills them and counts the `corners`.
void SizeTriangleArrays(size_t faces, int colourSize);
// Draws the corners filled in.
void DrawTriangleArrays();
