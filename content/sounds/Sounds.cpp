#include "content/sounds/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "engine/core/Log.h"

namespace content {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr float kPeak = 0.891f;  // -1 dBFS

using Signal = std::vector<float>;

Signal Silence(double seconds) { return Signal(static_cast<size_t>(seconds * kRate), 0.0f); }
double TimeOf(size_t i) { return static_cast<double>(i) / kRate; }
size_t IndexOf(double t) { return t <= 0 ? 0 : static_cast<size_t>(t * kRate); }

// xorshift64*: small, fast and the same on every platform, so clips are identical run to run.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double Uniform() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return static_cast<double>((s_ * 0x2545F4914F6CDD1Dull) >> 11) * (1.0 / 9007199254740992.0);
  }
  float Noise() { return static_cast<float>(2 * Uniform() - 1); }
  double Range(double a, double b) { return a + (b - a) * Uniform(); }

 private:
  uint64_t s_;
};

// Smooth random wobble in [-1, 1], a new target `hz` times a second.
class Wobble {
 public:
  Wobble(Rng& rng, double hz) : rng_(rng), step_(hz / kRate), a_(rng.Noise()), b_(rng.Noise()) {}
  float Next() {
    phase_ += step_;
    if (phase_ >= 1) {
      phase_ -= 1;
      a_ = b_;
      b_ = rng_.Noise();
    }
    return a_ + (b_ - a_) * static_cast<float>(0.5 - 0.5 * std::cos(kPi * phase_));
  }

 private:
  Rng& rng_;
  double step_, phase_ = 0;
  float a_, b_;
};

