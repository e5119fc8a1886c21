// Memory whose size comes from a file. A count or size read from a file can ask for more than
// the machine has; the loaders take every such block here, so that running out is an ordinary
// load failure of that file (with its message) instead of the end of the program.
#pragma once

#include "engine/scene.h"

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

// `out` becomes `count` value-initialised elements; false, with `out` empty, when there is
// no memory for them.
template <typename T> bool AllocateForData(std::vector<T> &out, uint64_t count) noexcept {
  out.clear();
  if (count > out.max_size())
    return false;
  try {
    out.resize(static_cast<size_t>(count));
    return true;
  } catch (const std::bad_alloc &) {
  } catch (const std::length_error &) {
  }
  std::vector<T>().swap(out);
  return false;
}

// The same for an array that objects and scenes may come to share.
template <typename T> bool AllocateForData(SharedArray<T> &out, uint64_t count) noexcept {
  out.reset();
  try {
    out = std::make_shared<std::vector<T>>();
  } catch (const std::bad_alloc &) {
    return false;
  }
  if (AllocateForData(*out, count))
    return true;
  out.reset();
  return false;
}
