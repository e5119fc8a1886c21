// The arrangement: which notes play when, section by section, and the master chain.
//
// Every section begins exactly where the picture changes, on a downbeat. Each keeps a whole
// number of beats, so the tempo moves a little between sections (116 to 122 beats a minute)
// instead of letting the cuts drift off the beat. Under the tunnel's captions (one every
// 176924 bytes) the beat is exactly half a caption long, and every caption changes on the
// offbeat between two kicks.
#include "content/music/music.h"

#include "content/music/dsp.h"
#include "content/music/voices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace {

// From `beat` on, a section's beats last `frames`.
struct TempoChange {
  double beat, frames;
};

// A section starts at `begin` (frames) and counts beats of `beat` frames, up to two tempo
// changes later.
struct Section {
  double begin;
  double beat;
  TempoChange changes[2] = {{1e9, 0.0}, {1e9, 0.0}};

  double At(double beats) const {
    double frame = begin, from = 0.0, length = beat;
    for (const TempoChange &c : changes) {
      if (beats <= c.beat)
        break;
      frame += (c.beat - from) * length;
      from = c.beat;
      length = c.frames;
    }
    return frame + (beats - from) * length;
  }
  double Span(double from, double to) const { return At(to) - At(from); }
};

// Positions where the picture changes, in frames (bytes / 4).
constexpr Section kIntro{0.0, 21500.0};                  // 0 .. 430000, 20 beats
constexpr Section kIntroLogo{430000.0, 342500.0 / 15.0}; // .. 772500, 15 beats
constexpr Section kCycle{772500.0, 22500.0};             // .. 1065000, 13 beats
constexpr Section kMorph{1065000.0, 22500.0};            // .. 1357500, 13 beats
// The tunnel: 14.5 beats up to the first caption change (6688462 bytes), 22 beats of exactly
// half a caption, 3.5 beats to the mirror: 40 in all, at 122.0, 119.6 and 117.4 a minute.
constexpr Section kTunnel{1357500.0, 314615.5 / 14.5, {{14.5, 22115.5}, {36.5, 78843.5 / 3.5}}};
constexpr Section kMirror{2237500.0, 21875.0}; // .. 3112500, 40 beats
constexpr Section kGhost{3112500.0, 22031.25}; // .. 4875000, 80 beats
constexpr Section kEnd{4875000.0, 22050.0};    // the show ends at 5650000

// The intro's two flickers of blue.
constexpr double kFlickerOne = 190000.0, kFlickerOneEnd = 210000.0;
constexpr double kFlickerTwo = 217500.0, kFlickerTwoEnd = 232500.0;
// The ghost part sinks to black from here to its end.
constexpr double kGhostFade = 4825000.0;

struct Chord {
  int bass;     // MIDI note of the bass root
  int tones[4]; // the pad voicing, around middle C
};

constexpr Chord kAm{33, {57, 60, 64, 67}};
constexpr Chord kF{29, {57, 60, 65, 67}};
constexpr Chord kC{36, {55, 60, 64, 67}};
constexpr Chord kG{31, {55, 59, 62, 67}};
constexpr Chord kEm{40, {55, 59, 64, 67}};
constexpr Chord kDm{38, {57, 62, 65, 69}};
constexpr Chord kE{40, {56, 59, 64, 68}};
constexpr Chord kA{33, {57, 61, 64, 69}};

struct Change {
  double beat;
  const Chord *chord;
};
using Progression = std::vector<Change>;

const Chord &ChordAt(const Progression &prog, double beat) {
  const Chord *c = prog.front().chord;
  for (const Change &ch : prog) {
    if (ch.beat <= beat + 1e-9)
      c = ch.chord;
  }
  return *c;
}

struct Score {
  std::vector<Note> notes;
  struct Pump {
    double frame, depth;
  };
  std::vector<Pump> pumps;
  dsp::Rng rng{0x5eed1234u};
  uint32_t seed = 1;

  Note &Add(Voice voice, double start, double length, double pitch, double velocity,
            double pan = 0.0) {
    Note n;
    n.voice = voice;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.velocity = velocity;
    n.pan = pan;
    n.seed = seed++ * 2654435761u;
    notes.push_back(n);
    return notes.back();
  }
  void Kick(double frame, double velocity, double pump) {
    Add(Voice::Kick, frame, 0.0, 0.0, velocity);
    pumps.push_back({frame, pump});
  }
};

