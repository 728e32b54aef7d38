// The easing curves: the classic closed-form equations, each written as
// start + change x f(t) with t in 0..1.
#include <cmath>
#include <optional>

#include "platform/tween/tween.h"

namespace rt {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;

float outBounce(float s, float c, float t) {
  if (t < 1.f / 2.75f) return c * (7.5625f * t * t) + s;
  if (t < 2.f / 2.75f) {
    t -= 1.5f / 2.75f;
    return c * (7.5625f * t * t + 0.75f) + s;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return c * (7.5625f * t * t + 0.9375f) + s;
  }
  t -= 2.625f / 2.75f;
  return c * (7.5625f * t * t + 0.984375f) + s;
}

float inBounce(float s, float c, float t) { return c - outBounce(0, c, 1 - t) + s; }

// A jolt that overshoots and settles back to 0 by t = 1 (a damped sine of
// period 0.3).
float punchShape(float t) {
  if (t <= 0 || t >= 1) return 0;
  constexpr float period = 0.3f;
  return std::exp2(-10 * t) * std::sin(t * (2 * kPi) / period);
}

// The curves of a power of t: quadratic to quintic, in, out and both.
std::optional<float> easePower(Ease curve, float s, float c, float t) {
  switch (curve) {
    case Ease::easeInQuad: return c * t * t + s;
    case Ease::easeOutQuad: return -c * t * (t - 2) + s;
    case Ease::easeInOutQuad:
      t *= 2;
      if (t < 1) return c / 2 * t * t + s;
      t -= 1;
      return -c / 2 * (t * (t - 2) - 1) + s;
    case Ease::easeInCubic: return c * t * t * t + s;
    case Ease::easeOutCubic:
      t -= 1;
      return c * (t * t * t + 1) + s;
    case Ease::easeInOutCubic:
      t *= 2;
      if (t < 1) return c / 2 * t * t * t + s;
      t -= 2;
      return c / 2 * (t * t * t + 2) + s;
    case Ease::easeInQuart: return c * t * t * t * t + s;
    case Ease::easeOutQuart:
      t -= 1;
      return -c * (t * t * t * t - 1) + s;
    case Ease::easeInOutQuart:
      t *= 2;
      if (t < 1) return c / 2 * t * t * t * t + s;
      t -= 2;
      return -c / 2 * (t * t * t * t - 2) + s;
    case Ease::easeInQuint: return c * t * t * t * t * t + s;
    case Ease::easeOutQuint:
      t -= 1;
      return c * (t * t * t * t * t + 1) + s;
    case Ease::easeInOutQuint:
      t *= 2;
      if (t < 1) return c / 2 * t * t * t * t * t + s;
      t -= 2;
      return c / 2 * (t * t * t * t * t + 2) + s;
    default: return std::nullopt;
  }
}

// The sine, exponential and circular curves.
std::optional<float> easeCurved(Ease curve, float s, float c, float t) {
  switch (curve) {
    case Ease::easeInSine: return -c * std::cos(t * (kPi / 2)) + c + s;
    case Ease::easeOutSine: return c * std::sin(t * (kPi / 2)) + s;
    case Ease::easeInOutSine: return -c / 2 * (std::cos(kPi * t) - 1) + s;
    case Ease::easeInExpo: return c * std::pow(2.f, 10 * (t - 1)) + s;
    case Ease::easeOutExpo: return c * (1 - std::pow(2.f, -10 * t)) + s;
    case Ease::easeInOutExpo:
      t *= 2;
      if (t < 1) return c / 2 * std::pow(2.f, 10 * (t - 1)) + s;
      t -= 1;
      return c / 2 * (2 - std::pow(2.f, -10 * t)) + s;
    case Ease::easeInCirc: return -c * (std::sqrt(1 - t * t) - 1) + s;
    case Ease::easeOutCirc:
      t -= 1;
      return c * std::sqrt(1 - t * t) + s;
    case Ease::easeInOutCirc:
      t *= 2;
      if (t < 1) return -c / 2 * (std::sqrt(1 - t * t) - 1) + s;
      t -= 2;
      return c / 2 * (std::sqrt(1 - t * t) + 1) + s;
    default: return std::nullopt;
  }
}

// Linear, and the curves that overshoot or bounce: spring, bounce, back, elastic, punch.
std::optional<float> easeOvershooting(Ease curve, float s, float c, float t) {
  switch (curve) {
    case Ease::linear: return s + c * t;
    case Ease::spring: {
      const float k = (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) *
                      (1 + 1.2f * (1 - t));
      return s + c * k;
    }
    case Ease::easeInBounce: return inBounce(s, c, t);
    case Ease::easeOutBounce: return outBounce(s, c, t);
    case Ease::easeInOutBounce:
      if (t < 0.5f) return inBounce(0, c, t * 2) * 0.5f + s;
      return outBounce(0, c, t * 2 - 1) * 0.5f + c * 0.5f + s;
    case Ease::easeInBack: return c * t * t * ((kBack + 1) * t - kBack) + s;
    case Ease::easeOutBack:
      t -= 1;
      return c * (t * t * ((kBack + 1) * t + kBack) + 1) + s;
    case Ease::easeInOutBack: {
      const float k = kBack * 1.525f;
      t *= 2;
      if (t < 1) return c / 2 * (t * t * ((k + 1) * t - k)) + s;
      t -= 2;
      return c / 2 * (t * t * ((k + 1) * t + k) + 2) + s;
    }
    case Ease::easeInElastic: {
      if (t == 0) return s;
      if (t == 1) return s + c;
      const float p = 0.3f, q = p / 4;
      t -= 1;
      return -(c * std::pow(2.f, 10 * t) * std::sin((t - q) * (2 * kPi) / p)) + s;
    }
    case Ease::easeOutElastic: {
      if (t == 0) return s;
      if (t == 1) return s + c;
      const float p = 0.3f, q = p / 4;
      return c * std::pow(2.f, -10 * t) * std::sin((t - q) * (2 * kPi) / p) + c + s;
    }
    case Ease::easeInOutElastic: {
      if (t == 0) return s;
      if (t == 1) return s + c;
      const float p = 0.3f * 1.5f, q = p / 4;
      t = t * 2 - 1;
      if (t < 0) return -0.5f * (c * std::pow(2.f, 10 * t) * std::sin((t - q) * (2 * kPi) / p)) + s;
      return c * std::pow(2.f, -10 * t) * std::sin((t - q) * (2 * kPi) / p) * 0.5f + c + s;
    }
    case Ease::punch: return s + c * punchShape(t);
    default: return std::nullopt;
  }
}

}  // namespace

