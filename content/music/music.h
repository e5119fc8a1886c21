// The demo's soundtrack, synthesized in code and encoded to MP3.
//
// The piece follows the show: its sections change at the same playback positions (bytes of
// 16-bit stereo PCM at 44100 Hz) as the picture, and it rings out just after the position at
// which the demo ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kSoundtrackRate = 44100;
constexpr int kSoundtrackChannels = 2;
// 131 seconds: the show ends at 22600000 bytes (128.1 s), the last chord rings out after it.
constexpr uint32_t kSoundtrackFrames = 131u * kSoundtrackRate;
constexpr uint32_t kSoundtrackBytes = kSoundtrackFrames * 4u;

// The whole piece as interleaved stereo 16-bit PCM (left, right, left, ...), kSoundtrackFrames
// frames long; the same samples on every run.
std::vector<int16_t> SynthesizeSoundtrack();

// Encodes interleaved stereo 16-bit PCM at 44100 Hz as a joint-stereo MP3 whose first frame
// carries the LAME info tag, so decoders trim the encoder's delay and padding and give back
// exactly the frames that went in. false + *error on failure.
bool EncodeSoundtrackMp3(const std::vector<int16_t> &pcm, std::vector<uint8_t> &mp3,
                         std::string *error);

// The whole soundtrack as MP3 bytes, the same bytes on every run. false + *error on failure.
bool MakeSoundtrackMp3(std::vector<uint8_t> &mp3, std::string *error);