// Drum lanes: one character per sixteenth, repeated over [from, to) beats.
// 'X' accent, 'x' normal, 'o' soft, anything else a rest.
void Drums(Score &s, const Section &sec, double from, double to, const char *lane, Voice voice,
           double velocity, double param = 0.0, double pump = 0.0, double pan = 0.0) {
  const size_t len = std::strlen(lane);
  int step = 0;
  for (double b = from; b < to - 1e-9; b += 0.25, ++step) {
    const char c = lane[step % len];
    double v = c == 'X' ? 1.0 : c == 'x' ? 0.75 : c == 'o' ? 0.45 : 0.0;
    if (v == 0.0)
      continue;
    v *= velocity * (0.94 + 0.06 * s.rng.Unit());
    if (voice == Voice::Kick) {
      s.Kick(sec.At(b), v, pump);
    } else {
      Note &n = s.Add(voice, sec.At(b), 0.0, 0.0, v, pan);
      n.param = param;
    }
  }
}

// A snare roll in sixteenths that grows from `low` to `high`.
void Roll(Score &s, const Section &sec, double from, double to, double low, double high) {
  for (double b = from; b < to - 1e-9; b += 0.25) {
    const double x = (b - from) / (to - from);
    s.Add(Voice::Snare, sec.At(b), 0.0, 0.0, low + (high - low) * x * x, 0.0);
  }
}

// Bass lane: one character per sixteenth. 'x' root, 'o' octave up, '5' fifth, '-' holds the
// previous note, anything else a rest.
void BassLine(Score &s, const Section &sec, const Progression &prog, double from, double to,
              const char *lane, double velocity, double cutoff) {
  const size_t len = std::strlen(lane);
  int step = 0;
  for (double b = from; b < to - 1e-9; b += 0.25, ++step) {
    const char c = lane[step % len];
    if (c != 'x' && c != 'o' && c != '5')
      continue;
    int steps = 1;
    while (b + steps * 0.25 < to - 1e-9 && lane[(step + steps) % len] == '-')
      ++steps;
    const int root = ChordAt(prog, b).bass;
    const int pitch = root + (c == 'o' ? 12 : c == '5' ? 7 : 0);
    Note &n = s.Add(Voice::Bass, sec.At(b), sec.Span(b, b + steps * 0.25) - 300.0, pitch, velocity);
    n.param = cutoff;
  }
}

// Sustained chords. With `octavesPerBeat` the filter opens (or closes) steadily through them.
void Pads(Score &s, const Section &sec, const Progression &prog, double end, double velocity,
          double cutoff, double attack, double release, double octavesPerBeat = 0.0) {
  for (size_t i = 0; i < prog.size(); ++i) {
    const double from = prog[i].beat;
    const double to = i + 1 < prog.size() ? prog[i + 1].beat : end;
    if (to <= from)
      continue;
    const Chord &c = *prog[i].chord;
    for (int k = 0; k < 4; ++k) {
      Note &n = s.Add(Voice::Pad, sec.At(from), sec.Span(from, to), c.tones[k],
                      velocity * (k == 3 ? 0.7 : 1.0));
      n.param = cutoff * dsp::Exp2((from - prog.front().beat) * octavesPerBeat);
      n.sweepOctaves = (to - from) * octavesPerBeat;
      n.attack = attack;
      n.release = release;
    }
  }
}

// Plucked arpeggio through the chord tones, one note every `stepBeats`.
void Arp(Score &s, const Section &sec, const Progression &prog, double from, double to,
         double stepBeats, const std::vector<int> &order, int octave, double velocity,
         double bright) {
  int step = 0;
  for (double b = from; b < to - 1e-9; b += stepBeats, ++step) {
    const Chord &c = ChordAt(prog, b);
    const int idx = order[step % order.size()];
    const int pitch = c.tones[idx % 4] + 12 * (octave + idx / 4);
    const double accent = (step % 4 == 0) ? 1.0 : 0.75;
    Note &n = s.Add(Voice::Pluck, sec.At(b), 0.0, pitch, velocity * accent,
                    (step % 2 == 0) ? -0.35 : 0.35);
    n.param = bright;
  }
}

int NoteNumber(const char *text) {
  static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
  int semi = kSemis[text[0] - 'A'];
  int i = 1;
  if (text[i] == '#') {
    ++semi;
    ++i;
  } else if (text[i] == 'b') {
    --semi;
    ++i;
  }
  return 12 * (text[i] - '0' + 1) + semi;
}

