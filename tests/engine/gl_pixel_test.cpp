// Draws through the real engine into a real Mesa context (a hidden SDL window, run under Xvfb)
// and reads pixels back. Set VX_SAVE_PICTURES=1 to keep each frame as a .ppm in the working
// directory.
#include "engine/engine_fixtures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 400; // 2:1 on purpose: the projection stays 4:3

SDL_Window *window = nullptr;
SDL_GLContext context = nullptr;

class GlPixelTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("engine pixels", 0, 0, kWidth, kHeight,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
  }
  static void TearDownTestSuite() {
    if (context)
      SDL_GL_DeleteContext(context);
    if (window)
      SDL_DestroyWindow(window);
    SDL_Quit();
  }
  void SetUp() override {
    ASSERT_NE(context, nullptr);
    ResetEngineForTest();
    glViewport(0, 0, kWidth, kHeight);
    InitRenderState();
    glDisable(GL_CULL_FACE);
  }

  // RGB of the whole frame, bottom row first.
  std::vector<uint8_t> ReadFrame(const char *name) {
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    if (std::getenv("VX_SAVE_PICTURES")) {
      std::FILE *f = std::fopen((std::string("engine_pixels_") + name + ".ppm").c_str(), "wb");
      if (f) {
        std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
        for (int y = kHeight - 1; y >= 0; --y)
          std::fwrite(&rgb[size_t(y) * kWidth * 3], 1, size_t(kWidth) * 3, f);
        std::fclose(f);
      }
    }
    return rgb;
  }

  // Pixel at normalized device coordinates (x, y).
  static std::array<int, 3> At(const std::vector<uint8_t> &rgb, double x, double y) {
    int px = int((x + 1) / 2 * kWidth), py = int((y + 1) / 2 * kHeight);
    const uint8_t *p = &rgb[(size_t(py) * kWidth + size_t(px)) * 3];
    return {p[0], p[1], p[2]};
  }
};

// A square of side 100 facing the camera at distance 100, fov 90: it fills half the height.
SceneObject Square(int32_t material, float shade) {
  SceneObject o;
  o.vertexCount = 4;
  o.vertices = MakeSharedArray<Vec3>(4);
  *o.vertices = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
  o.texCoords = MakeSharedArray<TexCoord>(4);
  // v = 1 at the bottom edge: sent as t = 0, the texture's first row.
  *o.texCoords = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  o.colors = MakeSharedArray<Vec3>(4);
  for (Vec3 &c : *o.colors)
    c = {shade, shade, shade};
  o.faceCount = 2;
  o.faces = MakeSharedArray<Face>(2);
  *o.faces = {{0, 1, 2}, {0, 2, 3}};
  o.material = material;
  return o;
}

Scene SquareScene() {
  Scene s;
  s.trackLength = 4;
  s.materials = {NamedMaterial("plain"), NamedMaterial("glow", 1)};
  s.cameras = {FixedCamera(4)};
  s.cameras[0].fov = 90;
  return s;
}

TextureId SolidRows(std::array<uint8_t, 3> firstRows, std::array<uint8_t, 3> lastRows) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c)
        pixels.push_back(y < 2 ? firstRows[size_t(c)] : lastRows[size_t(c)]);
  TextureId id = 0;
  UploadTexture(pixels.data(), 4, 4, id);
  return id;
}

void ExpectColor(const std::array<int, 3> &got, int r, int g, int b, const char *where) {
  EXPECT_NEAR(got[0], r, 4) << where;
  EXPECT_NEAR(got[1], g, 4) << where;
  EXPECT_NEAR(got[2], b, 4) << where;
}

TEST_F(GlPixelTest, TexturedSquareShowsItsTextureRowsInOrder) {
  Scene scene = SquareScene();
  scene.materials[0].textureId = SolidRows({200, 100, 50}, {20, 40, 220});
  scene.objects = {Square(0, 1)};
  SyncSceneCounts(scene);
  DrawScene(scene, 0);
  std::vector<uint8_t> rgb = ReadFrame("textured");
  // First rows of the texture at the bottom of the square (t = 0), last rows at the top.
  // t = 0.25 and 0.75 are the centres of the two bands (the edges blend with the repeat).
  ExpectColor(At(rgb, 0, -0.25), 200, 100, 50, "bottom");
  ExpectColor(At(rgb, 0, 0.25), 20, 40, 220, "top");
  ExpectColor(At(rgb, 0, 0.9), 0, 0, 0, "outside");
}

TEST_F(GlPixelTest, VertexColoursTintAndOffsetBrightens) {
  Scene scene = SquareScene();
  scene.materials[0].textureId = SolidRows({200, 200, 200}, {200, 200, 200});
  scene.objects = {Square(0, 0.5f)};
  SyncSceneCounts(scene);
  DrawScene(scene, 0);
  ExpectColor(At(ReadFrame("tinted"), 0, 0), 100, 100, 100, "half shade");
  SetColorOffset(1, 0, 0); // red pushed past 1, clamped by GL
  DrawScene(scene, 0);
  ExpectColor(At(ReadFrame("offset"), 0, 0), 200, 100, 100, "offset");
}

