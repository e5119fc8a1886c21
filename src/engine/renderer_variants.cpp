#include "engine/engine.h"
#include "engine/render_common.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// The two single-object renderers differ only in their texture coordinates.
enum class TexMapping { Mirrored, AsStored };

// An object index outside the scene draws nothing at all (no clear, no camera), and so does a
// scene without a camera or an object whose material index is out of range. Faces that point
// outside the vertex or texture coordinate arrays are left out.
void DrawOneObject(const Scene &scene, float time, int32_t objectIndex, float alpha, float red,
                   float green, float blue, TexMapping mapping) {
  if (!HasCamera(scene) || objectIndex < 0 || objectIndex >= UsableObjectCount(scene))
    return;
  const SceneObject &object = scene.objects[static_cast<size_t>(objectIndex)];
  const SceneMaterial *material = ObjectMaterial(scene, object);
  if (!material)
    return;
  ClearAndSetupCamera(scene, time);

  // The visible flag is not consulted and the caller's blend and depth-mask state applies:
  // effects hide the object from DrawScene and draw it alone on top with their own blending.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  ApplyTextureRotation(object);
  glBindTexture(GL_TEXTURE_2D, material->textureId);
  const float uScale = material->uScale, vScale = material->vScale;
  PlaceObject(scene, object);

  const size_t limit = std::min(ArraySize(object.vertices), ArraySize(object.texCoords));
  const size_t faceCount = UsableFaceCount(object);
  if (limit == 0 || faceCount == 0)
    return;
  const Vec3 *vertices = object.vertices->data();
  const TexCoord *texCoords = object.texCoords->data();
  const Face *faces = object.faces->data();
  const Vec3 color = object.useEngineColor ? ColorOffset : Vec3{red, green, blue};
  SizeTriangleArrays(faceCount, 4);
  float *position = ObjectTriangles.positions.data();
  float *colour = ObjectTriangles.colours.data();
  float *texCoord = ObjectTriangles.texCoords.data();
  for (size_t f = 0; f < faceCount; ++f) {
    const Face &face = faces[f];
    if (!FaceInRange(face, limit))
      continue;
    // Corners b, c, a, as DrawScene draws them.
    for (int32_t index : {face.b, face.c, face.a}) {
      const TexCoord &tc = texCoords[index];
      const Vec3 &v = vertices[index];
      *colour++ = color.x;
      *colour++ = color.y;
      *colour++ = color.z;
      *colour++ = alpha;
      if (mapping == TexMapping::Mirrored) {
        *texCoord++ = 1.0f - tc.u * uScale;
        *texCoord++ = 1.0f - tc.v * vScale;
      } else {
        *texCoord++ = tc.u;
        *texCoord++ = tc.v;
      }
      *position++ = v.x;
      *position++ = v.y;
      *position++ = v.z;
    }
    ObjectTriangles.corners += 3;
  }
  DrawTriangleArrays();
}

// The first face from `from` on whose indices are all inside the vertex array, or faceCount.
size_t NextWireFace(const Face *faces, size_t from, size_t faceCount, size_t limit) {
  while (from < faceCount && !FaceInRange(faces[from], limit))
    ++from;
  return from;
}

// The three edges of each face in range from `first` on, in one GL_LINES block at the current
// width and colour (`first` is in range).
void WireEdges(const Vec3 *vertices, const Face *faces, size_t first, size_t faceCount,
               size_t limit) {
  glBegin(GL_LINES);
  for (size_t f = first; f < faceCount; f = NextWireFace(faces, f + 1, faceCount, limit)) {
    const Face &face = faces[f];
    for (int32_t index : {face.a, face.b, face.b, face.c, face.a, face.c}) {
      const Vec3 &v = vertices[index];
      glVertex3f(v.x, v.y, v.z);
    }
  }
  glEnd();
}

} // namespace

void DrawSingleObjectFlipped(const Scene &scene, float time, int32_t objectIndex, float alpha,
                             float red, float green, float blue) {
  DrawOneObject(scene, time, objectIndex, alpha, red, green, blue, TexMapping::Mirrored);
}

void DrawSingleObject(const Scene &scene, float time, int32_t objectIndex, float alpha, float red,
                      float green, float blue) {
  DrawOneObject(scene, time, objectIndex, alpha, red, green, blue, TexMapping::AsStored);
}

// Same guards as DrawScene: no camera draws nothing, a bad material index skips the object,
// faces outside the vertex array are left out.
void DrawSceneWire(const Scene &scene, float time) {
  if (!HasCamera(scene))
    return;
  ClearAndSetupCamera(scene, time);

  bool blendingSet = false;
  const int32_t objectCount = UsableObjectCount(scene);
  for (int32_t i = 0; i < objectCount; ++i) {
    const SceneObject &object = scene.objects[static_cast<size_t>(i)];
    const SceneMaterial *material = ObjectMaterial(scene, object);
    if (!object.visible || !material || material->additive != 0)
      continue;
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    PlaceObject(scene, object);

    const size_t limit = ArraySize(object.vertices);
    const size_t faceCount = UsableFaceCount(object);
    if (limit == 0 || faceCount == 0)
      continue;
    const Vec3 *vertices = object.vertices->data();
    const Face *faces = object.faces->data();
    const size_t first = NextWireFace(faces, 0, faceCount, limit);
    if (first == faceCount)
      continue;
    // Every edge twice, both added: a wide dim grey line under a thin bluish one. Added without
    // depth writes, as the parts draw it, the picture is the same in any order: each object's
    // wide lines go in one block and its thin ones in a second. The blending is set once, before
    // the first line, so a wire with nothing to draw leaves the state alone; the thin width and
    // colour stay behind.
    if (!blendingSet) {
      glDisable(GL_TEXTURE_2D);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      blendingSet = true;
    }
    glLineWidth(2.0f);
    glColor3f(0.1f, 0.1f, 0.1f);
    WireEdges(vertices, faces, first, faceCount, limit);
    glLineWidth(1.0f);
    glColor3f(0.1f, 0.1f, 0.4f);
    WireEdges(vertices, faces, first, faceCount, limit);
  }
}