// A melody in eighths: note names ("E5", "C#6"), '-' holds, '.' rests, '|' is ignored.
void Melody(Score &s, const Section &sec, double from, double to, const char *text, Voice voice,
            double velocity, int transpose = 0, double pan = 0.0) {
  std::vector<std::string> tokens;
  std::string cur;
  for (const char *p = text;; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!cur.empty() && cur != "|")
        tokens.push_back(cur);
      cur.clear();
      if (*p == '\0')
        break;
    } else {
      cur += *p;
    }
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string &t = tokens[i];
    if (t == "-" || t == ".")
      continue;
    const double b = from + 0.5 * i;
    if (b >= to - 1e-9)
      break;
    size_t len = 1;
    while (i + len < tokens.size() && tokens[i + len] == "-")
      ++len;
    const double beats = std::min(0.5 * len, to - b);
    s.Add(voice, sec.At(b), sec.Span(b, b + beats) - 600.0, NoteNumber(t.c_str()) + transpose,
          velocity, pan);
  }
}

void Crash(Score &s, double frame, double velocity) {
  s.Add(Voice::Crash, frame, 0.0, 0.0, velocity);
}

void Riser(Score &s, double from, double to, double velocity) {
  s.Add(Voice::Riser, from, to - from, 0.0, velocity);
}

void ReverseCrash(Score &s, double endFrame, double seconds, double velocity) {
  const double len = seconds * dsp::kRate;
  s.Add(Voice::ReverseCrash, endFrame - len, len, 0.0, velocity);
}

void Sustain(Score &s, Voice voice, double from, double to, double pitch, double velocity,
             double attack, double release, double pan = 0.0) {
  Note &n = s.Add(voice, from, to - from, pitch, velocity, pan);
  n.attack = attack;
  n.release = release;
}

// The main theme: four bars over Am F C G, then its answer.
constexpr const char *kThemeA =
    "E5 - - D5 C5 - B4 C5 | A4 - - - - - C5 - | G4 - - E5 - - D5 C5 | B4 - - - D5 - - -";
constexpr const char *kThemeB =
    "E5 - - D5 C5 - B4 C5 | A4 - - C5 F5 - E5 - | E5 - - G5 - - E5 D5 | D5 - - - B4 - G4 -";
// Over F G Em Am in the mirror.
constexpr const char *kMirrorTheme =
    "A5 - C6 - A5 G5 F5 - | G5 - B5 - D6 - B5 - | B5 - - G5 E5 - G5 - | A5 - - - - - E5 -";

const std::vector<int> kArpUp{0, 1, 2, 3, 2, 1};
const std::vector<int> kArpRoll{0, 2, 1, 3, 4, 3, 2, 1};
const std::vector<int> kArpBroken{0, 2, 1, 3, 2, 4, 3, 1};

// Bells here and there, two octaves above the chord of the moment.
void BellScatter(Score &s, const Section &sec, const Progression &prog, double from, double to,
                 double every, double velocity) {
  for (double b = from; b < to - 1e-9; b += every) {
    if (s.rng.Unit() < 0.35)
      continue;
    const double at = b + (s.rng.Unit() < 0.5 ? 0.0 : 0.5);
    const int pitch = ChordAt(prog, at).tones[s.rng.Below(4)] + 24;
    s.Add(Voice::Bell, sec.At(at), 0.0, pitch, velocity, s.rng.Signed() * 0.6);
  }
}

void IntroPart(Score &s) {
  const Section &x = kIntro;
  // Am, then F, G and E: the chords rise towards the logo.
  Pads(s, x, {{0, &kAm}}, 8, 0.05, 700, 3.0, 1.5);
  Pads(s, x, {{8, &kF}, {12, &kG}, {16, &kE}}, 20, 0.06, 1100, 0.8, 1.2);
  Sustain(s, Voice::Sub, x.At(0), x.At(8), 33, 0.25, 4.0, 1.0);
  Sustain(s, Voice::Sub, x.At(16), x.At(20), 28, 0.22, 1.5, 0.3);
  const double bells[][2] = {{1, 76},    {2.5, 72}, {4, 79},  {5.5, 76},  {7, 81},
                             {11.5, 84}, {13, 79},  {14, 83}, {16.5, 80}, {17, 76}};
  for (const auto &b : bells)
    s.Add(Voice::Bell, x.At(b[0]), 0.0, b[1], 0.11, s.rng.Signed() * 0.5);
  // The two flickers: a swell into a hit and a burst of crushed noise, then a second burst.
  ReverseCrash(s, kFlickerOne, 1.2, 0.3);
  s.Add(Voice::Impact, kFlickerOne, 0.0, 0.0, 0.75);
  Crash(s, kFlickerOne, 0.25);
  s.Add(Voice::Glitch, kFlickerOne, kFlickerOneEnd - kFlickerOne, 0.0, 0.22);
  s.Kick(kFlickerTwo, 0.6, 0.0);
  s.Add(Voice::Snare, kFlickerTwo, 0.0, 0.0, 0.4);
  s.Add(Voice::Glitch, kFlickerTwo, kFlickerTwoEnd - kFlickerTwo, 0.0, 0.2);
  Riser(s, x.At(14), x.At(20), 0.25);
  ReverseCrash(s, x.At(20), 1.4, 0.22);
}