// The render state the show starts with, on a context whose buffers hold anything (here white,
// every depth at the near end): the first frame starts black, and of two surfaces the nearer
// one is seen whichever is drawn last, the first of two at the same depth stays, and a frame
// cleared later keeps every depth behind what it draws.
TEST_F(GlPixelTest, TheStartingRenderStateClearsAndKeepsNearerSurfacesInFront) {
  glClearColor(1, 1, 1, 1);
  glClearDepth(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // A fresh context's own settings.
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_DONT_CARE);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_DONT_CARE);

  InitRenderState();
  const std::vector<uint8_t> start = ReadFrame("start");
  EXPECT_EQ(std::count(start.begin(), start.end(), 0), static_cast<long>(start.size()))
      << "the first frame is not all black";

  Scene scene = SquareScene();
  scene.materials[0].textureId = SolidRows({255, 255, 255}, {255, 255, 255});
  scene.objects = {Square(0, 1)};
  SyncSceneCounts(scene);
  Scene farther = scene;
  farther.objects = {Square(0, 0.5f)};
  for (Vec3 &v : *farther.objects[0].vertices)
    v.y = 50;
  Scene same = scene;
  same.objects = {Square(0, 0.25f)};

  ClearBeforeDraw = false; // the frame as the start-up left it
  DrawScene(scene, 0);
  ExpectColor(At(ReadFrame("near"), 0, 0), 255, 255, 255, "near square on the cleared depths");
  DrawScene(farther, 0);
  DrawScene(same, 0);
  ExpectColor(At(ReadFrame("near_kept"), 0, 0), 255, 255, 255, "near square drawn first");
  ClearBeforeDraw = true;
  DrawScene(farther, 0);
  ExpectColor(At(ReadFrame("later_frame"), 0, 0), 128, 128, 128, "a later cleared frame");

  // Mesa draws the same either way; other drivers take the cheaper paths without these.
  GLint perspective = 0, smooth = 0;
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &perspective);
  glGetIntegerv(GL_POLYGON_SMOOTH_HINT, &smooth);
  EXPECT_EQ(perspective, GL_NICEST);
  EXPECT_EQ(smooth, GL_NICEST);
}

TEST_F(GlPixelTest, AdditiveObjectsAddUp) {
  Scene scene = SquareScene();
  scene.materials[1].textureId = SolidRows({255, 255, 255}, {255, 255, 255});
  scene.objects = {Square(1, 0.25f), Square(1, 0.25f)};
  SyncSceneCounts(scene);
  DrawScene(scene, 0);
  ExpectColor(At(ReadFrame("additive"), 0, 0), 128, 128, 128, "two quarters");
}

TEST_F(GlPixelTest, ProjectionIsFourThirdsInAnyWindow) {
  Scene scene = SquareScene();
  scene.materials[0].textureId = SolidRows({255, 255, 255}, {255, 255, 255});
  scene.objects = {Square(0, 1)};
  SyncSceneCounts(scene);
  DrawScene(scene, 0);
  std::vector<uint8_t> rgb = ReadFrame("aspect");
  int wide = 0, high = 0;
  for (int x = 0; x < kWidth; ++x)
    wide += rgb[(size_t(kHeight / 2) * kWidth + size_t(x)) * 3] > 128;
  for (int y = 0; y < kHeight; ++y)
    high += rgb[(size_t(y) * kWidth + kWidth / 2) * 3] > 128;
  // Half the height at fov 90; the width is that divided by 4/3, in NDC, whatever the window.
  EXPECT_NEAR(high, kHeight / 2, 2);
  EXPECT_NEAR(wide, 0.375 * kWidth, 2);
}

// A part that ends with depth writes off (glows, flares) must not leave its depths to the next
// part's cleared frame: a square drawn in front earlier would hide the farther one.
TEST_F(GlPixelTest, ClearBeforeDrawClearsDepthAfterDepthWritesWereTurnedOff) {
  Scene scene = SquareScene();
  scene.materials[0].textureId = SolidRows({255, 255, 255}, {255, 255, 255});
  scene.objects = {Square(0, 1)};
  SyncSceneCounts(scene);
  DrawScene(scene, 0);
  glDepthMask(GL_FALSE);

  Scene farther = scene;
  farther.objects = {Square(0, 0.5f)};
  for (Vec3 &v : *farther.objects[0].vertices)
    v.y = 50; // behind where the first square was
  DrawScene(farther, 0);
  ExpectColor(At(ReadFrame("depth_after_mask_off"), 0, 0), 128, 128, 128, "farther square");
}

TEST_F(GlPixelTest, WireframeIsUntexturedAndAdded) {
  Scene scene = SquareScene();
  scene.objects = {Square(0, 1)};
  SyncSceneCounts(scene);
  glDisable(GL_DEPTH_TEST); // as the intro draws it: the thin line lies on the wide one
  DrawSceneWire(scene, 0);
  std::vector<uint8_t> rgb = ReadFrame("wire");
  ExpectColor(At(rgb, 0.2, -0.25), 0, 0, 0, "inside the square");
  // The left edge at x = -0.375: grey plus blue, added.
  int brightest = 0;
  const int row = kHeight / 2 + 20;
  for (int x = int(0.3 * kWidth / 2); x < int(0.35 * kWidth); ++x)
    brightest = std::max(brightest, int(rgb[(size_t(row) * kWidth + size_t(x)) * 3 + 2]));
  EXPECT_NEAR(brightest, 128, 8); // 0.1 + 0.4 of blue
}

} // namespace
