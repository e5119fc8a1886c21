// The archive through libzip. It goes back and fills in each local header's sizes and CRC, so
// no data descriptors follow the members: the program's archive reader walks the local headers
// and needs the sizes there.
#include "tools/common/zip_writer.h"
#include "tools/common/whole_file.h"

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// 1 January 2000, 00:00:00 in DOS form: a fixed stamp keeps the bytes the same on every run
// and in every time zone.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;

std::string ZipError(zip_t *zip) {
  return zip_error_strerror(zip_get_error(zip));
}

} // namespace

// The archive is made in memory and written as one file: a failed write leaves no half archive.
// The memory source is seekable, so libzip still fills in each local header afterwards.
bool BuildArchive(const std::vector<Member> &members, std::vector<uint8_t> &bytes,
                  std::string *error) {
  zip_error_t code;
  zip_error_init(&code);
  zip_source_t *memory = zip_source_buffer_create(nullptr, 0, 0, &code);
  zip_t *zip = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &code) : nullptr;
  if (!zip) {
    if (error)
      *error = std::string("cannot create the archive: ") + zip_error_strerror(&code);
    zip_error_fini(&code);
    if (memory)
      zip_source_free(memory);
    return false;
  }
  zip_error_fini(&code);
  zip_source_keep(memory); // the bytes are read from it after zip_close
  for (const Member &m : members) {
    // The buffers outlive zip_close, which is when libzip reads them.
    zip_source_t *src = zip_source_buffer(zip, m.bytes.data(), m.bytes.size(), 0);
    zip_int64_t index = src ? zip_file_add(zip, m.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (src)
        zip_source_free(src);
      if (error)
        *error = "cannot add " + m.name + ": " + ZipError(zip);
      zip_discard(zip);
      zip_source_free(memory);
      return false;
    }
    zip_uint64_t i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(zip, i, m.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 m.deflate ? 6 : 0) != 0 ||
        zip_file_set_dostime(zip, i, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0) {
      if (error)
        *error = "cannot set up " + m.name + ": " + ZipError(zip);
      zip_discard(zip);
      zip_source_free(memory);
      return false;
    }
  }
  if (zip_close(zip) != 0) {
    if (error)
      *error = "cannot make the archive: " + ZipError(zip);
    zip_discard(zip);
    zip_source_free(memory);
    return false;
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  bool read = zip_source_stat(memory, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
              zip_source_open(memory) == 0;
  if (read) {
    bytes.resize(static_cast<size_t>(stat.size));
    read = zip_source_read(memory, bytes.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
    zip_source_close(memory);
  }
  if (!read && error)
    *error = std::string("cannot read the archive back: ") +
             zip_error_strerror(zip_source_error(memory));
  zip_source_free(memory);
  return read;
}

bool WriteArchive(const std::string &path, const std::vector<Member> &members, std::string *error) {
  std::vector<uint8_t> bytes;
  if (!BuildArchive(members, bytes, error)) {
    if (error)
      *error = path + ": " + *error;
    return false;
  }
  return WriteWholeFile(path, bytes.data(), bytes.size(), error);
}
