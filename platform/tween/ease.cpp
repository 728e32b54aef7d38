// The easing curves: the classic closed-form equations, each written as
// start + change x f(t) with t in 0..1.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <utility>

#include "platform/tween/tween.h"

namespace rt {

namespace {

constexpr float kPi = 3.14159265358979f;
// This size makes the back curves go about 10% of the change past their range: easeOutBack peaks
// near 1.1 at t = 0.58 before coming back to 1.
constexpr float kBack = 1.70158f;

// Four arcs of one parabola, whose factor 7.5625 is 2.75 squared, so the first reaches the full
// change at t = 1/2.75. Each later arc is shifted to its own middle and raised so that neighbours
// meet at 1: at t = 2/2.75 the second gives 0.25 + 0.75 and the third 0.0625 + 0.9375.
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

// The out curve with time and value both reversed. It is called with start 0 so that s is added
// only once, outside the subtraction.
float inBounce(float s, float c, float t) { return c - outBounce(0, c, 1 - t) + s; }

// A jolt that overshoots and settles back to 0 by t = 1 (a damped sine of
// period 0.3).
float punchShape(float t) {
  // The ends are exact: at t = 1 the formula would still leave about 0.0008 of the amount.
  if (t <= 0 || t >= 1) return 0;
  constexpr float period = 0.3f;
  return std::exp2(-10 * t) * std::sin(t * (2 * kPi) / period);
}

using Curve = detail::EaseCurve;

// Position matters here: the tables are joined and then indexed by the value of Ease, so entries
// must keep that enum's order, in, out and in-out for each power. The curves don't clamp t
// themselves.
constexpr Curve kPowerCurves[] = {
    [](float s, float c, float t) { return c * t * t + s; },  // easeInQuad
    [](float s, float c, float t) { return -c * t * (t - 2) + s; },
    [](float s, float c, float t) {
      t *= 2;
      if (t < 1) return c / 2 * t * t + s;
      t -= 1;
      // The second half joins the first at c / 2. For example, t = 0.75 doubles to 1.5, becomes
      // 0.5 here and gives 0.875 of the change.
      return -c / 2 * (t * (t - 2) - 1) + s;
    },
    [](float s, float c, float t) { return c * t * t * t + s; },  // easeInCubic
    [](float s, float c, float t) {
      t -= 1;
      return c * (t * t * t + 1) + s;
    },
    [](float s, float c, float t) {
      t *= 2;
      if (t < 1) return c / 2 * t * t * t + s;
      // Taking off 2 leaves t in -1..0, where the cube plus 2 runs from 1 to 2, so this half
      // starts at c / 2 and ends at c.
      t -= 2;
      return c / 2 * (t * t * t + 2) + s;
    },
    [](float s, float c, float t) { return c * t * t * t * t + s; },  // easeInQuart
    [](float s, float c, float t) {
      t -= 1;
      // An even power loses the sign of the shifted t, so the whole is negated, unlike the cubic
      // and quintic: t = 0.5 gives 1 - 0.0625 = 0.9375.
      return -c * (t * t * t * t - 1) + s;
    },
    [](float s, float c, float t) {
      t *= 2;
      if (t < 1) return c / 2 * t * t * t * t + s;
      t -= 2;
      return -c / 2 * (t * t * t * t - 2) + s;
    },
    [](float s, float c, float t) { return c * t * t * t * t * t + s; },  // easeInQuint
    [](float s, float c, float t) {
      t -= 1;
      return c * (t * t * t * t * t + 1) + s;
    },
    [](float s, float c, float t) {
      t *= 2;
      if (t < 1) return c / 2 * t * t * t * t * t + s;
      t -= 2;
      return c / 2 * (t * t * t * t * t + 2) + s;
    },
};

// The sine, exponential and circular curves.
constexpr Curve kRoundCurves[] = {
    [](float s, float c, float t) { return -c * std::cos(t * (kPi / 2)) + c + s; },  // easeInSine
    [](float s, float c, float t) { return c * std::sin(t * (kPi / 2)) + s; },
    [](float s, float c, float t) { return -c / 2 * (std::cos(kPi * t) - 1) + s; },
    [](float s, float c, float t) { return c * std::pow(2.f, 10 * (t - 1)) + s; },  // easeInExpo
    [](float s, float c, float t) { return c * (1 - std::pow(2.f, -10 * t)) + s; },
    [](float s, float c, float t) {
      t *= 2;
      if (t < 1) return c / 2 * std::pow(2.f, 10 * (t - 1)) + s;
      t -= 1;
      return c / 2 * (2 - std::pow(2.f, -10 * t)) + s;
    },
    [](float s, float c, float t) { return -c * (std::sqrt(1 - t * t) - 1) + s; },  // easeInCirc
    [](float s, float c, float t) {
      t -= 1;
      return c * std::sqrt(1 - t * t) + s;
    },
    [](float s, float c, float t) {
      t *= 2;
      if (t < 1) return -c / 2 * (std::sqrt(1 - t * t) - 1) + s;
      // Back to -1..0, which keeps the root's argument from going negative; 1.5 left as it is
      // would give NaN.
      t -= 2;
      return c / 2 * (std::sqrt(1 - t * t) + 1) + s;
    },
};

// Linear, and the curves that overshoot or bounce: spring, bounce, back.
constexpr Curve kLinearToBack[] = {
    [](float s, float c, float t) { return s + c * t; },  // linear
    [](float s, float c, float t) {                       // spring
      // The fractional power needs 1 - t not to be negative. At t = 1 it is 0, which removes the
      // sine term, and the last factor is 1, so the spring ends on the full change.
      const float k = (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) *
                      (1 + 1.2f * (1 - t));
      return s + c * k;
    },
    [](float s, float c, float t) { return inBounce(s, c, t); },
    [](float s, float c, float t) { return outBounce(s, c, t); },
    [](float s, float c, float t) {
      // Each half is a full bounce at half size, computed from 0 so that s isn't halved with it.
      if (t < 0.5f) return inBounce(0, c, t * 2) * 0.5f + s;
      return outBounce(0, c, t * 2 - 1) * 0.5f + c * 0.5f + s;
    },
    [](float s, float c, float t) { return c * t * t * ((kBack + 1) * t - kBack) + s; },  // easeInBack
    [](float s, float c, float t) {
      t -= 1;
      return c * (t * t * ((kBack + 1) * t + kBack) + 1) + s;
    },
    [](float s, float c, float t) {
      // The larger overshoot makes up for each half being scaled by c / 2, so the in-out curve
      // still passes its range by about 10%.
      const float k = kBack * 1.525f;
      t *= 2;
      if (t < 1) return c / 2 * (t * t * ((k + 1) * t - k)) + s;
      t -= 2;
      return c / 2 * (t * t * ((k + 1) * t + k) + 2) + s;
    },
};

// The elastic curves and the punch.
constexpr Curve kSprings[] = {
    [](float s, float c, float t) {  // easeInElastic
      // The decaying sine never quite dies out, so both ends are returned exactly.
      if (t == 0) return s;
      if (t == 1) return s + c;
      // q is a quarter period: at the full-strength end the sine is then -1, and the curve lands
      // on s + c.
      const float p = 0.3f, q = p / 4;
      t -= 1;
      return -(c * std::pow(2.f, 10 * t) * std::sin((t - q) * (2 * kPi) / p)) + s;
    },
    [](float s, float c, float t) {
      if (t == 0) return s;
      if (t == 1) return s + c;
      const float p = 0.3f, q = p / 4;
      return c * std::pow(2.f, -10 * t) * std::sin((t - q) * (2 * kPi) / p) + c + s;
    },
    [](float s, float c, float t) {
      if (t == 0) return s;
      if (t == 1) return s + c;
      const float p = 0.3f * 1.5f, q = p / 4;
      // t now runs from -1 to 1, growing before 0 and decaying after it; both branches give c / 2
      // at 0.
      t = t * 2 - 1;
      if (t < 0) return -0.5f * (c * std::pow(2.f, 10 * t) * std::sin((t - q) * (2 * kPi) / p)) + s;
      return c * std::pow(2.f, -10 * t) * std::sin((t - q) * (2 * kPi) / p) * 0.5f + c + s;
    },
    [](float s, float c, float t) { return s + c * punchShape(t); },  // punch
};

// Joins the tables in argument order at compile time, taking the length from their bounds: 12 + 9
// + 8 + 4 = 33.
template <std::size_t... N>
constexpr auto joined(const Curve (&... parts)[N]) {
  std::array<Curve, (N + ...)> all{};
  std::size_t i = 0;
  ((std::copy(std::begin(parts), std::end(parts), all.begin() + i), i += N), ...);
  return all;
}

// A missing or extra curve fails to compile, because the array sizes then differ. Two curves
// swapped would go unnoticed.
constexpr std::array<Curve, kEaseCount> kCurves = joined(kPowerCurves, kRoundCurves, kLinearToBack, kSprings);

// ease(curve I, 0, 1, t) over an array: the curve is known here, so its
// formula is inlined into the loop.
template <std::size_t I>
void curveBatch(const float* t, float* out, std::size_t n) {
  constexpr Curve curve = kCurves[I];
  for (std::size_t i = 0; i < n; ++i) {
    // The same clamp as in ease(), so both give the same bits; a NaN passes through it.
    const float x = t[i] < 0 ? 0 : (t[i] > 1 ? 1 : t[i]);
    out[i] = curve(0.f, 1.f, x);
  }
}

template <std::size_t... I>
constexpr std::array<detail::EaseBatch, kEaseCount> batches(std::index_sequence<I...>) {
  return {&curveBatch<I>...};
}

}  // namespace

namespace detail {
// The extern declarations in tween.h give these constants external linkage, which constexpr alone
// would not.
constexpr std::array<EaseCurve, kEaseCount> kEaseCurves = kCurves;
constexpr std::array<EaseBatch, kEaseCount> kEaseBatches = batches(std::make_index_sequence<kEaseCount>{});
}  // namespace detail

// The names follow the order of Ease. A list that is too short would still compile, leaving null
// pointers at its end.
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
