#include "content/music/music.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>

namespace {

// Owns the encoder so every return path closes it.
struct LameHandle {
  lame_global_flags *flags = lame_init();
  ~LameHandle() {
    if (flags)
      lame_close(flags);
  }
};

bool Fail(std::string *error, const std::string &message) {
  if (error)
    *error = message;
  return false;
}

} // namespace

bool EncodeSoundtrackMp3(const std::vector<int16_t> &pcm, std::vector<uint8_t> &mp3,
                         std::string *error) {
  mp3.clear();
  if (pcm.size() % 2 != 0)
    return Fail(error, "mp3: stereo samples come in pairs");
  LameHandle lame;
  if (!lame.flags)
    return Fail(error, "mp3: lame_init failed");
  lame_set_in_samplerate(lame.flags, kSoundtrackRate);
  lame_set_out_samplerate(lame.flags, kSoundtrackRate);
  lame_set_num_channels(lame.flags, kSoundtrackChannels);
  lame_set_mode(lame.flags, JOINT_STEREO);
  lame_set_VBR(lame.flags, vbr_off);
  lame_set_brate(lame.flags, 192);
  lame_set_quality(lame.flags, 3);
  // The info tag carries the encoder delay and padding, which is what lets a decoder give
  // back exactly the samples that went in; the show's clock depends on it.
  lame_set_bWriteVbrTag(lame.flags, 1);
  lame_set_write_id3tag_automatic(lame.flags, 0);
  if (lame_init_params(lame.flags) < 0)
    return Fail(error, "mp3: lame_init_params failed");

  const size_t frames = pcm.size() / 2;
  const size_t chunk = 8192;
  // Worst case the encoder asks for: 1.25 * samples + 7200.
  std::vector<unsigned char> buffer(chunk * 5 / 4 + 7200);
  mp3.reserve(frames / 4);
  for (size_t done = 0; done < frames; done += chunk) {
    const size_t n = std::min(chunk, frames - done);
    const int written = lame_encode_buffer_interleaved(
        lame.flags, const_cast<short *>(pcm.data() + 2 * done), static_cast<int>(n), buffer.data(),
        static_cast<int>(buffer.size()));
    if (written < 0)
      return Fail(error, "mp3: encoding failed (" + std::to_string(written) + ")");
    mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + written);
  }
  const int tail = lame_encode_flush(lame.flags, buffer.data(), static_cast<int>(buffer.size()));
  if (tail < 0)
    return Fail(error, "mp3: flushing the encoder failed");
  mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + tail);

  // The encoder left an empty first frame for the tag; now that it knows the totals, the
  // real tag goes over it.
  unsigned char tag[2880];
  const size_t tagSize = lame_get_lametag_frame(lame.flags, tag, sizeof(tag));
  if (tagSize == 0 || tagSize > sizeof(tag))
    return Fail(error, "mp3: no LAME info tag");
  if (tagSize > mp3.size())
    return Fail(error, "mp3: info tag longer than the stream");
  std::memcpy(mp3.data(), tag, tagSize);
  return true;
}

bool MakeSoundtrackMp3(std::vector<uint8_t> &mp3, std::string *error) {
  const std::vector<int16_t> pcm = SynthesizeSoundtrack();
  return EncodeSoundtrackMp3(pcm, mp3, error);
}
