// Message boxes of the platform layer. The text goes to stderr as well, so a run without a
// display (or with nobody watching) still says why it stopped.
#pragma once

enum class MessageBoxIcon { None, Error };

void ShowMessageBox(const char *text, const char *caption, MessageBoxIcon icon);
