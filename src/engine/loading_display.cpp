#include "engine/engine.h"

#include <GL/gl.h>

bool LoadingActive = false;
float LoadProgress = 0;
float LoadStep = 100.0f / 371.0f; // 371 ticks take the progress to 100 percent
Scene LoadingScene;
void (*FramePresenter)() = nullptr;

// A loading scene with fewer than 199 track points simply holds its last position near the end
// (the renderers clamp times beyond the tracks).
void LoadingTick() {
  if (!LoadingActive)
    return;
  LoadProgress = LoadProgress + LoadStep;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  // Pushes every vertex colour to white, so the loading scene's textures show at full brightness.
  SetColorOffset(1, 1, 1);
  DrawScene(LoadingScene, LoadProgress / 100 * 65);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  if (FramePresenter)
    FramePresenter();
}