void IntroLogoPart(Score &s) {
  const Section &x = kIntroLogo;
  const Progression prog{{0, &kAm}, {4, &kF}, {8, &kC}, {12, &kG}};
  Crash(s, x.At(0), 0.35);
  s.Add(Voice::Impact, x.At(0), 0.0, 0.0, 0.45);
  Pads(s, x, prog, 15, 0.07, 1600, 0.25, 0.8);
  Drums(s, x, 0, 12, "x.......x.......", Voice::Kick, 0.75, 0, 0.25);
  Drums(s, x, 12, 15, "x...", Voice::Kick, 0.8, 0, 0.3);
  Drums(s, x, 0, 15, "..o...o...o...o.", Voice::Hat, 0.12, 0.04, 0.0, 0.2);
  BassLine(s, x, prog, 0, 15, "x-----x-x-----x-", 0.4, 300);
  Arp(s, x, prog, 4, 15, 0.5, kArpUp, 1, 0.13, 0.4);
  Roll(s, x, 13, 15, 0.08, 0.4);
  Riser(s, x.At(11), x.At(15), 0.3);
}

void CyclePart(Score &s) {
  const Section &x = kCycle;
  const Progression prog{{0, &kAm}, {4, &kF}, {8, &kG}};
  Crash(s, x.At(0), 0.4);
  Pads(s, x, prog, 13, 0.07, 2000, 0.1, 0.6);
  Drums(s, x, 0, 12, "x...", Voice::Kick, 0.9, 0, 0.4);
  Drums(s, x, 0, 12, "....x...", Voice::Clap, 0.4);
  Drums(s, x, 0, 13, "..x.", Voice::Hat, 0.16, 0.18, 0.0, 0.15);
  Drums(s, x, 0, 13, "o.o.", Voice::Hat, 0.08, 0.03, 0.0, -0.3);
  BassLine(s, x, prog, 0, 13, "..x-..x-..x-..o-", 0.45, 500);
  Arp(s, x, prog, 0, 13, 0.25, kArpRoll, 0, 0.12, 0.5);
  Roll(s, x, 12, 13, 0.3, 0.5);
}

void MorphPart(Score &s) {
  const Section &x = kMorph;
  const Progression prog{{0, &kAm}, {4, &kF}, {8, &kE}};
  Crash(s, x.At(0), 0.4);
  // The shape flows: the chords open up from dark to bright.
  Pads(s, x, prog, 13, 0.075, 600, 0.05, 0.5, 0.17);
  Drums(s, x, 0, 12, "x...", Voice::Kick, 0.9, 0, 0.45);
  Drums(s, x, 0, 12, "....x...", Voice::Clap, 0.42);
  Drums(s, x, 0, 13, "..x.", Voice::Hat, 0.17, 0.18, 0.0, 0.15);
  Drums(s, x, 0, 13, "xoxo", Voice::Hat, 0.09, 0.03, 0.0, -0.3);
  BassLine(s, x, prog, 0, 13, "..x-..x-..x-..o-", 0.45, 600);
  Arp(s, x, prog, 0, 13, 0.25, kArpRoll, 0, 0.1, 0.6);
  Melody(s, x, 0, 8, kThemeA, Voice::Lead, 0.16);
  Melody(s, x, 8, 13, "G#4 - - - B4 - - - E5 - - -", Voice::Lead, 0.16);
  Roll(s, x, 11, 13, 0.15, 0.55);
  Riser(s, x.At(9), x.At(13), 0.3);
  ReverseCrash(s, x.At(13), 1.0, 0.25);
}

