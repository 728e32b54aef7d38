/*
 * Turns note descriptions into samples added to a Buf, working in control blocks of 32 samples.
 * For each block a voice reads its pitch and weights, aims its oscillators, renders the partials,
 * applies the envelope and mixes the result in; filtered noise takes the same path with a filter
 * in place of the oscillators. Phases, last weights and filter state live in the note's own call
 * and carry from block to block, so blocks must be rendered in order. The looping bed adds
 * straight to the buffer with no envelope.
 */
#include "platform/audio/synth_parts.h"

#include <algorithm>

namespace rt::synth::parts {

namespace {

// Sizes the fixed arrays below, so no count may exceed it. At 250 Hz the 24th harmonic lies at
// 6000 Hz, where the formant taper reaches zero; for lower pitches this limit ends the series
// first.
constexpr int kMaxHarm = 24;

// sin(2 pi x) for four phases x = p / 2^32 in [-0.5, 0.5) at once: folded
// into [-0.25, 0.25] and a 9th-order odd polynomial (error below 4e-6).

inline F4 sinCycles(U4 phase) {
  // Reading the phase as signed puts it in [-0.5, 0.5) cycles. The folds use the sine's symmetry:
  // 0.4 becomes 0.1, which has the same sine.
  F4 x = __builtin_convertvector(reinterpret_cast<I4&>(phase), F4) * (1.f / 4294967296.f);
  x = x > 0.25f ? 0.5f - x : x;
  x = x < -0.25f ? -0.5f - x : x;
  const F4 z = x * x;
  return x * (6.28318531f +
              z * (-41.3417022f + z * (81.6052492f + z * (-76.7058597f + z * 42.0586939f))));
}

// One sine partial: a 32-bit phase that wraps by itself. Glides and
// vibrato re-aim it once per control block.
struct Osc {
  std::uint32_t phase = 0, inc = 0;
  void aim(double cyclesPerSample) {
    // A partial at or above half the sample rate would alias to a wrong pitch, so it gets a zero
    // step, which marks it silent.
    inc = cyclesPerSample < 0.5 ? static_cast<std::uint32_t>(cyclesPerSample * 4294967296.0) : 0;
  }
  bool silent() const { return inc == 0; }
};

class Svf {
 public:
  // The filter coefficient for a centre frequency (once per control step).
  static float coefficient(float centre) {
    return 2 * std::sin(kPi * std::min(centre, 16000.f) / static_cast<float>(kRate));
  }
  float step(float in, float f, float q, Hiss::Mode mode) {
    // The order matters: low_ moves first, high is taken from the new low_, and band_ then moves
    // by that high.
    low_ += f * band_;
    const float high = in - low_ - q * band_;
    band_ += f * high;
    return mode == Hiss::Band ? band_ : (mode == Hiss::Low ? low_ : high);
  }

