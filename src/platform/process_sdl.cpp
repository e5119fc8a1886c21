#include "platform/message_box.h"
#include "platform/platform.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

void ShowMessageBox(const char* text, const char* caption, MessageBoxIcon icon) {
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  const Uint32 flags = icon == MessageBoxIcon::Error ? SDL_MESSAGEBOX_ERROR : 0;
  // Without a display the box cannot be shown; the line on stderr has said it all then.
  SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
}

void EndProcess(int code) {
  std::fflush(stdout);
  std::exit(code);
}
