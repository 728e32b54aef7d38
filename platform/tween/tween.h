// The tween service: timed motions bound to the object they move. One
// running tween per kind (scale, move, rotate, shake, punch) and object; a
// new request of a kind replaces the running one, an identical request is
// dropped. Tweens end with their object; stopping never restores values.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/ref.h"
#include "platform/scene/scene.h"
#include "platform/scene/world.h"

namespace rt {

// Easing curves, in this order from 0 (templates and scripts use the
// numbers).
enum class Ease : int {
  easeInQuad, easeOutQuad, easeInOutQuad, easeInCubic, easeOutCubic, easeInOutCubic,
  easeInQuart, easeOutQuart, easeInOutQuart, easeInQuint, easeOutQuint, easeInOutQuint,
  easeInSine, easeOutSine, easeInOutSine, easeInExpo, easeOutExpo, easeInOutExpo,
  easeInCirc, easeOutCirc, easeInOutCirc, linear, spring, easeInBounce, easeOutBounce,
  easeInOutBounce, easeInBack, easeOutBack, easeInOutBack, easeInElastic, easeOutElastic,
  easeInOutElastic, punch,
};
inline constexpr int kEaseCount = 33;

enum class LoopType : int { none = 0, loop = 1, pingPong = 2 };

namespace detail {
// Each curve as start s + change c x f(t), t already in 0..1, in the order
// of Ease (ease.cpp): every running tween steps one a frame.
using EaseCurve = float (*)(float s, float c, float t);
extern const std::array<EaseCurve, kEaseCount> kEaseCurves;
// Each curve over many values at once, for the tween step: out[i] =
// ease(curve, 0, 1, t[i]) for i < n, bit for bit.
using EaseBatch = void (*)(const float* t, float* out, std::size_t n);
extern const std::array<EaseBatch, kEaseCount> kEaseBatches;
}  // namespace detail

// Value of the curve from start to end at t in 0..1 (t is clamped).
inline float ease(Ease curve, float start, float end, float t) {
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const float c = end - start;
  const auto i = static_cast<unsigned>(curve);
  if (i < detail::kEaseCurves.size()) return detail::kEaseCurves[i](start, c, t);
  return start + c * t;  // an out-of-range value read from data: linear
}
const char* easeName(Ease curve);

struct TweenArgs {
  double time = 1.0;
  Ease ease = Ease::easeOutExpo;
  LoopType loop = LoopType::none;
  // When set, called by name on every component of `completionTarget` (or
  // of the tweened object when null) when the tween ends.
  std::string onComplete;
  ObjectRef completionTarget;  // kept while the tween runs: reads empty once freed
  bool operator==(const TweenArgs&) const = default;
};

enum class TweenKind { Scale, Move, Rotate, Shake, Punch };
inline constexpr int kTweenKindCount = 5;

// The world's tweens, stepped at FramePhase::Tweens with the frame's game delta.
// Reached as world.system<TweenSystem>(); the free functions below are the
// usual way in. A tween requested during a frame takes its first time step
// in the next frame (as a routine's wait does); a tween of time 0 lands on
// its end value at the next tween step. A tween that ends in a frame is put
// on its final pose at the start of that frame (FramePhase::FrameStart), so every
// step of the frame sees where it ends; its completion call still comes at
// the tween step. Tweens run whether or not their object is active; only
// destruction, stop or pause holds them.
class TweenSystem : public WorldSystem {
 public:
  explicit TweenSystem(World& world);
  ~TweenSystem() override;

  void scaleTo(Object& obj, std::optional<Vec3> target, const TweenArgs& args);
  void moveTo(Object& obj, std::optional<float> x, std::optional<float> y, const TweenArgs& args);
  void rotateTo(Object& obj, float degreesZ, const TweenArgs& args);
  void rotateBy(Object& obj, Vec3 turns, const TweenArgs& args);
  void shake(Object& obj, Vec3 amount, const TweenArgs& args);
  void punch(Object& obj, Vec3 amount, const TweenArgs& args);

  void pause(Object& obj, bool includeChildren);
  void resume(Object& obj, bool includeChildren);
  void stop(Object& obj, bool includeChildren);
  void stopAll();

  bool isRunning(const Object& obj, TweenKind kind) const;
  std::size_t count() const;
  // The objects that have a tween that is not finished (paused ones too),
  // in no particular order: for traces and state dumps.
  std::vector<Object*> tweenedObjects() const;

  void step(World& world, FramePhase phase) override;
  void objectDestroyed(Object& obj) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace tween {

// Local scale to `target`; with no target the scale is left alone (a timer
// that only calls its completion).
void scaleTo(Object& obj, std::optional<Vec3> target, const TweenArgs& args = {});
// World x and y; z untouched. A missing coordinate keeps its value.
void moveTo(Object& obj, std::optional<float> x, std::optional<float> y, const TweenArgs& args = {});
// Rotation about z to an absolute angle, along the shorter arc.
void rotateTo(Object& obj, float degreesZ, const TweenArgs& args = {});
// Rotation by full turns per axis (amount x 360 degrees).
void rotateBy(Object& obj, Vec3 turns, const TweenArgs& args = {});
void shake(Object& obj, Vec3 amount, const TweenArgs& args = {});
void punch(Object& obj, Vec3 amount, const TweenArgs& args = {});

void pause(Object& obj, bool includeChildren = false);
void resume(Object& obj, bool includeChildren = false);
void stop(Object& obj, bool includeChildren = true);
void stopAll(World& world);

bool isRunning(const Object& obj, TweenKind kind);
std::size_t count(World& world);

}  // namespace tween
}  // namespace rt