float ease(Ease curve, float start, float end, float t) {
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const float s = start;
  const float c = end - start;
  if (const auto v = easePower(curve, s, c, t)) return *v;
  if (const auto v = easeCurved(curve, s, c, t)) return *v;
  if (const auto v = easeOvershooting(curve, s, c, t)) return *v;
  return s + c * t;  // an out-of-range value read from data: linear
}

const char* easeName(Ease curve) {
  static const char* const names[kEaseCount] = {
      "easeInQuad",    "easeOutQuad",    "easeInOutQuad",    "easeInCubic",   "easeOutCubic",
      "easeInOutCubic", "easeInQuart",   "easeOutQuart",     "easeInOutQuart", "easeInQuint",
      "easeOutQuint",  "easeInOutQuint", "easeInSine",       "easeOutSine",   "easeInOutSine",
      "easeInExpo",    "easeOutExpo",    "easeInOutExpo",    "easeInCirc",    "easeOutCirc",
      "easeInOutCirc", "linear",         "spring",           "easeInBounce",  "easeOutBounce",
      "easeInOutBounce", "easeInBack",   "easeOutBack",      "easeInOutBack", "easeInElastic",
      "easeOutElastic", "easeInOutElastic", "punch",
  };
  const int i = static_cast<int>(curve);
  return i >= 0 && i < kEaseCount ? names[i] : "unknown";
}

}  // namespace rt