void TunnelPart(Score &s) {
  const Section &x = kTunnel;
  const Progression prog{{0, &kAm}, {4, &kF},  {8, &kC},  {12, &kG}, {16, &kAm},
                         {20, &kF}, {24, &kC}, {28, &kG}, {32, &kF}, {36, &kG}};
  Crash(s, x.At(0), 0.5);
  Crash(s, x.At(16), 0.4);
  Crash(s, x.At(32), 0.4);
  s.Add(Voice::Impact, x.At(0), 0.0, 0.0, 0.5);
  Pads(s, x, prog, 40, 0.065, 2600, 0.05, 0.5);
  Drums(s, x, 0, 38, "x...", Voice::Kick, 1.0, 0, 0.55);
  Drums(s, x, 0, 36, "....x...", Voice::Clap, 0.45);
  Drums(s, x, 0, 40, "oxoX", Voice::Hat, 0.12, 0.03, 0.0, -0.25);
  Drums(s, x, 0, 38, "..x.", Voice::Hat, 0.15, 0.2, 0.0, 0.2);
  BassLine(s, x, prog, 0, 38, ".xxx.xxx.xxx.xxo", 0.42, 750);
  Arp(s, x, prog, 0, 40, 0.25, kArpRoll, 1, 0.07, 0.5);
  Melody(s, x, 0, 16, kThemeA, Voice::Lead, 0.2);
  Melody(s, x, 16, 32, kThemeB, Voice::Lead, 0.2);
  Melody(s, x, 32, 40, "A5 - - - - - C6 - | B5 - - - - - - -", Voice::Lead, 0.2);
  Roll(s, x, 36, 40, 0.1, 0.6);
  Riser(s, x.At(32), x.At(40), 0.35);
}

void MirrorPart(Score &s) {
  const Section &x = kMirror;
  const Progression prog{{0, &kF},  {4, &kG},   {8, &kEm},  {12, &kAm}, {16, &kF},
                         {20, &kG}, {24, &kEm}, {28, &kAm}, {32, &kDm}, {36, &kE}};
  Crash(s, x.At(0), 0.5);
  Crash(s, x.At(16), 0.35);
  s.Add(Voice::Impact, x.At(0), 0.0, 0.0, 0.5);
  Pads(s, x, prog, 40, 0.06, 2200, 0.05, 0.6);
  // A broken beat: the same energy as the tunnel, another gait.
  Drums(s, x, 0, 36, "x.....x...x.....", Voice::Kick, 1.0, 0, 0.5);
  Drums(s, x, 36, 38, "x...", Voice::Kick, 0.9, 0, 0.5);
  Drums(s, x, 0, 36, "....x.......x..o", Voice::Snare, 0.45);
  Drums(s, x, 0, 38, "x.o.x.o.x.o.x.oo", Voice::Hat, 0.13, 0.035, 0.0, -0.2);
  Drums(s, x, 0, 38, "x...", Voice::Hat, 0.1, 0.45, 0.0, 0.35);
  BassLine(s, x, prog, 0, 38, "x--x--x-x--x-5-o", 0.45, 650);
  Arp(s, x, prog, 0, 40, 0.25, kArpBroken, 1, 0.1, 0.55);
  Melody(s, x, 16, 32, kMirrorTheme, Voice::Lead, 0.17);
  Melody(s, x, 32, 40, "F5 - - - A5 - D6 - | E6 - - - - - - -", Voice::Lead, 0.17);
  Roll(s, x, 36, 38, 0.2, 0.5);
  Riser(s, x.At(32), x.At(40), 0.35);
  ReverseCrash(s, x.At(40), 1.5, 0.3);
}

