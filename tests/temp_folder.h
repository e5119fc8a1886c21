// A fresh, empty folder for a test's files under the system's temporary folder, named
// `prefix` and a random suffix (what mkdtemp does, with nothing but the standard library, so
// that the Windows build has it too).
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace vxtest {

inline std::filesystem::path MakeTempFolder(const std::string &prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / (prefix + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error))
      return candidate;
  }
  throw std::runtime_error("cannot make a folder under " + base.string());
}

} // namespace vxtest
