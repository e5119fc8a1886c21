// Files the tools write are written whole or not at all: the bytes go to a new file in the same
// folder, every write and the close are checked, and only then does the new file take the name.
// A failure leaves nothing of the attempt behind (an earlier file of that name stays as it was)
// and says why, naming the file. An ending signal (SIGINT, SIGTERM, SIGHUP) during the write
// removes the new file before the tool ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A file being written: `temp` holds the bytes until FinishWholeFile renames it to `path`.
struct PendingFile {
  std::string path;
  std::string temp;
  int fd = -1;
};

// Makes the new file beside `path`; its name ends in `suffix` (programs that pick a format by
// the name's ending want it). False with *error when it cannot be made.
bool BeginWholeFile(const std::string &path, PendingFile &file, std::string *error,
                    const std::string &suffix = "");
// Writes all of `data` to the new file; false with *error on the first failure.
bool WriteToWholeFile(PendingFile &file, const uint8_t *data, size_t size, std::string *error);
// Closes the new file (if still open) and gives it the name; on failure removes it.
bool FinishWholeFile(PendingFile &file, std::string *error);
// Closes and removes the new file.
void AbandonWholeFile(PendingFile &file);

// All of the above in one: `check`, when given, looks at the finished new file (by its
// temporary path) before it takes the name, and may refuse it with a reason.
bool WriteWholeFile(
    const std::string &path, const uint8_t *data, size_t size, std::string *error,
    const std::function<bool(const std::string &written, std::string *why)> &check = {});

// The folder part of a path as open() takes it ("." for a bare name).
std::string FolderOf(const std::string &path);