// RBJ biquads, transposed direct form II. Coefficients can be retuned while running.
class Biquad {
 public:
  void Lowpass(double hz, double q) { Set(hz, q, 0); }
  void Highpass(double hz, double q) { Set(hz, q, 1); }
  void Bandpass(double hz, double q) { Set(hz, q, 2); }  // 0 dB at the centre
  float operator()(float x) {
    float y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  void Set(double hz, double q, int kind) {
    double w = kTwoPi * std::clamp(hz, 10.0, kRate * 0.45) / kRate;
    double c = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    double b0, b1, b2;
    if (kind == 0) b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
    else if (kind == 1) b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
    else b0 = alpha, b1 = 0, b2 = -alpha;
    b0_ = float(b0 / a0), b1_ = float(b1 / a0), b2_ = float(b2 / a0);
    a1_ = float(-2 * c / a0), a2_ = float((1 - alpha) / a0);
  }
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// Attack as a quarter sine (no step), then exponential decay with time constant tau.
float Env(double t, double attack, double tau) {
  if (t < 0) return 0;
  if (t < attack) {
    double s = std::sin(0.5 * kPi * t / attack);
    return float(s * s);
  }
  return float(std::exp(-(t - attack) / tau));
}

// Rises over `attack`, holds, falls over `release` to end exactly at `length`.
float Swell(double t, double attack, double release, double length) {
  if (t <= 0 || t >= length) return 0;
  double a = t < attack ? std::sin(0.5 * kPi * t / attack) : 1.0;
  double r = t > length - release ? std::sin(0.5 * kPi * (length - t) / release) : 1.0;
  return float(a * a * r * r);
}

// A struck metal or hard body: decaying sine modes. Each starts at phase 0, so no step.
struct Mode {
  double hz, amp, tau;
};
void Ring(Signal& s, double at, std::initializer_list<Mode> modes, double gain) {
  for (const Mode& m : modes) {
    if (m.hz > 18000) continue;  // would alias near or past half the sample rate
    // Rotate a phasor each sample instead of calling sin/exp per sample.
    double w = kTwoPi * m.hz / kRate, r = std::exp(-1.0 / (m.tau * kRate));
    double cr = r * std::cos(w), ci = r * std::sin(w), re = 1, im = 0;
    size_t end = std::min(s.size(), IndexOf(at + 8 * m.tau));
    for (size_t i = IndexOf(at); i < end; ++i) {
      s[i] += float(gain * m.amp * im);
      double nr = re * cr - im * ci;
      im = re * ci + im * cr;
      re = nr;
    }
  }
}

// A burst of band-limited noise with an envelope.
void Burst(Signal& s, Rng& rng, double at, double attack, double tau, double lowHz, double highHz, double gain) {
  Biquad hp, lp;
  hp.Highpass(lowHz, 0.707);
  lp.Lowpass(highHz, 0.707);
  size_t end = std::min(s.size(), IndexOf(at + attack + 7 * tau));
  for (size_t i = IndexOf(at); i < end; ++i) s[i] += float(gain) * Env(TimeOf(i) - at, attack, tau) * lp(hp(rng.Noise()));
}

// A sine thump whose pitch glides from `fromHz` to `toHz` (time constant `glide`).
void Thump(Signal& s, double at, double fromHz, double toHz, double glide, double attack, double tau, double gain) {
  double phase = 0;
  size_t end = std::min(s.size(), IndexOf(at + attack + 7 * tau));
  for (size_t i = IndexOf(at); i < end; ++i) {
    double t = TimeOf(i) - at;
    phase += kTwoPi * (toHz + (fromHz - toHz) * std::exp(-t / glide)) / kRate;
    s[i] += float(gain * std::sin(phase)) * Env(t, attack, tau);
  }
}

// Sliding metal: bandpassed noise sweeping from one centre to another, grainy like friction.
void Scrape(Signal& s, Rng& rng, double from, double to, double fromHz, double toHz, double gain) {
  Biquad bp;
  Wobble grain(rng, 180);
  size_t a = IndexOf(from), b = std::min(s.size(), IndexOf(to));
  for (size_t i = a; i < b; ++i) {
    double u = double(i - a) / double(b - a);
    if ((i - a) % 32 == 0) bp.Bandpass(fromHz + (toHz - fromHz) * u, 1.8);
    float g = 0.45f + 0.55f * std::fabs(grain.Next());
    s[i] += float(gain) * Swell(TimeOf(i) - from, 0.012, 0.015, to - from) * g * bp(rng.Noise());
  }
}

// Removes DC and rumble, fades both edges, peak-normalises and converts.
eng::ClipRef Finish(std::string name, Signal s, double fadeIn = 0.002, double fadeOut = 0.02) {
  Biquad dc;
  dc.Highpass(25, 0.707);
  for (float& x : s) x = dc(x);
  size_t in = std::min(s.size(), IndexOf(fadeIn)), out = std::min(s.size(), IndexOf(fadeOut));
  for (size_t i = 0; i < in; ++i) s[i] *= float(0.5 - 0.5 * std::cos(kPi * double(i) / double(in)));
  for (size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= float(0.5 - 0.5 * std::cos(kPi * double(i) / double(out)));
  float peak = 0;
  for (float x : s) peak = std::max(peak, std::fabs(x));
  float scale = peak > 0 ? kPeak / peak : 0;
  auto clip = std::make_shared<eng::AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = kRate;
  clip->samples.resize(s.size());
  for (size_t i = 0; i < s.size(); ++i) clip->samples[i] = int16_t(std::lround(std::clamp(s[i] * scale, -1.0f, 1.0f) * 32767));
  return clip;
}

// ---- the rifle ---------------------------------------------------------------

eng::ClipRef Shot() {
  Rng rng(101);
  Signal s = Silence(1.2);
  const double t0 = 0.003;
  // The supersonic crack: an N-shaped pressure wave with a hiss of broadband noise.
  // Its edges are rounded by a lowpass so the wave stays a crack, not a digital step.
  Biquad round;
  round.Lowpass(7000, 0.707);
  for (size_t i = IndexOf(t0); i < IndexOf(t0 + 0.004); ++i) {
    double u = (TimeOf(i) - t0) / 0.0014;
    s[i] += round(u < 1 ? float(0.9 * (1 - 2 * u)) : 0.0f);
  }
  Burst(s, rng, t0, 0.0003, 0.006, 1800, 14000, 1.1);
  // The muzzle blast: a falling low boom and a midrange bang.
  Thump(s, t0, 120, 42, 0.05, 0.002, 0.13, 0.95);
  Burst(s, rng, t0, 0.001, 0.09, 30, 260, 2.2);
  Burst(s, rng, t0, 0.0006, 0.028, 350, 1500, 0.8);
  // The tail: the blast rolling back off the landscape, darker as it travels.
  Biquad tailLp, tailHp;
  tailHp.Highpass(90, 0.707);
  Wobble roll(rng, 9);
  for (size_t i = IndexOf(t0); i < s.size(); ++i) {
    double t = TimeOf(i) - t0;
    if (i % 32 == 0) tailLp.Lowpass(2200 * std::exp(-t / 0.35) + 350, 0.8);
    float env = Env(t - 0.012, 0.05, 0.27) * (0.65f + 0.35f * roll.Next());
    s[i] += 0.42f * env * tailLp(tailHp(rng.Noise()));
  }
  // Distinct echoes of the crack from far slopes.
  struct Echo {
    double delay, gain, cutoff;
  };
  for (Echo e : {Echo{0.11, 0.30, 3000}, Echo{0.23, 0.18, 2200}, Echo{0.41, 0.10, 1500}, Echo{0.66, 0.05, 1000}})
    Burst(s, rng, t0 + e.delay, 0.004, 0.03, 150, e.cutoff, e.gain);
  // A touch of saturation gives the blast weight without raising the peak.
  for (float& x : s) x = std::tanh(1.6f * x) / std::tanh(1.6f);
  return Finish("shot", std::move(s), 0.001, 0.08);
}

eng::ClipRef BoltOpen() {
  Rng rng(202);
  Signal s = Silence(0.38);
  // Handle lifted: a light click.
  Ring(s, 0.01, {{2350, 1.0, 0.012}, {3900, 0.7, 0.009}, {6100, 0.5, 0.006}, {8700, 0.3, 0.004}}, 0.5);
  Burst(s, rng, 0.01, 0.0003, 0.0015, 3000, 9000, 0.5);
  // Drawn back along the receiver, ending against the stop.
  Scrape(s, rng, 0.06, 0.19, 2200, 3400, 0.22);
  Ring(s, 0.195, {{1250, 1.0, 0.025}, {2650, 0.8, 0.018}, {4300, 0.6, 0.012}, {7100, 0.35, 0.007}}, 0.8);
  Burst(s, rng, 0.195, 0.0005, 0.008, 60, 600, 0.7);
  Burst(s, rng, 0.195, 0.0003, 0.002, 2500, 10000, 0.5);
  return Finish("boltOpen", std::move(s));
}

eng::ClipRef BoltClose() {
  Rng rng(303);
  Signal s = Silence(0.36);
  Scrape(s, rng, 0.01, 0.095, 3400, 2400, 0.24);
  // Chambering: the heaviest hit of the cycle.
  Ring(s, 0.1, {{980, 1.0, 0.03}, {2150, 0.8, 0.022}, {3600, 0.6, 0.014}, {5900, 0.4, 0.008}}, 0.8);
  Burst(s, rng, 0.1, 0.0006, 0.012, 50, 420, 1.0);
  Burst(s, rng, 0.1, 0.0003, 0.002, 2500, 10000, 0.5);
  // Handle turned down: the lock clicks.
  Ring(s, 0.23, {{2700, 0.7, 0.010}, {4500, 0.5, 0.007}, {7300, 0.3, 0.004}}, 0.55);
  Burst(s, rng, 0.23, 0.0003, 0.0015, 3000, 9000, 0.35);
  return Finish("boltClose", std::move(s));
}

eng::ClipRef ReloadStart() {
  Rng rng(404);
  Signal s = Silence(0.5);
  Ring(s, 0.01, {{3100, 0.6, 0.008}, {5200, 0.4, 0.005}}, 0.5);
  Burst(s, rng, 0.01, 0.0003, 0.0015, 3000, 9000, 0.3);
  Scrape(s, rng, 0.04, 0.16, 1400, 1900, 0.14);
  // The magazine comes free: a dull, hollow clunk and a small rattle.
  Ring(s, 0.17, {{310, 1.0, 0.045}, {740, 0.7, 0.03}, {1350, 0.5, 0.02}, {2600, 0.3, 0.01}}, 0.7);
  Burst(s, rng, 0.17, 0.0008, 0.015, 40, 500, 1.1);
  Ring(s, 0.26, {{1800, 0.3, 0.01}, {2900, 0.2, 0.007}}, 0.6);
  Ring(s, 0.3, {{1700, 0.2, 0.01}, {3100, 0.15, 0.006}}, 0.6);
  return Finish("reloadStart", std::move(s));
}

eng::ClipRef ReloadEnd() {
  Rng rng(505);
  Signal s = Silence(0.5);
  Scrape(s, rng, 0.01, 0.12, 1300, 1900, 0.16);
  // Seated: a solid clunk, then the latch snaps.
  Ring(s, 0.14, {{280, 1.0, 0.05}, {690, 0.8, 0.035}, {1500, 0.5, 0.02}, {3300, 0.35, 0.009}}, 0.75);
  Burst(s, rng, 0.14, 0.0008, 0.018, 40, 450, 1.2);
  Ring(s, 0.2, {{3400, 0.6, 0.009}, {5600, 0.45, 0.006}, {8200, 0.25, 0.004}}, 0.6);
  Burst(s, rng, 0.2, 0.0003, 0.0015, 3500, 10000, 0.35);
  return Finish("reloadEnd", std::move(s));
}

// ---- shells and impacts ---------------------------------------------------------

eng::ClipRef ShellDrop(int variant) {
  Rng rng(600 + variant);
  Signal s = Silence(0.5);
  // A brass tube rings at free-bar ratios; each bounce is shorter and softer.
  double f0 = rng.Range(2400, 3400);
  double at = 0.005, gap = rng.Range(0.1, 0.14), amp = 1;
  while (at < 0.36 && amp > 0.03) {
    Ring(s, at, {{f0, rng.Range(0.6, 1.0), 0.06}, {f0 * 2.756, rng.Range(0.3, 0.7), 0.04},
                 {f0 * 5.404, rng.Range(0.2, 0.5), 0.022}, {f0 * 8.933, rng.Range(0.1, 0.3), 0.012}},
         0.4 * amp);
    Burst(s, rng, at, 0.0002, 0.0008, 6000, 16000, 0.25 * amp);
    at += gap * rng.Range(0.85, 1.15);
    gap *= 0.68;
    amp *= rng.Range(0.45, 0.6);
  }
  return Finish("shellDrop" + std::to_string(variant + 1), std::move(s), 0.002, 0.03);
}

eng::ClipRef FleshImpact(int variant) {
  Rng rng(700 + variant);
  Signal s = Silence(0.35);
  const double t0 = 0.003;
  Thump(s, t0, rng.Range(80, 95), 45, 0.04, 0.002, 0.045, 1.0);
  Burst(s, rng, t0, 0.001, 0.035, 40, 700, 1.6);
  Burst(s, rng, t0, 0.0003, 0.003, 2500, 9000, 0.35);
  // Wet: short squelching droplets, thinning out.
  Biquad bp;
  bp.Bandpass(rng.Range(1100, 1800), 2.0);
  double drop = t0 + 0.008;
  while (drop < 0.2) {
    double len = rng.Range(0.003, 0.009), g = 0.6 * std::exp(-(drop - t0) / 0.06);
    for (size_t i = IndexOf(drop); i < std::min(s.size(), IndexOf(drop + len)); ++i) {
      double u = (TimeOf(i) - drop) / len;
      s[i] += float(g * std::sin(kPi * u) * std::sin(kPi * u)) * bp(rng.Noise()) * 2.0f;
    }
    drop += rng.Range(0.006, 0.025) * (1 + 4 * (drop - t0));
  }
  return Finish("fleshImpact" + std::to_string(variant + 1), std::move(s), 0.001, 0.03);
}

eng::ClipRef GroundImpact(int variant) {
  Rng rng(800 + variant);
  Signal s = Silence(0.5);
  const double t0 = 0.003;
  Thump(s, t0, rng.Range(60, 72), 40, 0.05, 0.002, 0.05, 0.7);
  Burst(s, rng, t0, 0.0008, 0.02, 40, 1500, 1.2);
  // Dust and grit sprayed up: a grainy hiss that settles.
  Biquad hp, lp;
  hp.Highpass(1500, 0.6);
  lp.Lowpass(6500, 0.6);
  Wobble grain(rng, 260);
  for (size_t i = IndexOf(t0); i < s.size(); ++i) {
    float g = std::max(0.0f, grain.Next());
    s[i] += 0.4f * Env(TimeOf(i) - t0, 0.01, 0.13) * (0.3f + g * g * 2.0f) * lp(hp(rng.Noise()));
  }
  // Pebbles landing.
  for (int k = 0; k < 6; ++k) {
    double at = rng.Range(0.06, 0.36);
    Burst(s, rng, at, 0.0002, 0.002, 2000, 5000, 0.3 * std::exp(-(at - 0.06) / 0.15));
  }
  return Finish("groundImpact" + std::to_string(variant + 1), std::move(s), 0.001, 0.03);
}

// ---- voices ---------------------------------------------------------------------

struct Vowel {
  double f1, f2, f3;
};
constexpr Vowel kOo{300, 870, 2240}, kUh{640, 1190, 2390}, kAa{730, 1090, 2440}, kOh{570, 840, 2410};

// A vowel from a glottal buzz: a band-limited sawtooth (polyBLEP) whose pitch
// follows `pitch(t)`, plus breath noise, through three formant resonators that
// glide from vowel to vowel. `rough` adds growl: period-doubling and flutter.
struct VoiceSettings {
  double length, attack, release;
  std::vector<Vowel> vowels;  // spread evenly over the length
  double formantScale, breath, rough, drive, brightness;
};

template <class PitchFn>
Signal Voice(Rng& rng, const VoiceSettings& v, PitchFn pitch) {
  Signal s = Silence(v.length);
  Biquad f[3], air;
  air.Lowpass(v.brightness, 0.707);
  Wobble flutter(rng, 35), shimmer(rng, 60);
  double phase = 0, sub = 0;
  const double gains[3] = {1.0, 0.55, 0.3};
  for (size_t i = 0; i < s.size(); ++i) {
    double t = TimeOf(i);
    if (i % 32 == 0) {
      double pos = t / v.length * double(v.vowels.size() - 1);
      size_t k = std::min(size_t(pos), v.vowels.size() - 2);
      double u = pos - double(k);
      u = u * u * (3 - 2 * u);
      const Vowel &a = v.vowels[k], &b = v.vowels[k + 1];
      double fs[3] = {a.f1 + (b.f1 - a.f1) * u, a.f2 + (b.f2 - a.f2) * u, a.f3 + (b.f3 - a.f3) * u};
      for (int j = 0; j < 3; ++j) f[j].Bandpass(fs[j] * v.formantScale, fs[j] * v.formantScale / 90.0);
    }
    double hz = pitch(t), dt = hz / kRate;
    phase += dt;
    if (phase >= 1) phase -= 1;
    sub += 0.5 * dt;
    if (sub >= 1) sub -= 1;
    double saw = 2 * phase - 1;
    if (phase < dt) {
      double x = phase / dt;
      saw -= x + x - x * x - 1;
    } else if (phase > 1 - dt) {
      double x = (phase - 1) / dt;
      saw -= x * x + x + x + 1;
    }
    // Growl: every other period weaker (subharmonic) and a fast irregular flutter.
    double growl = 1 - v.rough * (0.5 + 0.5 * std::sin(kTwoPi * sub)) * 0.6 - v.rough * 0.3 * std::fabs(flutter.Next());
    float src = float(saw * growl) + float(v.breath) * rng.Noise() * (0.7f + 0.3f * shimmer.Next());
    float y = 0;
    for (int j = 0; j < 3; ++j) y += float(gains[j]) * f[j](src);
    y = std::tanh(float(v.drive) * y);
    s[i] = air(y) * Swell(t, v.attack, v.release, v.length);
  }
  return s;
}

eng::ClipRef Groan(int variant) {
  Rng rng(900 + variant);
  static const std::vector<Vowel> kShapes[3] = {{kOo, kUh, kAa, kOh, kOo}, {kUh, kAa, kAa, kOh}, {kOh, kOo, kUh, kOh, kOo}};
  const double lengths[3] = {1.3, 1.1, 1.45}, bases[3] = {78, 92, 68};
  VoiceSettings v{lengths[variant], 0.18, 0.35, kShapes[variant], 0.85, 0.35, 0.8, 2.5, 3200};
  double base = bases[variant], len = v.length;
  Wobble jitter(rng, 11);
  Signal s = Voice(rng, v, [&](double t) {
    double u = t / len;
    double contour = u < 0.3 ? 1 + 0.15 * u / 0.3 : 1.15 - 0.4 * (u - 0.3);
    return base * contour * (1 + 0.02 * std::sin(kTwoPi * 5 * t) + 0.04 * jitter.Next());
  });
  // Chest rumble under the voice.
  Biquad lp;
  lp.Lowpass(140, 0.707);
  for (size_t i = 0; i < s.size(); ++i) s[i] += 0.5f * Swell(TimeOf(i), 0.2, 0.4, len) * lp(rng.Noise());
  return Finish("groan" + std::to_string(variant + 1), std::move(s), 0.005, 0.05);
}

eng::ClipRef Scream() {
  Rng rng(1000);
  const double len = 1.5;
  VoiceSettings v{len, 0.05, 0.3, {kUh, kAa, kAa, kAa, kUh}, 1.2, 0.6, 0.65, 3.0, 6000};
  Wobble jitter(rng, 23), drift(rng, 3);
  // Pitch breaks: the voice cracks upward for a moment, a few times.
  double breaks[3] = {rng.Range(0.3, 0.5), rng.Range(0.7, 0.9), rng.Range(1.05, 1.2)};
  Signal s = Voice(rng, v, [&](double t) {
    double hz = t < 0.15 ? 260 + 260 * std::sin(0.5 * kPi * t / 0.15) : 520 - 140 * (t - 0.15) / 1.05;
    if (t > 1.2) hz = 380 - 80 * (t - 1.2) / 0.3;
    for (double b : breaks)
      if (t > b && t < b + 0.06) hz *= 1 + 0.3 * std::sin(kPi * (t - b) / 0.06);
    return hz * (1 + 0.08 * jitter.Next() + 0.04 * drift.Next());
  });
  return Finish("scream", std::move(s), 0.005, 0.05);
}

// ---- the warning -------------------------------------------------------------

// A heartbeat: "lub", then a softer, higher "dub" 0.17 s later. Each beat is
// a low sine that sags in pitch, driven a little so a phone's small speaker
// still gives its overtones, over a muffled knock of noise.
eng::ClipRef Heartbeat() {
  Rng rng(1100);
  Signal s = Silence(0.6);
  struct Beat {
    double at, hz, gain;
  } beats[] = {{0.0, 52, 1.0}, {0.17, 64, 0.7}};
  Biquad knock;
  knock.Lowpass(260, 0.8);
  for (const Beat& b : beats) {
    double phase = 0;
    for (size_t i = IndexOf(b.at); i < s.size(); ++i) {
      double t = TimeOf(i) - b.at;
      phase += kTwoPi * b.hz * (1 + 0.6 * std::exp(-t / 0.025)) / kRate;
      float body = Env(t, 0.006, 0.07) * float(std::sin(phase));
      float skin = Env(t, 0.002, 0.018) * knock(rng.Noise());
      s[i] += float(b.gain) * std::tanh(2.2f * body + 0.8f * skin);
    }
  }
  return Finish("heartbeat", std::move(s), 0.002, 0.08);
}

GameSounds Build() {
  GameSounds g;
  g.shot = Shot();
  g.boltOpen = BoltOpen();
  g.boltClose = BoltClose();
  g.reloadStart = ReloadStart();
  g.reloadEnd = ReloadEnd();
  for (int i = 0; i < 3; ++i) g.groan[i] = Groan(i);
  g.scream = Scream();
  g.heartbeat = Heartbeat();
  for (int i = 0; i < 4; ++i) g.shellDrops.push_back(ShellDrop(i));
  for (int i = 0; i < 3; ++i) g.fleshImpacts.push_back(FleshImpact(i));
  for (int i = 0; i < 3; ++i) g.groundImpacts.push_back(GroundImpact(i));
  return g;
}

}  // namespace

namespace {

// ---- the bank: the same clips as synthesised, stored by the build ------------
//   "HOLDSNDB" u32 version, u32 clip count, then per clip: u32 name length,
//   the name, u32 sample rate, u32 sample count, the int16 samples.
// Host byte order: the bank is written next to the binary that reads it.

constexpr char kBankMagic[8] = {'H', 'O', 'L', 'D', 'S', 'N', 'D', 'B'};
constexpr uint32_t kBankVersion = 1;
constexpr uint32_t kMaxBankSamples = 10 * kRate;  // no clip is longer than 10 s

std::filesystem::path& BankPath() {
  static std::filesystem::path path;
  return path;
}

// Every clip slot in a fixed order: the bank's order.
std::vector<eng::ClipRef*> Slots(GameSounds& g) {
  std::vector<eng::ClipRef*> slots{&g.shot, &g.boltOpen, &g.boltClose, &g.reloadStart, &g.reloadEnd,
                                   &g.groan[0], &g.groan[1], &g.groan[2], &g.scream, &g.heartbeat};
  g.shellDrops.resize(4);
  g.fleshImpacts.resize(3);
  g.groundImpacts.resize(3);
  for (auto* list : {&g.shellDrops, &g.fleshImpacts, &g.groundImpacts})
    for (eng::ClipRef& c : *list) slots.push_back(&c);
  return slots;
}

// The bank's sounds, or nothing when the file is missing, of another version
// or damaged in any way (then logged).
std::optional<GameSounds> ReadBank(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  auto fail = [&](const char* why) {
    eng::Log::Warning("sounds: the bank " + file.string() + " is " + why + "; synthesising them instead");
    return std::nullopt;
  };
  auto u32 = [&](uint32_t& v) { return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), sizeof v)); };
  char magic[8] = {};
  uint32_t version = 0, count = 0;
  if (!in.read(magic, sizeof magic) || std::memcmp(magic, kBankMagic, sizeof magic) != 0 || !u32(version))
    return fail("not a sound bank");
  if (version != kBankVersion) return fail("of another version");
  GameSounds g;
  std::vector<eng::ClipRef*> slots = Slots(g);
  if (!u32(count) || count != slots.size()) return fail("for another set of sounds");
  for (eng::ClipRef* slot : slots) {
    uint32_t nameLength = 0, rate = 0, samples = 0;
    if (!u32(nameLength) || nameLength > 64) return fail("damaged");
    auto clip = std::make_shared<eng::AudioClip>();
    clip->name.resize(nameLength);
    if (!in.read(clip->name.data(), nameLength) || !u32(rate) || !u32(samples)) return fail("damaged");
    if (rate != static_cast<uint32_t>(kRate) || samples > kMaxBankSamples) return fail("damaged");
    clip->sampleRate = kRate;
    clip->samples.resize(samples);
    if (!in.read(reinterpret_cast<char*>(clip->samples.data()), static_cast<std::streamsize>(samples * sizeof(int16_t))))
      return fail("cut short");
    *slot = std::move(clip);
  }
  if (in.peek() != std::char_traits<char>::eof()) return fail("longer than its clips");
  return g;
}

}  // namespace

