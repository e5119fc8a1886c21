// The soundtrack's instruments: each note is rendered on its own into the mix buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class Voice {
  Kick,
  Clap,
  Snare,
  Hat, // param: decay in seconds (short = closed, long = open or ride)
  Crash,
  ReverseCrash, // swells up to the end of the note
  Bass,         // param: filter cutoff in Hz
  Pad,          // param: filter cutoff in Hz (see sweep); attack, release in seconds
  Pluck,        // param: brightness 0..1
  Lead,
  Bell,
  Choir, // attack, release in seconds
  Sub,   // attack, release in seconds
  Riser,
  Impact,
  Glitch,
  Whoosh, // a breath of air that travels from pan to panTo
};

// Times are in frames from the start of the piece.
struct Note {
  Voice voice = Voice::Kick;
  double start = 0.0;
  double length = 0.0;
  double pitch = 60.0; // MIDI note number
  double velocity = 1.0;
  double pan = 0.0; // -1 left .. 1 right
  double param = 0.0;
  double attack = 0.01;
  double release = 0.1;
  double sweepOctaves = 0.0; // pads: how far the cutoff moves over the held part
  double panTo = 0.0;        // whoosh: where it ends up
  uint32_t seed = 1;
};

// The mix: the dry stereo sum, mono sends to the reverb and the echo, and the gain curve with
// which the kick pushes the sustained instruments down (the pumping of the groove).
struct Mix {
  std::vector<float> left, right, reverb, echo, duck;
  explicit Mix(size_t frames)
      : left(frames), right(frames), reverb(frames), echo(frames), duck(frames, 1.0f) {}
  size_t Frames() const { return left.size(); }
};

void RenderNote(const Note &note, Mix &mix);

// Ping-pong echo of the echo send, then the reverb of the reverb send, added to the dry sum.
void ApplyEcho(Mix &mix, double delayFrames, double feedback, double level);
void ApplyReverb(Mix &mix, double level);
