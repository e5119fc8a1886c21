// The in-memory scene: what one ".kvo" file holds, plus the renderer switches that the
// driver and the effects flip between frames. Plain public data.
//
// Arrays are held through shared pointers: after loading, the driver hands one object's
// position track or colours to other objects, so no object may assume it owns its arrays.
// Loading the same file twice still gives two independent copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using TextureId = uint32_t;

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct TexCoord {
  float u = 0, v = 0;
};

struct Face {
  int32_t a = 0, b = 0, c = 0;
};

// A piecewise cubic Bezier curve: segment s uses points 3s .. 3s+3.
using Track = std::shared_ptr<std::vector<Vec3>>;

template <typename T> using SharedArray = std::shared_ptr<std::vector<T>>;

template <typename T> SharedArray<T> MakeSharedArray(size_t count = 0) {
  return std::make_shared<std::vector<T>>(count);
}

// Exactly the 26-byte material record of the file.
struct SceneMaterial {
  uint8_t nameLength = 0; // 0 to 9
  char name[9] = {};      // characters past nameLength are ignored
  float additive = 0;     // non-zero: drawn additively, without depth writes
  TextureId textureId = 0;
  float uScale = 1, vScale = 1;

  std::string Name() const { return std::string(name, nameLength > 9 ? 9 : nameLength); }
};

struct SceneCamera {
  float fov = 45; // vertical, degrees
  Track eyeTrack;
  Track targetTrack;
  SharedArray<uint32_t> scalarTrack; // kept, read by nothing
};

struct SceneObject {
  int32_t vertexCount = 0;
  SharedArray<Vec3> vertices;
  SharedArray<TexCoord> texCoords;
  SharedArray<Vec3> colors; // red, green, blue per vertex
  int32_t faceCount = 0;
  SharedArray<Face> faces;
  bool hasPosition = false;
  Track positionTrack; // null when hasPosition is false
  bool hasTrackB = false;
  SharedArray<uint8_t> trackB; // 16 bytes per point, kept, read by nothing
  bool hasTrackC = false;
  Track trackC; // kept, read by nothing
  int32_t material = 0;
  // Not in the file: switches for the renderers.
  bool useEngineColor = true;
  bool textureRotation = false;
  bool visible = true;
};

struct Scene {
  int32_t trackLength = 0;
  int32_t materialCount = 0;
  std::vector<SceneMaterial> materials;
  int32_t cameraCount = 0;
  std::vector<SceneCamera> cameras;
  int32_t objectCount = 0;
  std::vector<SceneObject> objects;
  uint32_t trailer = 0;
};
