// Every combination of render state and vertex layout the parts draw with, drawn once while
// loading: Mesa's software renderer builds its code for a combination at its first use, which
// during the show took as long as several frames. One face of the intro scene stands for
// every scene; the picture is left to the show's first frame, which clears it.
#include "effects/effects.h"

#include "assets/demo_assets.h"
#include "effects/effect_util.h"
#include "engine/engine.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

size_t next = 0; // the object OneFace takes next

// One face of an object of the intro scene, opaque or added, its texture turned or not. Each
// call takes the next object, so that no two draws in a row are of the same object.
Scene OneFace(bool additive, bool turned) {
  Scene scene = DemoAssets.IntroScene;
  const size_t usable = std::min(scene.objects.size(), size_t(std::max(scene.objectCount, 0)));
  if (usable > 0) {
    SceneObject object = scene.objects[next++ % usable];
    object.material = 0;
    object.visible = true;
    object.textureRotation = turned;
    object.faceCount = std::min(object.faceCount, 1);
    scene.objects = {object};
  }
  scene.objectCount = static_cast<int32_t>(std::min<size_t>(usable, 1));
  scene.materials.resize(std::min<size_t>(scene.materials.size(), 1));
  scene.materialCount = static_cast<int32_t>(scene.materials.size());
  if (!scene.materials.empty())
    scene.materials[0].additive = additive ? 1.0f : 0.0f;
  return scene;
}

void Added() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
}

} // namespace

void WarmUpParts() {
  const bool clearBeforeDraw = ClearBeforeDraw, opaqueDisablesBlend = OpaqueDisablesBlend;
  const Vec3 colorOffset = ColorOffset, globalScale = GlobalScale,
             textureRotation = TextureRotation, eye = CameraEye, target = CameraTarget,
             objectOffset = ObjectOffset;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
    glMatrixMode(mode);
    glPushMatrix();
  }
  ClearBeforeDraw = false;
  next = 0;
  TextureRotation = {10, 20, 10};

  // The intro: no depth test, everything added, opaque objects too; the wire lines and the
  // logo. Without the depth test, depth writes make no difference.
  OpaqueDisablesBlend = false;
  glDisable(GL_DEPTH_TEST);
  Added();
  for (bool turned : {false, true})
    DrawScene(OneFace(false, turned), 0);
  DrawSceneWire(OneFace(false, false), 0);
  LogoOverlay(0);
  // An opaque object with neither blending nor the depth test, as the mirror's first frame
  // finds them.
  OpaqueDisablesBlend = true;
  DrawScene(OneFace(false, false), 0);

  // The scene parts: depth tested, with and without culling; opaque objects unblended with
  // depth writes, added ones (glows, ghosts, flares, wire lines) without.
  glEnable(GL_DEPTH_TEST);
  for (bool cull : {false, true}) {
    if (cull)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
    for (bool turned : {false, true}) {
      DrawScene(OneFace(false, turned), 0);
      DrawScene(OneFace(true, turned), 0);
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      DrawSingleObject(OneFace(false, turned), 0, 0, 1, 1, 1, 1);
      Added();
      glDepthMask(GL_FALSE);
      DrawSingleObjectFlipped(OneFace(false, turned), 0, 0, 1, 1, 1, 1);
    }
    DrawSceneWire(OneFace(false, false), 0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, DemoAssets.FlareTexture);
    effects::FlareQuad(-1, 1, 1, -1);
  }
  glDisable(GL_CULL_FACE);

  // The flat pictures over the parts: added (logo, captions, closing text) or not (pictures).
  CaptionOverlay(0);
  DrawPictureLeft(0, 0, 0);
  // Done before the show's clock starts.
  glFinish();

  for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
    glMatrixMode(mode);
    glPopMatrix();
  }
  glPopAttrib();
  ClearBeforeDraw = clearBeforeDraw;
  OpaqueDisablesBlend = opaqueDisablesBlend;
  ColorOffset = colorOffset;
  GlobalScale = globalScale;
  TextureRotation = textureRotation;
  CameraEye = eye;
  CameraTarget = target;
  ObjectOffset = objectOffset;
}
