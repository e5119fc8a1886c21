// Small signal-processing pieces for the soundtrack synthesizer.
//
// The transcendental functions are our own polynomials on top of exact operations (floor,
// ldexp, sqrt), so the samples do not depend on the C library's libm.
#pragma once

#include <cmath>
#include <cstdint>

namespace dsp {

constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLn2 = 0.6931471805599453;

inline double Exp(double x) {
  if (x < -700.0)
    return 0.0;
  if (x > 700.0)
    x = 700.0;
  const double k = std::floor(x * 1.4426950408889634 + 0.5);
  const double r = x - k * kLn2; // |r| <= ln2 / 2
  double t = 1.0 / 39916800.0;
  t = t * r + 1.0 / 3628800.0;
  t = t * r + 1.0 / 362880.0;
  t = t * r + 1.0 / 40320.0;
  t = t * r + 1.0 / 5040.0;
  t = t * r + 1.0 / 720.0;
  t = t * r + 1.0 / 120.0;
  t = t * r + 1.0 / 24.0;
  t = t * r + 1.0 / 6.0;
  t = t * r + 0.5;
  t = t * r + 1.0;
  t = t * r + 1.0;
  return std::ldexp(t, static_cast<int>(k));
}

inline double Exp2(double x) {
  return Exp(x * kLn2);
}

inline double MidiHz(double note) {
  return 440.0 * Exp2((note - 69.0) / 12.0);
}

inline double DbToGain(double db) {
  return Exp(db * 0.11512925464970229);
}

// sin(2 pi turns).
inline double SinTurns(double turns) {
  double x = turns - std::floor(turns);
  if (x > 0.75) {
    x -= 1.0;
  } else if (x > 0.25) {
    x = 0.5 - x;
  }
  const double t = x * kTwoPi; // |t| <= pi / 2
  const double t2 = t * t;
  double p = -1.0 / 39916800.0;
  p = p * t2 + 1.0 / 362880.0;
  p = p * t2 - 1.0 / 5040.0;
  p = p * t2 + 1.0 / 120.0;
  p = p * t2 - 1.0 / 6.0;
  p = p * t2 + 1.0;
  return t * p;
}

inline double CosTurns(double turns) {
  return SinTurns(turns + 0.25);
}

// Per-sample factor of an exponential decay that falls to 1/e in `seconds`.
inline double DecayFactor(double seconds) {
  return Exp(-1.0 / (seconds * kRate));
}

// An exponential decay from 1, one step per sample: Next() gives exp(-i / (seconds * rate)).
struct Decay {
  double value = 1.0;
  double factor;
  explicit Decay(double seconds) : factor(DecayFactor(seconds)) {}
  double Next() {
    const double v = value;
    value *= factor;
    return v;
  }
};

// Smooth saturation: linear near zero, approaching +-1.
inline double SoftClip(double x) {
  const double e = Exp(-2.0 * std::fabs(x));
  const double t = (1.0 - e) / (1.0 + e);
  return x < 0 ? -t : t;
}

// xorshift: one fixed sequence per seed, no dependence on the platform's rand().
struct Rng {
  uint32_t state;
  explicit Rng(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Uniform in [0, 1).
  double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }
  // Uniform in [-1, 1).
  double Signed() { return Unit() * 2.0 - 1.0; }
  int Below(int n) { return static_cast<int>(Unit() * n); }
};

// Band-limited sawtooth: the polynomial step correction hides most of the aliasing.
inline double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

struct Saw {
  double phase = 0.0;
  double Tick(double dt) {
    const double out = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
    phase += dt;
    if (phase >= 1.0)
      phase -= 1.0;
    return out;
  }
};

// Trapezoidal state-variable filter: stable under fast cutoff changes, which the bass and
// the risers need.
struct Svf {
  double ic1 = 0.0, ic2 = 0.0;
  double a1 = 0.0, a2 = 0.0, a3 = 0.0, k = 1.0;
  double low = 0.0, band = 0.0, high = 0.0;

  void Set(double hz, double q) {
    if (hz > 19000.0)
      hz = 19000.0;
    if (hz < 10.0)
      hz = 10.0;
    const double turns = hz / kRate * 0.5; // pi * f / fs, in turns of 2 pi
    const double g = SinTurns(turns) / CosTurns(turns);
    k = 1.0 / q;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  void Tick(double v0) {
    const double v3 = v0 - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    low = v2;
    band = v1;
    high = v0 - k * v1 - v2;
  }
};

} // namespace dsp