void GhostPart(Score &s) {
  const Section &x = kGhost;
  // The ghosts shine (0-12), dim (12-25.5), return at once (25.5-38), die away (38-48), four
  // new ones fade in for the climax (48-76), and the picture sinks to black (from 77.7). The
  // return comes half a beat off the bar, where the picture jumps back to full light; the
  // breakdown's even eighths leave no downbeat to miss.
  const double back = 25.5;
  const Progression prog{
      {0, &kAm},    {4, &kEm},       {8, &kF},        {12, &kDm},       {16, &kAm}, {20, &kE},
      {back, &kAm}, {back + 4, &kF}, {back + 8, &kC}, {back + 12, &kG}, {38, &kF},  {42, &kDm},
      {46, &kE},    {48, &kAm},      {52, &kF},       {56, &kC},        {60, &kG},  {64, &kAm},
      {68, &kF},    {72, &kC},       {74, &kG},       {76, &kAm}};
  Crash(s, x.At(0), 0.45);
  s.Add(Voice::Impact, x.At(0), 0.0, 0.0, 0.6);
  Pads(s, x, prog, 80, 0.06, 1500, 0.3, 1.2);
  for (const Change &c : prog) {
    const double end = &c == &prog.back() ? 78.0 : (&c + 1)->beat;
    Sustain(s, Voice::Choir, x.At(c.beat), x.At(end), c.chord->tones[2] + 12, 0.035, 0.5, 0.8,
            -0.3);
    Sustain(s, Voice::Choir, x.At(c.beat), x.At(end), c.chord->tones[1] + 12, 0.03, 0.5, 0.8, 0.3);
  }
  // 0-12: a slow, wide groove.
  Drums(s, x, 0, 12, "x...", Voice::Kick, 0.85, 0, 0.45);
  Drums(s, x, 0, 12, "........x.......", Voice::Clap, 0.4);
  Drums(s, x, 0, 12, "..x.", Voice::Hat, 0.12, 0.05, 0.0, 0.2);
  BassLine(s, x, prog, 0, 12, "x-------x---..o-", 0.45, 350);
  BellScatter(s, x, prog, 0, 12, 1.0, 0.09);
  // 12-25.5: the breakdown while the ghosts are dim.
  Drums(s, x, 12, back, "o.o.", Voice::Hat, 0.06, 0.03, 0.0, -0.3);
  // The drone stops a beat early: the drop lands in a moment of air.
  const double subs[][2] = {{12, 16}, {16, 20}, {20, back - 1}};
  for (const auto &sub : subs) {
    Sustain(s, Voice::Sub, x.At(sub[0]), x.At(sub[1]) - 500, ChordAt(prog, sub[0]).bass, 0.3, 0.4,
            0.3);
  }
  BellScatter(s, x, prog, 12, back, 0.5, 0.1);
  Riser(s, x.At(20), x.At(back), 0.3);
  ReverseCrash(s, x.At(back), 1.2, 0.25);
  // 25.5-38: back in full, with the theme.
  Crash(s, x.At(back), 0.5);
  s.Add(Voice::Impact, x.At(back), 0.0, 0.0, 0.5);
  Drums(s, x, back, 38, "x...", Voice::Kick, 0.95, 0, 0.5);
  Drums(s, x, back, 38, "....x...", Voice::Clap, 0.42);
  Drums(s, x, back, 38, "oxox", Voice::Hat, 0.11, 0.03, 0.0, -0.25);
  Drums(s, x, back, 38, "..x.", Voice::Hat, 0.14, 0.2, 0.0, 0.2);
  BassLine(s, x, prog, back, 38, "..x-..x-..x-..o-", 0.45, 600);
  Melody(s, x, back, 38, kThemeA, Voice::Lead, 0.18);
  // 38-48: the ghosts die; only a pulse and a rising wind.
  s.Add(Voice::Glitch, x.At(38), x.Span(38, 38.5), 0.0, 0.18);
  Crash(s, x.At(38), 0.3);
  for (double b = 38; b < 48; b += 4) {
    const double end = std::min(b + 4, 47.0);
    Sustain(s, Voice::Sub, x.At(b), x.At(end) - 500, ChordAt(prog, b).bass, 0.32, 0.2, 0.2);
  }
  Drums(s, x, 40, 48, "xoxo", Voice::Hat, 0.08, 0.03, 0.0, -0.2);
  Arp(s, x, prog, 40, 48, 0.25, kArpRoll, 1, 0.07, 0.3);
  Roll(s, x, 44, 48, 0.05, 0.6);
  Riser(s, x.At(40), x.At(48), 0.4);
  ReverseCrash(s, x.At(48), 1.5, 0.3);
  // 48-76: the climax.
  Crash(s, x.At(48), 0.55);
  Crash(s, x.At(64), 0.4);
  s.Add(Voice::Impact, x.At(48), 0.0, 0.0, 0.6);
  Drums(s, x, 48, 76, "x...", Voice::Kick, 1.0, 0, 0.55);
  Drums(s, x, 48, 76, "....x...", Voice::Clap, 0.45);
  Drums(s, x, 48, 76, "oxoX", Voice::Hat, 0.12, 0.03, 0.0, -0.25);
  Drums(s, x, 48, 76, "..x.", Voice::Hat, 0.15, 0.2, 0.0, 0.2);
  BassLine(s, x, prog, 48, 76, ".xxx.xxx.xxx.xxo", 0.42, 800);
  Arp(s, x, prog, 48, 76, 0.25, kArpRoll, 1, 0.07, 0.55);
  Melody(s, x, 48, 64, kThemeA, Voice::Lead, 0.19);
  Melody(s, x, 64, 76, kThemeB, Voice::Lead, 0.19);
  Melody(s, x, 48, 64, kThemeA, Voice::Lead, 0.08, 12, 0.4);
  Melody(s, x, 64, 76, kThemeB, Voice::Lead, 0.08, 12, -0.4);
  // 76-80: one last chord into the dark.
  Crash(s, x.At(76), 0.4);
  s.Kick(x.At(76), 0.8, 0.0);
  Sustain(s, Voice::Sub, x.At(76), x.At(79), 33, 0.3, 0.01, 1.0);
  Melody(s, x, 76, 80, "A5 - - - - - - -", Voice::Lead, 0.15);
}

