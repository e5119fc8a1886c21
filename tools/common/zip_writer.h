// ZIP archives as the program reads them, written through libzip: the default data set's
// generator and vorlanix-zfs pack share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Member {
  std::string name;
  std::vector<uint8_t> bytes;
  bool deflate = true;
};

// The ZIP archive of the members, in their order, with fixed timestamps (the same bytes on
// every run), in memory; false with *error when libzip refuses.
bool BuildArchive(const std::vector<Member> &members, std::vector<uint8_t> &bytes,
                  std::string *error);
// Writes that archive whole or not at all.
bool WriteArchive(const std::string &path, const std::vector<Member> &members, std::string *error);
