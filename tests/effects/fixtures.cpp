/*
 * Builds tiny scenes whose coordinates identify them, and turns the recorded GL calls back into a
 * list of draws. MakeScene puts marker + object number into the first vertex's x and the time into
 * the camera's x; RecordedDraws reads both back from the glVertex and gluLookAt calls, so the two
 * must stay in step. ReplayRandom and MakeValidDemoAssets work on the engine's global generator
 * and assets, the first restoring what it found and the second replacing it.
 */
#include "effects/fixtures.h"

#include "assets/demo_assets.h"
#include "engine/engine.h"
#include "gl_recorder/gl_recorder.h"

#include <GL/gl.h>

#include <algorithm>

Track ConstantTrack(int32_t n, float x, float y, float z) {
  return std::make_shared<std::vector<Vec3>>(static_cast<size_t>(n), Vec3{x, y, z});
}

Scene MakeScene(int marker, int objects, int materials, int32_t trackLength) {
  Scene scene;
  scene.trackLength = trackLength;
  scene.materials.resize(static_cast<size_t>(materials));
  for (int m = 0; m < materials; ++m) {
    SceneMaterial &material = scene.materials[m];
    std::string name = "m" + std::to_string(marker) + "_" + std::to_string(m);
    // At most 9 characters are copied, and nameLength records how many; "m700_10" has 7.
    material.nameLength = static_cast<uint8_t>(std::min<size_t>(name.size(), 9));
    for (size_t i = 0; i < material.nameLength; ++i)
      material.name[i] = name[i];
    material.textureId = static_cast<TextureId>(1000 + m);
  }
  SceneCamera camera;
  camera.fov = 45;
  camera.eyeTrack = MakeSharedArray<Vec3>(static_cast<size_t>(trackLength));
  camera.targetTrack = MakeSharedArray<Vec3>(static_cast<size_t>(trackLength));
  camera.scalarTrack = MakeSharedArray<uint32_t>(static_cast<size_t>(trackLength));
  for (int32_t i = 0; i < trackLength; ++i) {
    // Three track points make one unit of time, so point 60 has x = 20. A different spacing here
    // would shift the times the tests read from gluLookAt.
    const float x = static_cast<float>(i) / 3.0f;
    (*camera.eyeTrack)[i] = {x, -100, 0};
    (*camera.targetTrack)[i] = {x, 0, 0};
  }
  scene.cameras.push_back(camera);
  for (int o = 0; o < objects; ++o) {
    SceneObject object;
    object.vertexCount = 3;
    const float x = static_cast<float>(marker + o);
    object.vertices =
        std::make_shared<std::vector<Vec3>>(std::vector<Vec3>{{x, 0, 0}, {x, 1, 0}, {x, 0, 1}});
    object.texCoords =
        std::make_shared<std::vector<TexCoord>>(std::vector<TexCoord>{{0, 0}, {1, 0}, {0, 1}});
    object.colors = MakeSharedArray<Vec3>(3);
    object.faceCount = 1;
    object.faces = std::make_shared<std::vector<Face>>(std::vector<Face>{{0, 1, 2}});
    scene.objects.push_back(object);
  }
  scene.materialCount = materials;
  scene.cameraCount = 1;
  scene.objectCount = objects;
  return scene;
}

void PaintScene(Scene &scene, float red, float green, float blue) {
  for (SceneObject &object : scene.objects)
    for (Vec3 &c : *object.colors)
      c = {red, green, blue};
}