const GameSounds& Sounds() {
  static const GameSounds sounds = [] {
    if (!BankPath().empty())
      if (std::optional<GameSounds> banked = ReadBank(BankPath())) return std::move(*banked);
    return Build();
  }();
  return sounds;
}

void UseSoundBank(std::filesystem::path file) { BankPath() = std::move(file); }

bool WriteSoundBank(const std::filesystem::path& file) {
  GameSounds g = Build();
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), sizeof v); };
  out.write(kBankMagic, sizeof kBankMagic);
  u32(kBankVersion);
  std::vector<eng::ClipRef*> slots = Slots(g);
  u32(static_cast<uint32_t>(slots.size()));
  for (eng::ClipRef* slot : slots) {
    const eng::AudioClip& c = **slot;
    u32(static_cast<uint32_t>(c.name.size()));
    out.write(c.name.data(), static_cast<std::streamsize>(c.name.size()));
    u32(static_cast<uint32_t>(c.sampleRate));
    u32(static_cast<uint32_t>(c.samples.size()));
    out.write(reinterpret_cast<const char*>(c.samples.data()), static_cast<std::streamsize>(c.samples.size() * sizeof(int16_t)));
  }
  out.close();
  if (!out) {
    eng::Log::Error("sounds: cannot write the bank " + file.string());
    return false;
  }
  return true;
}

}  // namespace content
