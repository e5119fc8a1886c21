/*
 * Turns each note of the score into samples and adds them to the shared mix, then lays echo and
 * reverb over the sum. RenderNote picks a voice's effect sends, builds a Writer that places the
 * note in time and across the stereo field, and hands both to that voice's renderer. The renderers
 * add to the dry channels and to two mono send buses, and the bus effects read those afterwards.
 * The ducking curve in the mix must therefore be filled before notes are rendered, and the echo
 * must run before the reverb because it feeds the reverb bus too.
 */
#include "content/music/voices.h"

#include "content/music/dsp.h"

#include <algorithm>
#include <cmath>

namespace {

using dsp::Decay;
using dsp::kRate;
using dsp::Rng;
using dsp::Saw;
using dsp::SinTurns;
using dsp::Svf;

// Writes one note's samples into the mix at its pan position, with its sends.
struct Writer {
  Mix &mix;
  // Mix frame of the note's frame 0, rounded to the nearest. It is negative for a note that starts
  // before the mix does.
  long long first;
  double gainLeft, gainRight;
  double reverbSend, echoSend;
  // When set, the note follows the mix's duck curve and so dips under the kick.
  bool ducked;

  Writer(Mix &m, const Note &note, double reverb, double echo, bool duck)
      : mix(m), first(static_cast<long long>(std::floor(note.start + 0.5))), reverbSend(reverb),
        echoSend(echo), ducked(duck) {
    // Equal-power panning: pan -1..1 maps to 0..0.25 turns, with cosine for left and sine for
    // right. Centre is 0.125 turns, about 0.707 a side, which the 1.414 in Stereo brings back to
    // 1. A hard-panned note gets 1.414 on one side and 0 on the other.
    const double angle = (std::clamp(note.pan, -1.0, 1.0) + 1.0) * 0.125;
    gainLeft = dsp::CosTurns(angle);
    gainRight = SinTurns(angle);
  }
  // Frames from the note's start that land inside the mix.
  long long Begin() const { return first < 0 ? -first : 0; }
  // Limits a note of `count` frames so that `first + i` stays below the mix length. Renderers
  // still pass the full `count` to their fades, so a note cut by the end of the mix keeps its
  // shape.
  long long End(long long count) const {
    return std::min(count, static_cast<long long>(mix.Frames()) - first);
  }
  // Has no bounds check of its own: `i` must lie from Begin() up to, but not including, End().
  void Stereo(long long i, double left, double right) {
    const size_t at = static_cast<size_t>(first + i);
    // Ducking comes before the sends are taken, so a ducked note's echo and reverb dip with it.
    if (ducked) {
      left *= mix.duck[at];
      right *= mix.duck[at];
    }
    mix.left[at] += static_cast<float>(left * gainLeft * 1.41421356);
    mix.right[at] += static_cast<float>(right * gainRight * 1.41421356);
    // The sends use the signal before the pan gains, so a note's position does not change how much
    // echo or reverb it gets.
    const double mono = 0.5 * (left + right);
    mix.reverb[at] += static_cast<float>(mono * reverbSend);
    mix.echo[at] += static_cast<float>(mono * echoSend);
  }
  void Mono(long long i, double s) { Stereo(i, s, s); }
};

// Whole frames in a span of seconds, with the fraction dropped.
long long Frames(double seconds) {
  return static_cast<long long>(seconds * kRate);
}

// Linear attack, hold for `hold` frames from the start, then a soft quadratic release.
double Gate(long long i, long long attack, long long hold, long long release) {
  double g = 1.0;
  if (i < attack)
    g = static_cast<double>(i) / static_cast<double>(attack);
  // The release multiplies the attack ramp instead of replacing it, so a note shorter than its
  // attack fades from the level it had reached, without a jump. Halfway through the release the
  // factor is 0.25. Callers render `hold + release` frames, so the release runs on past the note's
  // own length.
  if (i >= hold) {
    const double x = static_cast<double>(i - hold) / static_cast<double>(release);
    if (x >= 1.0)
      return 0.0;
    g *= (1.0 - x) * (1.0 - x);
  }
  return g;
}

// Fades at both ends so no note starts or stops with a step. Low sounds need the longer fade
// out: a few samples would cut a slow wave mid-swing.
double EdgeFade(long long i, long long count, long long fadeIn, long long fadeOut) {
  double g = 1.0;
  if (i < fadeIn)
    g = static_cast<double>(i) / static_cast<double>(fadeIn);
  // The smaller of the two ramps wins, so in a sound too short for both they meet in a peak. The
  // last frame has `count - i` equal to 1, leaving one step of 1 / fadeOut.
  if (count - i < fadeOut)
    g = std::min(g, static_cast<double>(count - i) / static_cast<double>(fadeOut));
  return g;
}

double EdgeFade(long long i, long long count, long long fade) {
  return EdgeFade(i, count, fade, fade);
}

// A sine whose pitch drops from 164 Hz towards 44 Hz, driven into a soft clipper, plus a very
// short burst of filtered noise for the beater's click.
void RenderKick(const Note &n, Writer &w) {
  // Short and tight, so the bass keeps the low end between the beats.
  const long long count = Frames(0.42);
  Rng rng(n.seed);
  double phase = 0.0, pitchEnv = 1.0, ampEnv = 1.0, click = 1.0;
  const double pitchDecay = dsp::DecayFactor(0.03);
  const double ampDecay = dsp::DecayFactor(0.2);
  const double clickDecay = dsp::DecayFactor(0.0015);
  Svf clickFilter;
  clickFilter.Set(3000.0, 0.7);
  Decay body(0.24);

  for (long long i = 0; i < w.End(count); ++i) {
    phase += (44.0 + 120.0 * pitchEnv) / kRate;
    clickFilter.Tick(rng.Signed());
    const double tone = SinTurns(phase) * (0.4 + 0.6 * ampEnv) * body.Next();
    double s = dsp::SoftClip(1.4 * tone) + clickFilter.band * click * 0.5;
    s *= 0.75 * n.velocity * EdgeFade(i, count, 40, Frames(0.1));
    // The loop starts at frame 0 even when the note begins before the mix. Oscillators, filters,
    // noise and envelopes have to run through the skipped frames so that the sound enters at the
    // right point; only the writing is held back. The other renderers do the same.
    if (i >= w.Begin())
      w.Mono(i, s);
    pitchEnv *= pitchDecay;
    ampEnv *= ampDecay;
    click *= clickDecay;
  }
}

void RenderClap(const Note &n, Writer &w) {
  const long long count = Frames(0.4);
  Rng rng(n.seed);
  Svf left, right;
  left.Set(1150.0, 1.4);
  right.Set(1250.0, 1.4);
  // Three quick slaps, then the room.
  const long long burst = Frames(0.0105), tailStart = Frames(0.028);
  const double burstFactor = dsp::DecayFactor(0.004);
  Decay tail(0.1);
  double slap = 1.0;
  for (long long i = 0; i < w.End(count); ++i) {
    // The slaps fall at 0, 10.5 and 21 ms. The next would come at 31.5 ms, but the tail takes over
    // at 28 ms, which keeps the count at three.
    if (i < tailStart && i % burst == 0)
      slap = 1.0;
    double env = slap;
    slap *= burstFactor;
    // The tail's envelope is first advanced here, so its decay counts from the start of the tail
    // and not of the note. Taking the larger value lets the last slap fade into it without a gap.
    if (i >= tailStart)
      env = std::max(env, 0.7 * tail.Next());
    // Each side draws its own noise and has a slightly different band, which makes the clap wide.
    left.Tick(rng.Signed());
    right.Tick(rng.Signed());
    const double g = env * n.velocity * 4.4 * EdgeFade(i, count, 30);
    if (i >= w.Begin())
      w.Stereo(i, left.band * g, right.band * g);
  }
}

// Two layers: a short tone that bends from 240 Hz down to 180 Hz, and high-passed noise that rings
// longer, as the rattle.
void RenderSnare(const Note &n, Writer &w) {
  const long long count = Frames(0.3);
  Rng rng(n.seed);
  Svf noise;
  noise.Set(1800.0, 0.6);
  double phase = 0.0;
  Decay bend(0.01), tone(0.05), rattle(0.09);
  for (long long i = 0; i < w.End(count); ++i) {
    phase += (180.0 + 60.0 * bend.Next()) / kRate;
    noise.Tick(rng.Signed());
    double s = SinTurns(phase) * tone.Next() * 0.7 + noise.high * rattle.Next() * 0.8;
    s *= n.velocity * EdgeFade(i, count, 30);
    if (i >= w.Begin())
      w.Mono(i, s);
  }
}

void RenderHat(const Note &n, Writer &w) {
  // For a hat, `param` is the decay time in seconds, and zero or less means 0.04. The sound lasts
  // five decays, at most 1.5 seconds: 0.03 gives 0.15 s, while 0.45 would give 2.25 s and is cut
  // to 1.5 s.
  const double decay = n.param > 0.0 ? n.param : 0.04;
  const long long count = Frames(std::min(decay * 5.0, 1.5));
  Rng rng(n.seed);
  Svf high, air;
  high.Set(7200.0, 0.8);
  air.Set(11000.0, 1.5);
  // A few detuned square waves give the metal its ring.
  const double partials[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  double phases[6] = {0, 0, 0, 0, 0, 0};
  Decay env(decay);
  for (long long i = 0; i < w.End(count); ++i) {
    double metal = 0.0;
    for (int k = 0; k < 6; ++k) {
      // The table is scaled by 4, so the squares run from about 821 Hz to 3200 Hz. Each step is
      // far below one cycle, so a single subtraction is enough to wrap the phase.
      phases[k] += partials[k] * 4.0 / kRate;
      if (phases[k] >= 1.0)
        phases[k] -= 1.0;
      metal += phases[k] < 0.5 ? 1.0 : -1.0;
    }
    const double src = rng.Signed() * 0.8 + metal * 0.12;
    high.Tick(src);
    // The second filter takes the first one's high-passed output, so it only adds emphasis to what
    // is already thin.
    air.Tick(high.high);
    const double s =
        (high.high * 0.6 + air.band * 0.3) * env.Next() * n.velocity * EdgeFade(i, count, 20);
    if (i >= w.Begin())
      w.Mono(i, s);
  }
}

// Serves both directions. A forward crash has a fixed length and ignores the note's; a reversed
// one fills exactly the note's length, so it peaks where the note ends.
void RenderCrash(const Note &n, Writer &w, bool reverse) {
  const long long count = reverse ? static_cast<long long>(n.length) : Frames(2.2);
  if (count <= 0)
    return;
  Rng rng(n.seed);
  // Band-limited noise: a real cymbal has little left above 12 kHz.
  Svf left, right, topLeft, topRight;
  left.Set(4200.0, 0.6);
  right.Set(4600.0, 0.6);
  topLeft.Set(11000.0, 0.7);
  topRight.Set(11500.0, 0.7);
  const double partials[6] = {263.0, 400.0, 421.0, 474.0, 587.0, 845.0};
  double phases[6] = {0, 0, 0, 0, 0, 0};
  Decay ring(0.6);
  for (long long i = 0; i < w.End(count); ++i) {
    double metal = 0.0;
    for (int k = 0; k < 6; ++k) {
      phases[k] += partials[k] * 3.1 / kRate;
      if (phases[k] >= 1.0)
        phases[k] -= 1.0;
      metal += phases[k] < 0.5 ? 1.0 : -1.0;
    }
    // Both sides share the metallic tone but draw separate noise, so the ring stays central while
    // the hiss spreads.
    left.Tick(rng.Signed() + metal * 0.1);
    right.Tick(rng.Signed() + metal * 0.1);
    topLeft.Tick(left.high);
    topRight.Tick(right.high);
    double env;
    if (reverse) {
      const double x = static_cast<double>(i) / static_cast<double>(count);
      // The cubic swell stays low for long: halfway through it is at 0.125. The edge fade then
      // closes it over the last 200 frames.
      env = x * x * x;
    } else {
      env = ring.Next() * std::min(1.0, i / (0.002 * kRate));
    }
    const double g = 0.7 * env * n.velocity * EdgeFade(i, count, reverse ? 200 : 400);
    if (i >= w.Begin())
      w.Stereo(i, topLeft.low * g, topRight.low * g);
  }
}

void RenderBass(const Note &n, Writer &w) {
  const long long hold = static_cast<long long>(n.length);
  const long long release = Frames(0.03);
  const long long count = hold + release;
  const double hz = dsp::MidiHz(n.pitch);
  const double cutoff = n.param > 0.0 ? n.param : 400.0;
  Saw saw;
  Svf filter;
  double subPhase = 0.0, env = 1.0;
  const double envDecay = dsp::DecayFactor(0.1);
  for (long long i = 0; i < w.End(count); ++i) {
    // The cutoff is refreshed on every eighth frame. Frame 0 is one of them, so the filter is set
    // before its first tick. With a `param` of 500 it opens at 3000 Hz and falls towards 500.
    if ((i & 7) == 0)
      filter.Set(cutoff * (1.0 + 5.0 * env), 1.2);
    filter.Tick(saw.Tick(hz / kRate));
    subPhase += hz / kRate;
    // The sine at the note's own pitch bypasses the filter, so the fundamental stays solid as the
    // cutoff closes.
    const double s = (filter.low * 0.55 + SinTurns(subPhase) * 0.6) * 1.3 * n.velocity *
                     Gate(i, Frames(0.004), hold, release);
    if (i >= w.Begin())
      w.Mono(i, s);
    env *= envDecay;
  }
}

void RenderPad(const Note &n, Writer &w) {
  const long long hold = static_cast<long long>(n.length);
  const long long release = Frames(n.release);
  const long long count = hold + release;
  const double hz = dsp::MidiHz(n.pitch);
  Rng rng(n.seed);
  // Three detuned saws per side; the sides differ so the chord spreads across the stereo field.
  const double detuneLeft[3] = {-0.12, 0.03, 0.14};
  const double detuneRight[3] = {-0.15, -0.02, 0.11};
  Saw left[3], right[3];
  double stepLeft[3], stepRight[3];
  for (int k = 0; k < 3; ++k) {
    // Random start phases, repeatable through the note's seed, keep the saws of a chord from all
    // starting in step.
    left[k].phase = rng.Unit();
    right[k].phase = rng.Unit();
    // Detune is in semitones, hence the division by 12: -0.12 gives a frequency ratio of about
    // 0.993.
    stepLeft[k] = hz * dsp::Exp2(detuneLeft[k] / 12.0) / kRate;
    stepRight[k] = hz * dsp::Exp2(detuneRight[k] / 12.0) / kRate;
  }
  Svf filterLeft, filterRight;
  // Needed even though the loop can set the filters, because without a sweep the loop never does.
  filterLeft.Set(n.param, 0.7);
  filterRight.Set(n.param * 1.07, 0.7);
  // At least 64 frames, so that an attack of zero still ramps in instead of starting with a step.
  const long long attack = std::max<long long>(Frames(n.attack), 64);
  for (long long i = 0; i < w.End(count); ++i) {
    if (n.sweepOctaves != 0.0 && (i & 15) == 0) {
      // The sweep ends with the hold, and the release stays at the final cutoff. A chord at 600 Hz
      // that sweeps 0.68 octaves over its four beats ends near 961 Hz, which is where Pads starts
      // the next one.
      const double x = std::min(1.0, static_cast<double>(i) / static_cast<double>(hold));
      // This `hz` is the filter cutoff and hides the note's pitch of the same name.
      const double hz = n.param * dsp::Exp2(x * n.sweepOctaves);
      filterLeft.Set(hz, 0.9);
      filterRight.Set(hz * 1.07, 0.9);
    }
    double l = 0.0, r = 0.0;
    for (int k = 0; k < 3; ++k) {
      l += left[k].Tick(stepLeft[k]);
      r += right[k].Tick(stepRight[k]);
    }
    filterLeft.Tick(l);
    filterRight.Tick(r);
    const double g = 0.58 * n.velocity * Gate(i, attack, hold, release);
    if (i >= w.Begin())
      w.Stereo(i, filterLeft.low * g, filterRight.low * g);
  }
}

// Has a fixed length and ignores the note's. `param` sets how far the filter opens: at 0.5 it
// starts at 3250 Hz and closes towards 250.
void RenderPluck(const Note &n, Writer &w) {
  const long long count = Frames(0.55);
  const double hz = dsp::MidiHz(n.pitch);
  Decay amp(0.22);
  Saw a, b;
  b.phase = 0.5;
  Svf filter;
  double env = 1.0;
  const double envDecay = dsp::DecayFactor(0.09);
  const double bright = n.param > 0.0 ? n.param : 0.5;
  for (long long i = 0; i < w.End(count); ++i) {
    if ((i & 7) == 0)
      filter.Set(250.0 + 6000.0 * bright * env, 1.3);
    // The difference of two saws half a cycle apart is a square.
    const double sa = a.Tick(hz / kRate);
    // The second saw runs 0.3 percent sharp, so the half-cycle offset drifts and the pulse width
    // moves slowly while the note rings.
    const double sb = b.Tick(hz * 1.003 / kRate);
    filter.Tick(sa * 0.7 + (sa - sb) * 0.3);
    const double s =
        1.25 * filter.low * amp.Next() * n.velocity * EdgeFade(i, count, 60, Frames(0.05));
    if (i >= w.Begin())
      w.Mono(i, s);
    env *= envDecay;
  }
}

void RenderLead(const Note &n, Writer &w) {
  const long long hold = static_cast<long long>(n.length);
  const long long release = Frames(0.14);
  const long long count = hold + release;
  const double hz = dsp::MidiHz(n.pitch);
  Saw l1, l2, r1, r2;
  // Staggered start phases keep the four saws from lining up into one spike on the first frame.
  l2.phase = 0.3;
  r1.phase = 0.6;
  r2.phase = 0.1;
  Svf filterLeft, filterRight;
  double env = 1.0, subPhase = 0.0;
  const double envDecay = dsp::DecayFactor(0.18);
  for (long long i = 0; i < w.End(count); ++i) {
    const double t = i / kRate;
    // Vibrato fades in once the note has settled.
    const double depth = std::clamp((t - 0.2) / 0.3, 0.0, 1.0) * 0.0045;
    // The depth is zero for the first 0.2 s and full at 0.5 s, where the pitch swings by 0.45
    // percent: about 2 Hz either way on a 440 Hz note.
    const double f = hz * (1.0 + depth * SinTurns(t * 5.3));
    if ((i & 7) == 0) {
      filterLeft.Set(2200.0 + 3500.0 * env, 1.0);
      filterRight.Set(2300.0 + 3500.0 * env, 1.0);
    }
    // One octave below the note. It follows the same vibrato and goes through both filters, so it
    // stays in the centre.
    subPhase += f * 0.5 / kRate;
    const double sub = SinTurns(subPhase) * 0.35;
    filterLeft.Tick(l1.Tick(f * 0.9958 / kRate) + l2.Tick(f * 1.0031 / kRate) + sub);
    filterRight.Tick(r1.Tick(f * 0.9971 / kRate) + r2.Tick(f * 1.0046 / kRate) + sub);
    const double g = 0.5 * n.velocity * Gate(i, Frames(0.008), hold, release);
    if (i >= w.Begin())
      w.Stereo(i, filterLeft.low * g, filterRight.low * g);
    env *= envDecay;
  }
}

// Phase modulation: a sine at 3.5 times the pitch bends the carrier's phase. The ratio is not
// whole, so the overtones fall between the harmonics, as in a struck bell. The modulation dies
// faster than the volume, leaving nearly a pure sine. The length is fixed at 3 s whatever the note
// asks for.
void RenderBell(const Note &n, Writer &w) {
  const long long count = Frames(3.0);
  const double hz = dsp::MidiHz(n.pitch);
  double carrier = 0.0, modulator = 0.0;
  Decay index(0.35), amp(0.9);
  for (long long i = 0; i < w.End(count); ++i) {
    modulator += hz * 3.5 / kRate;
    carrier += hz / kRate;
    const double s = SinTurns(carrier + 0.3 * index.Next() * SinTurns(modulator)) * amp.Next() *
                     n.velocity * EdgeFade(i, count, 90, Frames(0.2));
    if (i >= w.Begin())
      w.Mono(i, s);
  }
}

void RenderChoir(const Note &n, Writer &w) {
  const long long hold = static_cast<long long>(n.length);
  const long long release = Frames(n.release);
  const long long count = hold + release;
  const double hz = dsp::MidiHz(n.pitch);
  Saw left, right;
  right.phase = 0.37;
  // An "ah" vowel: three formant bands over a buzzing source.
  const double formants[3] = {730.0, 1090.0, 2440.0};
  const double weights[3] = {1.0, 0.55, 0.3};
  Svf bandLeft[3], bandRight[3];
  for (int k = 0; k < 3; ++k) {
    // The formants stay at fixed frequencies whatever the pitch, which is what makes the vowel
    // recognisable from note to note. The right side sits 2 percent higher for width.
    bandLeft[k].Set(formants[k], 6.0);
    bandRight[k].Set(formants[k] * 1.02, 6.0);
  }
  const long long attack = std::max<long long>(Frames(n.attack), 64);
  for (long long i = 0; i < w.End(count); ++i) {
    const double t = i / kRate;
    const double f = hz * (1.0 + 0.004 * SinTurns(t * 4.7));
    const double sl = left.Tick(f * 0.998 / kRate);
    const double sr = right.Tick(f * 1.002 / kRate);
    double l = 0.0, r = 0.0;
    for (int k = 0; k < 3; ++k) {
      bandLeft[k].Tick(sl);
      bandRight[k].Tick(sr);
      l += bandLeft[k].band * weights[k];
      r += bandRight[k].band * weights[k];
    }
    const double g = 0.8 * n.velocity * Gate(i, attack, hold, release);
    if (i >= w.Begin())
      w.Stereo(i, l * g, r * g);
  }
}

void RenderSub(const Note &n, Writer &w) {
  const long long hold = static_cast<long long>(n.length);
  const long long release = Frames(n.release);
  const long long count = hold + release;
  const double hz = dsp::MidiHz(n.pitch);
  double phase = 0.0;
  // The 64-frame minimum matters most here, since a bare sine has nothing to mask a click.
  const long long attack = std::max<long long>(Frames(n.attack), 64);
  for (long long i = 0; i < w.End(count); ++i) {
    phase += hz / kRate;
    const double s = 0.6 * SinTurns(phase) * n.velocity * Gate(i, attack, hold, release);
    if (i >= w.Begin())
      w.Mono(i, s);
  }
}

// Filtered noise that swells and fades while it moves across the stereo field, for the
// pictures that slide in and out at the side of the screen.
void RenderWhoosh(const Note &n, Writer &w) {
  const long long count = static_cast<long long>(n.length);
  if (count <= 0)
    return;
  Rng rng(n.seed);
  Svf left, right;
  for (long long i = 0; i < w.End(count); ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(count);
    const double swell = SinTurns(0.5 * x); // 0 .. 1 .. 0
    if ((i & 15) == 0) {
      // The centre frequency follows the swell, from 500 Hz up to about 2830 Hz halfway and back.
      const double hz = 500.0 * dsp::Exp2(2.5 * swell);
      left.Set(hz, 1.8);
      right.Set(hz * 1.1, 1.8);
    }
    left.Tick(rng.Signed());
    right.Tick(rng.Signed());
    // Pans by the same law as Writer, but anew on each frame. The Writer must be centred for this
    // voice, or its fixed gains would be applied on top.
    const double pan = n.pan + (n.panTo - n.pan) * x;
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * 0.125;
    const double g = swell * swell * n.velocity * 1.41421356;
    if (i >= w.Begin())
      w.Stereo(i, left.band * g * dsp::CosTurns(angle), right.band * g * SinTurns(angle));
  }
}

void RenderRiser(const Note &n, Writer &w) {
  const long long count = static_cast<long long>(n.length);
  if (count <= 0)
    return;
  Rng rng(n.seed);
  Svf left, right;
  for (long long i = 0; i < w.End(count); ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(count);
    if ((i & 15) == 0) {
      // Climbs five octaves, from 250 Hz to 8000 Hz, evenly in pitch. Halfway it is near 1414 Hz,
      // with the quadratic gain at 0.25.
      const double hz = 250.0 * dsp::Exp2(x * 5.0);
      left.Set(hz, 2.5);
      right.Set(hz * 1.05, 2.5);
    }
    left.Tick(rng.Signed());
    right.Tick(rng.Signed());
    const double g = x * x * n.velocity * EdgeFade(i, count, 300);
    if (i >= w.Begin())
      w.Stereo(i, left.band * g, right.band * g);
  }
}

// A boom that sinks from 70 Hz towards 30 Hz under soft clipping, with a shorter puff of
// low-passed noise on top. The long fade out lets the slow wave settle.
void RenderImpact(const Note &n, Writer &w) {
  const long long count = Frames(2.5);
  Rng rng(n.seed);
  Svf noise;
  noise.Set(900.0, 0.7);
  double phase = 0.0;
  Decay bend(0.25), body(0.7), dust(0.18);
  for (long long i = 0; i < w.End(count); ++i) {
    phase += (30.0 + 40.0 * bend.Next()) / kRate;
    noise.Tick(rng.Signed());
    const double boom = SinTurns(phase) * body.Next();
    const double s = (dsp::SoftClip(1.5 * boom) + noise.low * dust.Next() * 0.8) * n.velocity *
                     EdgeFade(i, count, 30, Frames(0.4));
    if (i >= w.Begin())
      w.Mono(i, s);
  }
}

// Stutter: short slices of crushed tones and noise, each with its own pitch and side.
void RenderGlitch(const Note &n, Writer &w) {
  const long long count = static_cast<long long>(n.length);
  const long long slice = Frames(0.0227);
  Rng rng(n.seed);
  long long sliceStart = 0;
  double hz = 0.0, phase = 0.0, held = 0.0, pan = 0.0;
  int kind = 0, hold = 1;
  for (long long i = 0; i < w.End(count); ++i) {
    // Each slice draws a new sound. `sliceStart` moves on at once, so from here it holds the start
    // of the next slice; that is why the position within the slice is taken from `sliceStart -
    // slice`.
    if (i == sliceStart) {
      sliceStart += slice;
      // Kind 0 is a square wave, 1 the same square multiplied by a sine at an eighth of its pitch,
      // 2 is noise, and 3 matches no branch below and gives a silent slice.
      kind = rng.Below(4);
      hz = dsp::MidiHz(60.0 + 12.0 * rng.Below(4) + 7.0 * rng.Below(2));
      pan = rng.Signed() * 0.8;
      hold = 2 + rng.Below(10);
    }
    phase += hz / kRate;
    // Holds each value for 2 to 11 frames, which lowers the effective sample rate. The count runs
    // over the whole note, so a new slice can briefly keep the old value; its fade in from zero
    // covers that.
    if (i % hold == 0) {
      double s = 0.0;
      if (kind == 0 || kind == 1)
        s = (phase - std::floor(phase)) < 0.5 ? 0.6 : -0.6;
      if (kind == 2)
        s = rng.Signed() * 0.5;
      if (kind == 1)
        s *= SinTurns(phase * 0.125);
      // Rounds to steps of a quarter, so the square's 0.6 comes out as 0.5 and -0.6 as -0.5.
      held = std::floor(s * 4.0 + 0.5) / 4.0; // four levels a side: a crushed sound
    }
    const long long inSlice = i - (sliceStart - slice);
    const double g = n.velocity * EdgeFade(inSlice, slice, 40) * EdgeFade(i, count, 100);
    if (i >= w.Begin())
      w.Stereo(i, held * g * (1.0 - pan), held * g * (1.0 + pan));
  }
}

// Freeverb-style reverb: parallel damped combs into serial allpasses, per side.
struct Comb {
  // One delay length of samples. It must not be empty, since Tick reads before it checks the
  // index.
  std::vector<float> buffer;
  size_t index = 0;
  double store = 0.0;
  explicit Comb(size_t n) : buffer(n) {}
  double Tick(double in, double feedback, double damp) {
    const double out = buffer[index];
    // A one-pole low-pass inside the loop: a larger `damp` makes the highs die sooner than the
    // lows on each pass.
    store = out * (1.0 - damp) + store * damp;
    // The old sample has to be read before this overwrites it, which makes the delay exactly the
    // buffer's length. Feedback below 1 is what lets the tail die away.
    buffer[index] = static_cast<float>(in + store * feedback);
    if (++index == buffer.size())
      index = 0;
    return out;
  }
};

struct Allpass {
  std::vector<float> buffer;
  size_t index = 0;
  explicit Allpass(size_t n) : buffer(n) {}
  // Returns the delayed signal minus the input while half of the delayed signal circulates, so
  // each echo from the combs is smeared into several.
  double Tick(double in) {
    const double delayed = buffer[index];
    buffer[index] = static_cast<float>(in + delayed * 0.5);
    if (++index == buffer.size())
      index = 0;
    return delayed - in;
  }
};

} // namespace

// Adds one note to the mix. Notes only add to what is there, so they can be rendered in any order.
void RenderNote(const Note &note, Mix &mix) {
  struct Sends {
    double reverb, echo;
    bool ducked;
  };
  // The sends are settled first because the Writer needs them when it is built. Bass, pad, pluck,
  // choir and sub duck under the kick; drums, lead, bell and effects do not. Bass and sub also
  // stay dry, which keeps the low end clear.
  Sends s{0.0, 0.0, false};
  switch (note.voice) {
  case Voice::Kick:
    s = {0.02, 0.0, false};
    break;
  case Voice::Clap:
    s = {0.35, 0.05, false};
    break;
  case Voice::Snare:
    s = {0.25, 0.0, false};
    break;
  case Voice::Hat:
    s = {0.06, 0.0, false};
    break;
  case Voice::Crash:
    s = {0.25, 0.0, false};
    break;
  case Voice::ReverseCrash:
    s = {0.3, 0.0, false};
    break;
  case Voice::Bass:
    s = {0.0, 0.0, true};
    break;
  case Voice::Pad:
    s = {0.4, 0.0, true};
    break;
  case Voice::Pluck:
    s = {0.25, 0.4, true};
    break;
  case Voice::Lead:
    s = {0.3, 0.3, false};
    break;
  case Voice::Bell:
    s = {0.5, 0.45, false};
    break;
  case Voice::Choir:
    s = {0.6, 0.1, true};
    break;
  case Voice::Sub:
    s = {0.0, 0.0, true};
    break;
  case Voice::Riser:
    s = {0.3, 0.0, false};
    break;
  case Voice::Impact:
    s = {0.45, 0.0, false};
    break;
  case Voice::Glitch:
    s = {0.2, 0.3, false};
    break;
  case Voice::Whoosh:
    s = {0.3, 0.0, false};
    break;
  }
  // The whoosh pans itself as it goes.
  Note placed = note;
  // Centred, the Writer's gain is 1 on each side, so the renderer's moving pan passes through
  // unchanged. The renderer still gets the original note with its real pan.
  if (note.voice == Voice::Whoosh)
    placed.pan = 0.0;
  Writer w(mix, placed, s.reverb, s.echo, s.ducked);
  if (w.first >= static_cast<long long>(mix.Frames()))
    return;
  switch (note.voice) {
  case Voice::Kick:
    RenderKick(note, w);
    break;
  case Voice::Clap:
    RenderClap(note, w);
    break;
  case Voice::Snare:
    RenderSnare(note, w);
    break;
  case Voice::Hat:
    RenderHat(note, w);
    break;
  case Voice::Crash:
    RenderCrash(note, w, false);
    break;
  case Voice::ReverseCrash:
    RenderCrash(note, w, true);
    break;
  case Voice::Bass:
    RenderBass(note, w);
    break;
  case Voice::Pad:
    RenderPad(note, w);
    break;
  case Voice::Pluck:
    RenderPluck(note, w);
    break;
  case Voice::Lead:
    RenderLead(note, w);
    break;
  case Voice::Bell:
    RenderBell(note, w);
    break;
  case Voice::Choir:
    RenderChoir(note, w);
    break;
  case Voice::Sub:
    RenderSub(note, w);
    break;
  case Voice::Riser:
    RenderRiser(note, w);
    break;
  case Voice::Impact:
    RenderImpact(note, w);
    break;
  case Voice::Glitch:
    RenderGlitch(note, w);
    break;
  case Voice::Whoosh:
    RenderWhoosh(note, w);
    break;
  }
}

// A ping-pong echo: the mono send enters the left line only, and each line feeds the other. With
// feedback 0.42 and level 0.55, repeats come at about 0.55 left, 0.23 right and 0.10 left, before
// the filter's loss. `delayFrames` must be at least 1, as the lines cannot be empty.
void ApplyEcho(Mix &mix, double delayFrames, double feedback, double level) {
  const size_t delay = static_cast<size_t>(delayFrames);
  std::vector<float> left(delay), right(delay);
  size_t index = 0;
  double toneLeft = 0.0, toneRight = 0.0;
  for (size_t i = 0; i < mix.Frames(); ++i) {
    // Both outputs are read before either line is written, since each side's new value depends on
    // the other side's old one.
    const double outLeft = left[index];
    const double outRight = right[index];
    // Repeats lose their top, as a tape echo would.
    toneLeft += (outRight - toneLeft) * 0.45;
    toneRight += (outLeft - toneRight) * 0.45;
    left[index] = static_cast<float>(mix.echo[i] + toneLeft * feedback);
    right[index] = static_cast<float>(toneRight * feedback);
    if (++index == delay)
      index = 0;
    mix.left[i] += static_cast<float>(outLeft * level);
    mix.right[i] += static_cast<float>(outRight * level);
    // Half of the echo's mono average goes on to the reverb bus, so this has to run before
    // ApplyReverb reads it.
    mix.reverb[i] += static_cast<float>((outLeft + outRight) * level * 0.25);
  }
}

// Eight combs side by side build the tail and four allpasses in series thicken it. The differing
// lengths keep the echoes from falling together. The input is mono; the stereo width comes from
// the right side's delays being 23 frames longer.
void ApplyReverb(Mix &mix, double level) {
  const size_t combTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  const size_t allpassTuning[4] = {556, 441, 341, 225};
  const size_t spread = 23;
  std::vector<Comb> combsLeft, combsRight;
  std::vector<Allpass> allpassLeft, allpassRight;
  for (size_t n : combTuning) {
    combsLeft.emplace_back(n);
    combsRight.emplace_back(n + spread);
  }
  for (size_t n : allpassTuning) {
    allpassLeft.emplace_back(n);
    allpassRight.emplace_back(n + spread);
  }
  // The input is scaled down because the combs pile up: on a steady signal each settles at 1 / (1
  // - 0.86), about 7.1 times its input, and eight make about 57. Times 0.03 that is roughly 1.7
  // before `level`. Raising the feedback lengthens the tail and also makes it louder.
  const double feedback = 0.86, damp = 0.35, input = 0.03;
  for (size_t i = 0; i < mix.Frames(); ++i) {
    const double in = mix.reverb[i] * input;
    double l = 0.0, r = 0.0;
    for (size_t k = 0; k < 8; ++k) {
      l += combsLeft[k].Tick(in, feedback, damp);
      r += combsRight[k].Tick(in, feedback, damp);
    }
    for (size_t k = 0; k < 4; ++k) {
      l = allpassLeft[k].Tick(l);
      r = allpassRight[k].Tick(r);
    }
    mix.left[i] += static_cast<float>(l * level);
    mix.right[i] += static_cast<float>(r * level);
  }
}
