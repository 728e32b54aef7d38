// The synthesiser's building blocks: sample buffers, envelopes, gliding
// curves, deterministic noise, pitched voices (partials or vowel
// formants), filtered noise and the notes made of them. The recipes of the
// cues, loops and music (synth.cpp) are written with these.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/audio/synth.h"

namespace rt::synth::parts {

inline constexpr double kRate = kSampleRate;
inline constexpr float kPi = 3.14159265358979f;
inline constexpr int kBlock = 32;  // samples per control step

inline float midi(float note) { return 440.f * std::pow(2.f, (note - 69.f) / 12.f); }

// Deterministic white noise.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : s_(seed ? seed : 1) {}
  float next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_) / 2147483648.f - 1.f;
  }
  float uniform(float lo, float hi) { return lo + (next() * 0.5f + 0.5f) * (hi - lo); }

 private:
  std::uint32_t s_;
};

// Linear interpolation through (seconds, value) points; flat outside.
struct Curve {
  std::vector<std::pair<float, float>> pts;
  Curve(float v = 0) : pts{{0.f, v}} {}
  Curve(std::initializer_list<std::pair<float, float>> p) : pts(p) {}
  float at(float t) const {
    if (t <= pts.front().first) return pts.front().second;
    for (std::size_t i = 1; i < pts.size(); ++i)
      if (t < pts[i].first) {
        const float u = (t - pts[i - 1].first) / (pts[i].first - pts[i - 1].first);
        return pts[i - 1].second + (pts[i].second - pts[i - 1].second) * u;
      }
    return pts.back().second;
  }
};

// Attack (linear), exponential decay with time constant `decay` (0: none)
// and a linear release over the last `release` seconds of the note.
struct Env {
  float attack = 0.005f;
  float decay = 0;
  float release = 0.02f;
};

// Vector types for the inner loops: the synthesis budget is tight and the
// build does not ask the compiler to vectorise.
using F4 = float __attribute__((vector_size(16)));
using U4 = std::uint32_t __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

// dst[j] += src[j] * gain, four at a time.
inline void addScaled(float* dst, const float* src, long n, float gain) {
  long j = 0;
  for (; j + 4 <= n; j += 4) {
    F4 d, v;
    std::memcpy(&d, dst + j, sizeof d);
    std::memcpy(&v, src + j, sizeof v);
    d += v * gain;
    std::memcpy(dst + j, &d, sizeof d);
  }
  for (; j < n; ++j) dst[j] += src[j] * gain;
}

// A sample buffer; a wrapping one adds what runs past its end to its start.
class Buf {
 public:
  Buf(double seconds, bool wrap) : s(static_cast<std::size_t>(seconds * kRate)), wrap_(wrap) {}
  std::vector<float> s;
  long size() const { return static_cast<long>(s.size()); }
  // Adds `len` samples times `gain` from `at` on, in contiguous runs.
  void mix(long at, const float* src, long len, float gain = 1) {
    const long n = size();
    while (len > 0) {
      long i = at;
      if (wrap_) {
        i %= n;
        if (i < 0) i += n;
      } else if (i >= n) {
        return;
      } else if (i < 0) {
        const long skip = std::min(len, -i);
        src += skip;
        len -= skip;
        at += skip;
        continue;
      }
      const long run = std::min(len, n - i);
      addScaled(s.data() + i, src, run, gain);
      src += run;
      len -= run;
      at += run;
    }
  }

 private:
  bool wrap_;
};

// The envelope's level at sample j of a note n samples long. Voices read it
// once per control block and interpolate in between.
float envAt(const Env& e, long j, long n);

// Multiplies a block by the envelope, interpolated from its two ends.
void applyEnv(float* block, long len, const Env& e, long j0, long n, float gain);

// A pitched voice: partials at fixed ratios of a gliding pitch, or, with
// formants, the harmonics of the pitch weighted by two vowel resonances.
struct Voice {
  Curve pitch{440};
  std::vector<std::pair<float, float>> partials{{1.f, 1.f}};  // (ratio, amplitude)
  bool formants = false;
  Curve f1{700}, f2{1200};
  float bandwidth = 220;
  float vibratoRate = 0, vibratoDepth = 0;  // Hz, fraction of the pitch
  float roughness = 0;                      // noise on the amplitude (growl)
  Env env;
  float amp = 0.5f;
};

void voice(Buf& b, float start, float dur, const Voice& v, std::uint32_t seed = 7);

// Noise through a state-variable filter whose centre may glide.
struct Hiss {
  Curve centre{1000};
  float q = 1.0f;  // damping: small is narrow
  enum Mode { Band, Low, High } mode = Band;
  Env env;
  Curve gain{1};
  float amp = 0.5f;
};

void hiss(Buf& b, float start, float dur, const Hiss& h, std::uint32_t seed);

// A looping noise bed. The noise itself repeats with the loop, and the
// filter runs over it twice, keeping the second pass: its output is then
// periodic too, so the loop has no seam. `shape(t, centre, gain)` must be
// periodic over the loop.
void loopHiss(Buf& b, float q, Hiss::Mode mode, float amp, std::uint32_t seed,
              const std::function<void(float, float&, float&)>& shape);

// A plain note: partials at fixed ratios of a gliding pitch under one
// envelope. Most cues are one or two of these and a burst of noise.
void tone(Buf& b, float start, float dur, Curve pitch, Env env, float amp,
          std::vector<std::pair<float, float>> partials = {{1.f, 1.f}});

// A burst of filtered noise around a fixed or gliding centre.
void burst(Buf& b, float start, float dur, Curve centre, Env env, float amp, std::uint32_t seed,
           Hiss::Mode mode = Hiss::Band, float q = 1.0f);

// A bell or music-box note: slightly inharmonic partials, each decaying.
void bell(Buf& b, float start, float freq, float amp, float decay = 0.35f, float dur = 1.2f);

// A soft plucked note (bass, chords).
void pluck(Buf& b, float start, float freq, float amp, float decay, float dur,
           std::vector<std::pair<float, float>> partials = {{1.f, 1.f}, {2.f, 0.3f}, {3.f, 0.12f}});

// A sung vowel glide on a pitch: "yay" goes from an open "ah" to "ee".
Voice sung(float freq, float dur, float amp);

}  // namespace rt::synth::parts
