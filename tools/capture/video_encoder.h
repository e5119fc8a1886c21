// The video encoder behind --video: ffmpeg started without a shell, fed raw RGB frames on its
// standard input. Every argument reaches ffmpeg as it is, whatever characters a path holds.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

struct VideoEncoder {
  pid_t pid = -1;
  std::FILE *frames = nullptr; // ffmpeg's standard input
};

// Starts `program` (looked up in PATH) with `args` (argv[1] on), its standard input a pipe
// into encoder.frames. False, with a message on stderr, when it cannot be started (not
// installed: the message says how to install it).
bool StartVideoEncoder(const std::string &program, const std::vector<std::string> &args,
                       VideoEncoder &encoder);

// Closes the pipe and waits for the encoder: true when it exited with status 0; otherwise
// *why says how it ended ("ffmpeg exited with status 1", "ffmpeg was ended by signal 9").
bool FinishVideoEncoder(VideoEncoder &encoder, const std::string &program, std::string *why);