void EndPart(Score &s) {
  const Section &x = kEnd;
  const Progression prog{{0, &kAm},  {4, &kF},  {8, &kC},  {12, &kG},
                         {16, &kAm}, {20, &kF}, {24, &kC}, {28, &kE}};
  Crash(s, x.At(0), 0.3);
  s.Add(Voice::Impact, x.At(0), 0.0, 0.0, 0.35);
  Pads(s, x, prog, 32, 0.065, 1800, 0.2, 0.8);
  Drums(s, x, 0, 32, "x.......x.......", Voice::Kick, 0.8, 0, 0.3);
  Drums(s, x, 0, 32, "........x.......", Voice::Snare, 0.28);
  Drums(s, x, 0, 32, "..o...o...o...oo", Voice::Hat, 0.1, 0.05, 0.0, 0.25);
  BassLine(s, x, prog, 0, 32, "x-------x---x---", 0.3, 340);
  Melody(s, x, 0, 16, kThemeB, Voice::Bell, 0.12, 0, -0.2);
  Arp(s, x, prog, 8, 32, 0.5, kArpUp, 1, 0.08, 0.35);
  Melody(s, x, 16, 32, kThemeA, Voice::Lead, 0.15);
  Roll(s, x, 30, 32, 0.1, 0.45);
  // The end scene's screens glitch now and then; so does the music, quietly, between phrases.
  for (double b : {7.5, 15.5, 23.5}) {
    s.Add(Voice::Glitch, x.At(b), x.Span(b, b + 0.5), 0.0, 0.09);
  }
  // The last chord: A major, held, ringing out after the show has ended.
  Crash(s, x.At(32), 0.5);
  s.Kick(x.At(32), 0.9, 0.0);
  s.Add(Voice::Impact, x.At(32), 0.0, 0.0, 0.55);
  Pads(s, x, {{32, &kA}}, 36, 0.075, 1800, 0.01, 2.2);
  Sustain(s, Voice::Sub, x.At(32), x.At(35), 33, 0.35, 0.01, 1.5);
  const int arpeggio[5] = {69, 73, 76, 81, 85};
  for (int i = 0; i < 5; ++i) {
    s.Add(Voice::Bell, x.At(32 + 0.5 * i), 0.0, arpeggio[i], 0.12, -0.5 + 0.25 * i);
  }
}

// The side pictures: eleven slots of 1490000 bytes from 3100000 on, even ones at the left,
// odd ones at the right; each slides in during its first tenth and out during its last.
void PictureWhooshes(Score &s) {
  const double slot = 1490000.0 / 4.0, slide = slot / 10.0, first = 3100000.0 / 4.0;
  for (int k = 0; k < 11; ++k) {
    const double begin = first + slot * k;
    const double side = k % 2 == 0 ? -1.0 : 1.0;
    Note &in = s.Add(Voice::Whoosh, begin, slide, 0.0, 0.09, side);
    in.panTo = side * 0.45;
    Note &out = s.Add(Voice::Whoosh, begin + slot - slide, slide, 0.0, 0.06, side * 0.45);
    out.panTo = side;
  }
}

// Master gain over time: (frame, gain) points joined by straight lines.
struct GainPoint {
  double frame, gain;
};

const GainPoint kMasterGain[] = {
    {0.0, 0.0},
    {4410.0, 1.0},
    {kGhostFade, 1.0},
    {kEnd.begin, 0.08},
    {kEnd.begin + 2205.0, 1.0},
    {5655000.0, 1.0},
    {5728000.0, 0.0},
    {static_cast<double>(kSoundtrackFrames), 0.0},
};

double MasterGain(double frame) {
  const size_t n = sizeof(kMasterGain) / sizeof(kMasterGain[0]);
  for (size_t i = 1; i < n; ++i) {
    if (frame <= kMasterGain[i].frame) {
      const GainPoint &a = kMasterGain[i - 1];
      const GainPoint &b = kMasterGain[i];
      const double x = b.frame > a.frame ? (frame - a.frame) / (b.frame - a.frame) : 1.0;
      return a.gain + (b.gain - a.gain) * x;
    }
  }
  return 0.0;
}