 private:
  float low_ = 0, band_ = 0;
};

// The weights of the harmonics of pitch f under the voice's two vowel
// resonances at time t.
void formantWeights(const Voice& v, float t, float f, float* weights) {
  // Harmonics weighted by two vowel resonances. The top ones fade out
  // towards 6 kHz (they add little but cost); fading rather than
  // cutting keeps a gliding pitch from clicking as harmonics cross.
  const float a = v.f1.at(t), c = v.f2.at(t);
  float sum = 0;
  for (int k = 0; k < kMaxHarm; ++k) {
    const float hf = f * static_cast<float>(k + 1);
    // Full weight up to 4500 Hz, none from 6000 Hz: at a pitch of 440 the 12th harmonic, 5280 Hz,
    // keeps 0.48 and the 14th is dropped.
    const float taper = std::clamp((6000 - hf) / 1500, 0.f, 1.f);
    const float d1 = (hf - a) / v.bandwidth, d2 = (hf - c) / (v.bandwidth * 1.3f);
    weights[k] = taper == 0 ? 0
                            : taper * (std::exp(-d1 * d1) + 0.6f * std::exp(-d2 * d2) +
                                       0.04f / static_cast<float>(k + 1));
    sum += weights[k];
  }
  // Scaling the weights to a sum of 2.2 keeps the level steady while the resonances move. The
  // floor avoids dividing by zero when the taper has removed every harmonic.
  for (int k = 0; k < kMaxHarm; ++k) weights[k] *= 2.2f / std::max(sum, 1e-3f);
}

// One control block of the partials that sound, into `block`: each weight
// glides from its value in the last block (`previous`, updated) to this one.
void renderPartials(Osc* osc, const float* weights, float* previous, int count, long len, float* block) {
  std::uint32_t ph[kMaxHarm], inc[kMaxHarm];
  float w0[kMaxHarm], dw[kMaxHarm];
  int active = 0;
  for (int k = 0; k < count; ++k) {
    // A partial whose weight has just become zero is still rendered for one block, so that it
    // ramps out instead of stopping dead.
    if ((weights[k] != 0 || previous[k] != 0) && !osc[k].silent()) {
      ph[active] = osc[k].phase;
      inc[active] = osc[k].inc;
      w0[active] = previous[k];
      dw[active++] = (weights[k] - previous[k]) / kBlock;
    }
    // Skipped partials advance too, so one that returns has the phase it would have had. The
    // unsigned product wraps in whole cycles, which loses nothing.
    osc[k].phase += osc[k].inc * static_cast<std::uint32_t>(len);
    previous[k] = weights[k];
  }
  F4 acc[kBlock / 4] = {};
  for (int k = 0; k < active; ++k) {
    const std::uint32_t dp = inc[k];
    U4 p = U4{0, 1, 2, 3} * dp + ph[k];
    const std::uint32_t dp4 = dp * 4;
    F4 wk = F4{0, 1, 2, 3} * dw[k] + w0[k];
    for (int q = 0; q < kBlock / 4; ++q) {
      acc[q] += wk * sinCycles(p);
      p += dp4;
      wk += dw[k] * 4;
    }
  }
  // All 32 samples are written even when len is shorter, so block must have room for kBlock.
  for (int q = 0; q < kBlock / 4; ++q)
    for (int e = 0; e < 4; ++e) block[q * 4 + e] = acc[q][e];
}

}  // namespace

float envAt(const Env& e, long j, long n) {
  // Callers also ask for the level at a block's far end, which may lie at or past the end of the
  // note.
  if (j >= n) return 0;
  const float t = static_cast<float>(j / kRate);
  float a = e.attack > 0 && t < e.attack ? t / e.attack : 1.f;
  if (e.decay > 0 && t > e.attack) a *= std::exp(-(t - e.attack) / e.decay);
  const float left = static_cast<float>((n - j) / kRate);
  // The stages multiply, so in a short note attack and release may overlap. With a release of 0.02
  // s, the factor is 0.5 when 0.01 s is left.
  if (e.release > 0 && left < e.release) a *= left / e.release;
  return a;
}

void applyEnv(float* block, long len, const Env& e, long j0, long n, float gain) {
  const float e0 = envAt(e, j0, n) * gain;
  // The far end is a full block away even when len is shorter, which keeps the slope per sample
  // right. With a constant gain, each block starts at the level the last one was heading for.
  const float e1 = envAt(e, j0 + kBlock, n) * gain;
  const float step = (e1 - e0) / kBlock;
  long j = 0;
  for (F4 ramp = F4{0, 1, 2, 3} * step + e0; j + 4 <= len; j += 4, ramp += step * 4) {
    F4 x;
    std::memcpy(&x, block + j, sizeof x);
    x *= ramp;
    std::memcpy(block + j, &x, sizeof x);
  }
  for (; j < len; ++j) block[j] *= e0 + step * static_cast<float>(j);
}

void voice(Buf& b, float start, float dur, const Voice& v, std::uint32_t seed) {
  const long i0 = static_cast<long>(start * kRate);
  const long n = static_cast<long>(dur * kRate);
  Noise rough(seed);
  float roughLevel = 0;
  Osc osc[kMaxHarm];
  float weights[kMaxHarm] = {};
  float previous[kMaxHarm] = {};
  float ratios[kMaxHarm] = {};
  int count = 0;
  if (!v.formants) {
    // Partials beyond the first 24 are ignored.
    count = std::min(kMaxHarm, static_cast<int>(v.partials.size()));
    for (int k = 0; k < count; ++k) {
      ratios[k] = v.partials[static_cast<std::size_t>(k)].first;
      weights[k] = v.partials[static_cast<std::size_t>(k)].second;
    }
  } else {
    count = kMaxHarm;
    for (int k = 0; k < count; ++k) ratios[k] = static_cast<float>(k + 1);
  }
  float block[kBlock] = {};
  for (long j0 = 0; j0 < n; j0 += kBlock) {
    const float t = static_cast<float>(j0 / kRate);
    float f = v.pitch.at(t);
    if (v.vibratoDepth > 0) f *= 1 + v.vibratoDepth * std::sin(2 * kPi * v.vibratoRate * t);
    if (v.formants) formantWeights(v, t, f, weights);
    // Without this the first block would ramp up from zero weights, softening the onset that the
    // envelope is meant to shape.
    if (j0 == 0) std::copy(weights, weights + kMaxHarm, previous);
    for (int k = 0; k < count; ++k) osc[k].aim(f * ratios[k] / kRate);
    const long len = std::min<long>(kBlock, n - j0);
    renderPartials(osc, weights, previous, count, len, block);
    if (v.roughness > 0) {
      for (long j = 0; j < len; ++j) {
        // Moves 2 percent of the way to fresh noise per sample, so the amplitude wavers slowly
        // instead of hissing. The level carries across blocks.
        roughLevel += (rough.next() - roughLevel) * 0.02f;
        block[j] *= 1 + v.roughness * roughLevel * 4;
      }
    }
    applyEnv(block, len, v.env, j0, n, v.amp);
    b.mix(i0 + j0, block, len);
  }
}

void hiss(Buf& b, float start, float dur, const Hiss& h, std::uint32_t seed) {
  const long i0 = static_cast<long>(start * kRate);
  const long n = static_cast<long>(dur * kRate);
  Noise noise(seed);
  Svf svf;
  float block[kBlock];
  for (long j0 = 0; j0 < n; j0 += kBlock) {
    const float t = static_cast<float>(j0 / kRate);
    const float f = Svf::coefficient(h.centre.at(t));
    const long len = std::min<long>(kBlock, n - j0);
    for (long j = 0; j < len; ++j) block[j] = svf.step(noise.next(), f, h.q, h.mode);
    applyEnv(block, len, h.env, j0, n, h.gain.at(t) * h.amp);
    b.mix(i0 + j0, block, len);
  }
}

void loopHiss(Buf& b, float q, Hiss::Mode mode, float amp, std::uint32_t seed,
              const std::function<void(float, float&, float&)>& shape) {
  const long n = b.size();
  Noise noise(seed);
  std::vector<float> white(static_cast<std::size_t>(n));
  // The noise is stored because both passes must filter the same samples.
  for (float& x : white) x = noise.next();
  Svf svf;
  float c = 1000, g = 1, f = Svf::coefficient(c);
  for (int pass = 0; pass < 2; ++pass)
    for (long k = 0; k < n; ++k) {
      if (k % kBlock == 0) {
        // c and g are passed by reference and keep their values between calls, so shape may leave
        // either one unchanged.
        shape(static_cast<float>(k / kRate), c, g);
        f = Svf::coefficient(c);
      }
      const float y = svf.step(white[static_cast<std::size_t>(k)], f, q, mode);
      if (pass == 1) b.s[static_cast<std::size_t>(k)] += y * g * amp;
    }
}

void tone(Buf& b, float start, float dur, Curve pitch, Env env, float amp,
          std::vector<std::pair<float, float>> partials) {
  Voice v;
  v.pitch = std::move(pitch);
  v.partials = std::move(partials);
  v.env = env;
  v.amp = amp;
  voice(b, start, dur, v);
}

void burst(Buf& b, float start, float dur, Curve centre, Env env, float amp, std::uint32_t seed,
           Hiss::Mode mode, float q) {
  Hiss h;
  h.centre = std::move(centre);
  h.q = q;
  h.mode = mode;
  h.env = env;
  h.amp = amp;
  hiss(b, start, dur, h, seed);
}

// The partials share one envelope. With the default decay and duration about 4 percent of the
// level is left when the 0.05 s release begins, so the cut is gentle.
void bell(Buf& b, float start, float freq, float amp, float decay, float dur) {
  tone(b, start, dur, Curve(freq), {0.002f, decay, 0.05f}, amp,
       {{1.f, 1.f}, {2.0f, 0.35f}, {2.76f, 0.18f}, {5.4f, 0.06f}});
}

void pluck(Buf& b, float start, float freq, float amp, float decay, float dur,
           std::vector<std::pair<float, float>> partials) {
  tone(b, start, dur, Curve(freq), {0.006f, decay, 0.04f}, amp, std::move(partials));
}

// Only describes the note; pass the same dur to voice(), since the glides and the release are laid
// out over it. At 400 Hz the pitch rises from 376 to 400 in 0.06 s, then drifts to 404 by the end.
Voice sung(float freq, float dur, float amp) {
  Voice v;
  v.pitch = Curve{{0.f, freq * 0.94f}, {0.06f, freq}, {dur, freq * 1.01f}};
  v.formants = true;
  v.f1 = Curve{{0.f, 750}, {dur * 0.4f, 650}, {dur, 380}};
  v.f2 = Curve{{0.f, 1250}, {dur * 0.4f, 1700}, {dur, 2300}};
  v.bandwidth = 180;
  v.vibratoRate = 5.5f;
  v.vibratoDepth = 0.012f;
  v.env = {0.03f, 0, dur * 0.45f};
  v.amp = amp;
  return v;
}

}  // namespace rt::synth::parts
