/*
 * Makes the MP3 in memory, hands it to WriteWholeFile, and judges the written copy by decoding it
 * in full. DecodedLength does that decoding and counts PCM bytes; WriteSoundtrack calls it from a
 * callback and keeps the count for its closing message. Without VX_HAVE_MUSIC, WriteSoundtrack
 * only prints a notice and still returns true.
 */
#include "content/soundtrack.h"
#include "tools/common/whole_file.h"

#include <mpg123.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef VX_HAVE_MUSIC
#include "content/music/music.h"
#endif

int64_t DecodedLength(const std::string &path, std::string *error) {
  mpg123_handle *h = mpg123_new(nullptr, nullptr);
  if (!h) {
    if (error)
      *error = "cannot start the MP3 decoder";
    return -1;
  }
  // The player decodes with gapless trimming (from the LAME header) to 16-bit stereo.
  mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
  // Clears every accepted output format, so the one set next is the only one left and the byte
  // count is comparable with kShowEndBytes.
  mpg123_format_none(h);
  mpg123_format(h, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  int64_t total = -1;
  if (mpg123_open(h, path.c_str()) == MPG123_OK) {
    std::vector<unsigned char> buf(1 << 16);
    total = 0;
    for (;;) {
      size_t done = 0;
      int r = mpg123_read(h, buf.data(), buf.size(), &done);
      // Counted before the status is looked at, since a read can deliver bytes together with
      // MPG123_DONE.
      total += static_cast<int64_t>(done);
      if (r == MPG123_DONE)
        break;
      // MPG123_NEW_FORMAT only announces the stream's format, so reading goes on.
      if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
        if (error)
          *error = path + ": does not decode: " + mpg123_strerror(h);
        total = -1;
        break;
      }
    }
    mpg123_close(h);
  } else if (error) {
    *error = path + ": cannot open: " + mpg123_strerror(h);
  }
  mpg123_delete(h);
  return total;
}

bool WriteSoundtrack(const std::string &path, std::string *error) {
#ifdef VX_HAVE_MUSIC
  std::vector<uint8_t> mp3;
  std::string why;
  if (!MakeSoundtrackMp3(mp3, &why)) {
    if (error)
      *error = "cannot make the soundtrack: " + why;
    return false;
  }
  // The file takes its name only once it is complete and decodes to a long enough show.
  int64_t length = -1;
  const auto check = [&](const std::string &written, std::string *reason) {
    std::string fault;
    length = DecodedLength(written, &fault);
    // At 4 bytes a frame, 22600000 bytes are 5650000 frames, about 128.1 seconds; exactly that
    // length still fails. A length of -1 skips this and keeps the decoder's message.
    if (length >= 0 && static_cast<uint64_t>(length) <= kShowEndBytes)
      fault = written + ": decodes to " + std::to_string(length) +
              " bytes, the show needs more than " + std::to_string(kShowEndBytes);
    if (fault.empty())
      return true;
    // Told by the name the file was to have.
    if (fault.compare(0, written.size(), written) == 0)
      fault.replace(0, written.size(), path);
    if (reason)
      *reason = fault;
    return false;
  };
  if (!WriteWholeFile(path, mp3.data(), mp3.size(), error, check))
    return false;
  std::printf("%s: %zu bytes, decodes to %lld bytes\n", path.c_str(), mp3.size(),
              static_cast<long long>(length));
  return true;
#else
  (void)error;
  std::printf("%s: not written (built without the soundtrack generator)\n", path.c_str());
  return true;
#endif
}
