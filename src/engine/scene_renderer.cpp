#include "engine/engine.h"
#include "engine/render_common.h"

#include <GL/gl.h>

#include <algorithm>

// Guards against scenes the driver or the effects have rearranged (shared arrays can be shorter
// than the object's counts): a scene without a camera draws nothing at all, an object whose
// material index is outside the materials is skipped like an invisible one, and a face with an
// index outside the vertex, texture coordinate or colour arrays is left out.
void DrawScene(const Scene &scene, float time) {
  if (!HasCamera(scene))
    return;
  ClearAndSetupCamera(scene, time);

  const int32_t objectCount = UsableObjectCount(scene);
  for (int32_t i = 0; i < objectCount; ++i) {
    const SceneObject &object = scene.objects[static_cast<size_t>(i)];
    if (!object.visible)
      continue;
    const SceneMaterial *material = ObjectMaterial(scene, object);
    if (!material)
      continue;

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    if (material->additive != 0) {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      glBlendFunc(GL_ONE, GL_ONE);
    } else {
      // With OpaqueDisablesBlend clear an opaque object keeps whatever blending is on.
      if (OpaqueDisablesBlend)
        glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
    ApplyTextureRotation(object);
    glBindTexture(GL_TEXTURE_2D, material->textureId);
    const float uScale = material->uScale, vScale = material->vScale;
    PlaceObject(scene, object);

    const size_t limit = std::min(
        {ArraySize(object.vertices), ArraySize(object.texCoords), ArraySize(object.colors)});
    const size_t faceCount = UsableFaceCount(object);
    if (limit == 0 || faceCount == 0)
      continue;
    const Vec3 *vertices = object.vertices->data();
    const TexCoord *texCoords = object.texCoords->data();
    const Vec3 *colors = object.colors->data();
    const Face *faces = object.faces->data();
    const Vec3 offset = ColorOffset;
    SizeTriangleArrays(faceCount, 3);
    float *position = ObjectTriangles.positions.data();
    float *colour = ObjectTriangles.colours.data();
    float *texCoord = ObjectTriangles.texCoords.data();
    for (size_t f = 0; f < faceCount; ++f) {
      const Face &face = faces[f];
      if (!FaceInRange(face, limit))
        continue;
      for (int32_t index : {face.b, face.c, face.a}) {
        const Vec3 &c = colors[index];
        const TexCoord &tc = texCoords[index];
        const Vec3 &v = vertices[index];
        // No clamping: OpenGL clamps colours to 0..1 itself.
        *colour++ = c.x + offset.x;
        *colour++ = c.y + offset.y;
        *colour++ = c.z + offset.z;
        *texCoord++ = tc.u * uScale;
        *texCoord++ = 1.0f - tc.v * vScale;
        *position++ = v.x;
        *position++ = v.y;
        *position++ = v.z;
      }
      ObjectTriangles.corners += 3;
    }
    DrawTriangleArrays();
  }
}
