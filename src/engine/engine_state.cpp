#include "engine/engine.h"
#include "engine/render_common.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <climits>

bool ClearBeforeDraw = true;
Vec3 ColorOffset;
Vec3 GlobalScale{1, 1, 1};
Vec3 TextureRotation;
bool OpaqueDisablesBlend = true;
bool DebugMode = false;
int32_t TextureBytesLoaded = 0;
Vec3 CameraEye, CameraTarget;
Vec3 ObjectOffset;

int32_t CameraSegment = 0;
float CameraParam = 0;

void InitEngineState() {
  ClearBeforeDraw = true;
  GlobalScale = {1, 1, 1};
  OpaqueDisablesBlend = true;
  DebugMode = false;
  TextureBytesLoaded = 0;
  LoadingActive = false;
  LoadStep = 100.0f / 371.0f;
}

void InitRenderState() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  glDepthFunc(GL_LESS);
  glEnable(GL_DEPTH_TEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void SetColorOffset(float red, float green, float blue) {
  ColorOffset = {red, green, blue};
}

float EvalBezier(float t, float p0, float p1, float p2, float p3) {
  double s = t, r = 1.0 - s;
  return static_cast<float>(r * r * r * p0 + 3.0 * s * r * r * p1 + 3.0 * s * s * r * p2 +
                            s * s * s * p3);
}

// Out-of-range requests stay on the track instead of reading past it: a segment below 0
// starts the track (t = 0), one beyond the last whole segment ends it (last segment, t = 1).
// A track too short for one segment holds its last point; an absent one gives the origin.
Vec3 EvalTrack(const Track &track, int32_t segment, float t) {
  if (!track || track->empty())
    return {};
  const std::vector<Vec3> &points = *track;
  size_t segments = (points.size() - 1) / 3;
  if (segments == 0)
    return points.back();
  if (segment < 0) {
    segment = 0;
    t = 0;
  } else if (static_cast<size_t>(segment) >= segments) {
    segment = static_cast<int32_t>(std::min<size_t>(segments - 1, INT32_MAX));
    t = 1;
  }
  if (!(t >= 0)) // also NaN
    t = 0;
  if (t > 1)
    t = 1;
  const Vec3 *p = &points[static_cast<size_t>(segment) * 3];
  return {EvalBezier(t, p[0].x, p[1].x, p[2].x, p[3].x),
          EvalBezier(t, p[0].y, p[1].y, p[2].y, p[3].y),
          EvalBezier(t, p[0].z, p[1].z, p[2].z, p[3].z)};
}

bool HasCamera(const Scene &scene) {
  return scene.cameraCount > 0 && !scene.cameras.empty();
}

// A scene without a camera has no view to set up: nothing is evaluated and no GL call made.
void SetupCamera(const Scene &scene, float time) {
  if (!HasCamera(scene))
    return;
  // The integer part picks the segment, the fraction is the position inside it. Negative and
  // NaN times start the tracks; times beyond any int end them (EvalTrack clamps the segment).
  if (!(time >= 0)) {
    CameraSegment = 0;
    CameraParam = 0;
  } else if (time >= 2147483520.0f) {
    CameraSegment = INT32_MAX;
    CameraParam = 1;
  } else {
    CameraSegment = static_cast<int32_t>(time);
    CameraParam = time - static_cast<float>(CameraSegment);
  }
  const SceneCamera &camera = scene.cameras[0];
  CameraEye = EvalTrack(camera.eyeTrack, CameraSegment, CameraParam);
  CameraTarget = EvalTrack(camera.targetTrack, CameraSegment, CameraParam);
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  LoadCameraProjection(scene);
}

void ClearAndSetupCamera(const Scene &scene, float time) {
  if (ClearBeforeDraw) {
    // GL leaves the depth buffer alone on a clear while depth writes are off, as a part with
    // glows or flares leaves them: the last frame's depths would then hide the new picture.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  SetupCamera(scene, time);
}

void LoadCameraProjection(const Scene &scene) {
  if (!HasCamera(scene))
    return;
  // The aspect ratio is fixed whatever the window: the scenes were framed for 4:3.
  gluPerspective(scene.cameras[0].fov, 4.0 / 3.0, 0.1, 1000.0);
  glScalef(0.05f, 0.05f, 0.05f);
  gluLookAt(CameraEye.x, CameraEye.y, CameraEye.z, CameraTarget.x, CameraTarget.y, CameraTarget.z,
            0, 0, 1);
}

int32_t UsableObjectCount(const Scene &scene) {
  if (scene.objectCount <= 0)
    return 0;
  return static_cast<int32_t>(
      std::min<size_t>(static_cast<size_t>(scene.objectCount), scene.objects.size()));
}

const SceneMaterial *ObjectMaterial(const Scene &scene, const SceneObject &object) {
  if (object.material < 0 || object.material >= scene.materialCount ||
      static_cast<size_t>(object.material) >= scene.materials.size())
    return nullptr;
  return &scene.materials[static_cast<size_t>(object.material)];
}

size_t UsableFaceCount(const SceneObject &object) {
  if (object.faceCount <= 0)
    return 0;
  return std::min<size_t>(static_cast<size_t>(object.faceCount), ArraySize(object.faces));
}

void ApplyTextureRotation(const SceneObject &object) {
  if (!object.textureRotation)
    return;
  glRotatef(TextureRotation.x, 1, 0, 0);
  glRotatef(TextureRotation.y, 0, 1, 0);
  glRotatef(TextureRotation.z, 0, 0, 1);
}

void PlaceObject(const Scene &scene, const SceneObject &object) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  ObjectOffset = {};
  if (object.hasPosition) {
    ObjectOffset = EvalTrack(object.positionTrack, CameraSegment, CameraParam);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(ObjectOffset.x, ObjectOffset.y, ObjectOffset.z);
  }
  glMatrixMode(GL_PROJECTION);
  LoadCameraProjection(scene);
  glMatrixMode(GL_MODELVIEW);
  glScalef(GlobalScale.x, GlobalScale.y, GlobalScale.z);
}

TriangleArrays ObjectTriangles;

void ReserveTriangleArrays(const Scene &scene) {
  size_t faces = 0;
  for (const SceneObject &object : scene.objects)
    faces = std::max(faces, UsableFaceCount(object));
  ObjectTriangles.positions.reserve(faces * 9);
  ObjectTriangles.colours.reserve(faces * 12);
  ObjectTriangles.texCoords.reserve(faces * 6);
}

void SizeTriangleArrays(size_t faces, int colourSize) {
  ObjectTriangles.positions.resize(faces * 9);
  ObjectTriangles.colours.resize(faces * 3 * size_t(colourSize));
  ObjectTriangles.texCoords.resize(faces * 6);
  ObjectTriangles.corners = 0;
  ObjectTriangles.colourSize = colourSize;
}

void DrawTriangleArrays() {
  const TriangleArrays &t = ObjectTriangles;
  if (t.corners == 0)
    return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, t.positions.data());
  glColorPointer(t.colourSize, GL_FLOAT, 0, t.colours.data());
  glTexCoordPointer(2, GL_FLOAT, 0, t.texCoords.data());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(t.corners));
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}