// The kick pushes the pads and the bass down for a moment.
void BuildPump(const Score &s, Mix &mix) {
  std::vector<Score::Pump> pumps = s.pumps;
  std::sort(pumps.begin(), pumps.end(),
            [](const Score::Pump &a, const Score::Pump &b) { return a.frame < b.frame; });
  const double attack = 0.005 * dsp::kRate;
  const double recover = dsp::DecayFactor(0.11);
  size_t next = 0;
  double depth = 0.0, env = 0.0, since = 1e9;
  for (size_t i = 0; i < mix.Frames(); ++i) {
    while (next < pumps.size() && pumps[next].frame <= static_cast<double>(i)) {
      depth = pumps[next].depth;
      since = 0.0;
      ++next;
    }
    if (since < attack) {
      env = std::max(env, since / attack);
    } else {
      env *= recover;
    }
    since += 1.0;
    mix.duck[i] = static_cast<float>(1.0 - depth * env);
  }
}

// Lookahead peak limiter: the gain reaches its target before the peak arrives, then
// recovers slowly, so nothing ever clips and nothing pumps audibly.
void Limit(std::vector<float> &left, std::vector<float> &right, double ceiling) {
  const size_t n = left.size();
  const size_t look = 96;
  const auto target = [&](size_t i) {
    const double peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
    return peak > ceiling ? ceiling / peak : 1.0;
  };
  // Minimum of the targets over [i, i + look], with a monotonic queue.
  std::vector<double> held(n);
  std::deque<size_t> window;
  size_t added = 0;
  for (size_t i = 0; i < n; ++i) {
    while (added < n && added <= i + look) {
      while (!window.empty() && target(window.back()) >= target(added))
        window.pop_back();
      window.push_back(added++);
    }
    while (window.front() < i)
      window.pop_front();
    held[i] = target(window.front());
  }
  const double release = 1.0 - dsp::DecayFactor(0.15);
  double gain = 1.0;
  for (size_t i = 0; i < n; ++i) {
    gain = std::min(held[i], gain + (1.0 - gain) * release);
    held[i] = gain;
  }
  // Averaging over the lookahead keeps every sample at or under its own target.
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    sum += held[i];
    if (i >= look + 1)
      sum -= held[i - look - 1];
    const double g = sum / static_cast<double>(std::min(i + 1, look + 1));
    const double applied = i >= look + 1 ? g : std::min(g, held[i]);
    left[i] = static_cast<float>(left[i] * applied);
    right[i] = static_cast<float>(right[i] * applied);
  }
}

} // namespace

std::vector<int16_t> SynthesizeSoundtrack() {
  Score score;
  IntroPart(score);
  IntroLogoPart(score);
  CyclePart(score);
  MorphPart(score);
  TunnelPart(score);
  MirrorPart(score);
  GhostPart(score);
  EndPart(score);
  PictureWhooshes(score);

  Mix mix(kSoundtrackFrames);
  BuildPump(score, mix);
  for (const Note &n : score.notes)
    RenderNote(n, mix);
  ApplyEcho(mix, 0.375 * dsp::kRate, 0.42, 0.55);
  ApplyReverb(mix, 0.9);

  // A gentle high-pass keeps the sum free of DC and of rumble below the kick.
  const double coef = 1.0 - dsp::kTwoPi * 18.0 / dsp::kRate;
  double inL = 0.0, inR = 0.0, outL = 0.0, outR = 0.0;
  const double drive = 0.9;
  for (size_t i = 0; i < mix.Frames(); ++i) {
    const double g = MasterGain(static_cast<double>(i)) * drive;
    const double l = mix.left[i] * g;
    const double r = mix.right[i] * g;
    outL = l - inL + coef * outL;
    outR = r - inR + coef * outR;
    inL = l;
    inR = r;
    mix.left[i] = static_cast<float>(outL);
    mix.right[i] = static_cast<float>(outR);
  }
  Limit(mix.left, mix.right, 0.84);

  std::vector<int16_t> pcm(mix.Frames() * 2);
  for (size_t i = 0; i < mix.Frames(); ++i) {
    pcm[2 * i] = static_cast<int16_t>(std::lround(std::clamp(mix.left[i], -1.0f, 1.0f) * 32767.0));
    pcm[2 * i + 1] =
        static_cast<int16_t>(std::lround(std::clamp(mix.right[i], -1.0f, 1.0f) * 32767.0));
  }
  return pcm;
}
