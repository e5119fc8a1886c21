/*
 * Writes lines of single-byte text to stdout, or appends them to a capture string while one is
 * set. ConsoleLine turns two special bytes into UTF-8 for terminals that expect it, and Emit picks
 * the destination.
 */
#include "engine/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

std::string *capture = nullptr;
int utf8Terminal = -1; // -1: not yet decided

bool WritesUtf8() {
#ifdef _WIN32
  return false; // the Windows console shows the code page 437 bytes themselves
#endif
  // Decided once and kept; a file or pipe gets the bytes unchanged.
  if (utf8Terminal < 0) {
    utf8Terminal = 0;
    if (isatty(STDOUT_FILENO)) {
      const char *vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
      // The first variable that is set and not empty decides, so LC_ALL=C wins over a UTF-8 LANG.
      for (const char *var : vars) {
        const char *value = std::getenv(var);
        if (value && *value) {
          utf8Terminal = (std::strstr(value, "UTF-8") || std::strstr(value, "utf8") ||
                          std::strstr(value, "UTF8") || std::strstr(value, "utf-8"))
                             ? 1
                             : 0;
          break;
        }
      }
    }
  }
  return utf8Terminal == 1;
}

void Emit(std::string_view bytes) {
  if (capture) {
    capture->append(bytes.data(), bytes.size());
    return;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

} // namespace

void ConsoleLine(std::string_view text) {
  if (!capture && WritesUtf8()) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
      if (c == '\xFE')
        out += "\xE2\x96\xA0"; // U+25A0 black square
      else if (c == '\xE1')
        out += "\xC3\x9F"; // U+00DF sharp s
      else
        out += c;
    }
    Emit(out);
  } else {
    Emit(text);
  }
  Emit("\r\n");
  if (!capture)
    std::fflush(stdout);
}

void ConsoleEmptyLine() {
  ConsoleLine({});
}

// The sink is not owned and must outlive the capture; null returns output to stdout.
void SetConsoleCapture(std::string *sink) {
  capture = sink;
}
