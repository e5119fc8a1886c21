// The archive through libzip. Written to a real file, libzip goes back and fills in each
// local header's sizes and CRC, so no data descriptors follow the members: the program's
// archive reader walks the local headers and needs the sizes there.
#include "content/dataset.h"

#include <zip.h>

#include <cstdio>

namespace {

// 1 January 2000, 00:00:00 in DOS form: a fixed stamp keeps the bytes the same on every run
// and in every time zone.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;

std::string ZipError(zip_t *zip) {
  return zip_error_strerror(zip_get_error(zip));
}

} // namespace

bool WriteArchive(const std::string &path, const std::vector<Member> &members, std::string *error) {
  std::remove(path.c_str());
  int code = 0;
  zip_t *zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!zip) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    if (error)
      *error = path + ": cannot create the archive: " + zip_error_strerror(&e);
    zip_error_fini(&e);
    return false;
  }
  for (const Member &m : members) {
    // The buffers outlive zip_close, which is when libzip reads them.
    zip_source_t *src = zip_source_buffer(zip, m.bytes.data(), m.bytes.size(), 0);
    zip_int64_t index = src ? zip_file_add(zip, m.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (src)
        zip_source_free(src);
      if (error)
        *error = path + ": cannot add " + m.name + ": " + ZipError(zip);
      zip_discard(zip);
      return false;
    }
    zip_uint64_t i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(zip, i, m.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 m.deflate ? 6 : 0) != 0 ||
        zip_file_set_dostime(zip, i, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0) {
      if (error)
        *error = path + ": cannot set up " + m.name + ": " + ZipError(zip);
      zip_discard(zip);
      return false;
    }
  }
  if (zip_close(zip) != 0) {
    if (error)
      *error = path + ": cannot write the archive: " + ZipError(zip);
    zip_discard(zip);
    return false;
  }
  return true;
}