// Walks the calls once, carrying switches, colour and camera time from one batch to the next.
// glBegin captures the time and switches, the first vertex captures marker and colour, and glEnd
// stores the batch.
std::vector<Draw> RecordedDraws() {
  std::vector<Draw> draws;
  double time = 0;
  bool inside = false;
  Draw current;
  bool haveVertex = false;
  std::array<double, 4> colour{};
  std::string colourCall;
  Switches state; // OpenGL's defaults, as the recorder starts
  for (const GlCall &call : GlCalls()) {
    if (call.name == "glEnable" || call.name == "glDisable") {
      const bool on = call.name == "glEnable";
      const GLenum cap = static_cast<GLenum>(call.args[0]);
      if (cap == GL_BLEND)
        state.blend = on;
      else if (cap == GL_DEPTH_TEST)
        state.depthTest = on;
      else if (cap == GL_CULL_FACE)
        state.cullFace = on;
    } else if (call.name == "glDepthMask") {
      state.depthWrites = call.args[0] != 0;
    } else if (call.name == "glBlendFunc") {
      state.blendSrc = call.args[0];
      state.blendDst = call.args[1];
    } else if (call.name == "gluLookAt") {
      time = call.args[0];
    } else if (call.name == "glBegin") {
      inside = true;
      haveVertex = false;
      GLenum mode = static_cast<GLenum>(call.args[0]);
      current = Draw{};
      // Triangles start out as "scene"; the first vertex may still turn them into "single".
      current.kind = mode == GL_LINES ? "wire" : mode == GL_QUADS ? "quad" : "scene";
      current.time = time;
      current.state = state;
    } else if (call.name == "glColor3f" || call.name == "glColor4f") {
      // glColor3f records three arguments, and OpenGL then sets alpha to 1.
      colour = {call.args[0], call.args[1], call.args[2],
                call.args.size() > 3 ? call.args[3] : 1.0};
      colourCall = call.name;
    } else if (inside && !haveVertex && (call.name == "glVertex3f" || call.name == "glVertex2f")) {
      haveVertex = true;
      // The cast cuts towards zero, so the scroller's first x of 0.8 gives marker 0.
      current.marker = static_cast<int>(call.args[0]);
      current.colour = colour;
      // The last colour call tells the two triangle renderers apart: glColor4f means a single
      // object. A renderer that switched calls would change the draw names in the tests.
      if (current.kind == "scene" && colourCall == "glColor4f")
        current.kind = "single";
    } else if (call.name == "glEnd") {
      inside = false;
      // Only neighbours are merged, and the merged entry keeps the colour, time and switches of
      // its first batch. Quads are exempt, so two with the same truncated x still count as two.
      if (!draws.empty() && draws.back().kind == current.kind &&
          draws.back().marker == current.marker && current.kind != "quad")
        continue;
      draws.push_back(current);
    }
  }
  return draws;
}

std::vector<std::string> DrawNames(const std::vector<Draw> &draws) {
  std::vector<std::string> names;
  for (const Draw &d : draws)
    names.push_back(d.kind + " " + std::to_string(d.marker));
  return names;
}

// Borrows the global generator and puts its state back afterwards. Tests take RandomState() before
// a frame, run it, then replay from that state to learn the values the frame drew.
std::vector<int32_t> ReplayRandom(uint32_t state, const std::vector<int32_t> &ns) {
  const uint32_t saved = RandomState();
  SetRandomState(state);
  std::vector<int32_t> values;
  for (int32_t n : ns)
    values.push_back(Random(n));
  SetRandomState(saved);
  return values;
}

void MakeValidDemoAssets() {
  DemoAssetSet &a = DemoAssets;
  a = DemoAssetSet{};
  LoadingScene = MakeScene(900, 1, 1);
  a.TunnelScene = MakeScene(500, 3, 2);
  a.MirrorScene = MakeScene(600, 3, 2);
  a.IntroScene = MakeScene(100, 6, 1);
  a.LineScene = MakeScene(200, 2, 1);
  // The keys have the scene's object and vertex counts, so each scene colour has a counterpart in
  // each key.
  a.CycleScene = MakeScene(300, 11, 2);
  for (Scene &key : a.CycleKeys)
    key = MakeScene(300, 11, 2);
  a.MorphScene = MakeScene(400, 3, 1);
  for (Scene &key : a.MorphKeys)
    key = MakeScene(400, 3, 1);
  a.EndScene = MakeScene(700, 2, 11);
  // Thirty objects give markers 800 to 829; the ghost tests expect the last eight, from 822, as
  // the ghosts.
  a.TitleScene = MakeScene(800, 30, 14);
  // These two objects get a constant position whose z is their own index, 4 or 21.
  for (int k : {4, 21}) {
    a.TitleScene.objects[k].hasPosition = true;
    a.TitleScene.objects[k].positionTrack = ConstantTrack(kFixtureTrackLength, 0, 0, float(k));
  }
  SetUpTitleScene();
  a.LogoImage.assign(kLogoBytes, 0);
  a.FlarePositions.assign(kFlareRecords, Vec3{});
  a.FlareCount = kFlareRecords;
}
