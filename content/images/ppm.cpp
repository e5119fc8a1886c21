/*
 * Writes an RGB picture as a binary PPM. The buffer size is checked before anything is begun, then
 * header and pixels go into one PendingFile, which is finished on success and abandoned if a write
 * fails.
 */
#include <cstdio>
#include <string>

#include "content/images/images.h"
#include "tools/common/whole_file.h"

bool WritePpm(const std::string &path, const std::vector<uint8_t> &rgb, int width, int height,
              std::string *error) {
  // The sides are widened to size_t before multiplying; 256 x 256 must come with 196608 bytes.
  if (width <= 0 || height <= 0 ||
      rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    if (error)
      *error = path + ": " + std::to_string(rgb.size()) + " bytes are no " + std::to_string(width) +
               "x" + std::to_string(height) + " picture";
    return false;
  }
  const std::string header =
      "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  PendingFile file;
  if (!BeginWholeFile(path, file, error))
    return false;
  if (!WriteToWholeFile(file, reinterpret_cast<const uint8_t *>(header.data()), header.size(),
                        error) ||
      !WriteToWholeFile(file, rgb.data(), rgb.size(), error)) {
    AbandonWholeFile(file);
    return false;
  }
  return FinishWholeFile(file, error);
}
