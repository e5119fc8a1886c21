// The program's console: every line is its bytes (code page 437) followed by CR LF.
// The texts use two bytes above 0x7F: 0xFE (a small square) and 0xE1 (sharp s). When standard
// output is a terminal with a UTF-8 locale they are written as UTF-8 so they show; redirected
// output, and the Windows console (which shows code page 437), keep the exact bytes.
#pragma once

#include <string>
#include <string_view>

// The square that marks the engine's debug lines: "[\xFE]".
inline constexpr char kDebugMark[] = "[\xFE]";

// Writes one line and its CR LF.
void ConsoleLine(std::string_view text);

// Writes an empty line (CR LF alone).
void ConsoleEmptyLine();

// Tests: collect the exact bytes in *sink instead of writing them; nullptr restores stdout.
void SetConsoleCapture(std::string *sink);
