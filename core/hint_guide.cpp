/*
 * Drives a single hand picture from a step that is worked out anew each frame. While the guide is
 * on, everyFrame fetches the step, compares its stage with the last one, follows the touches and
 * then either hides the hand or has place() move it. The step's raw object pointers are refreshed
 * before place() reads them, so they are not carried over from an earlier frame. With the guide
 * off, prepare makes no hand and the update returns at once.
 */
#include "core/hint_guide.h"

#include <cmath>
#include <cstdlib>

#include "core/parental_gate.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace game {

RT_TYPE_BEGIN(HintGuide)
  RT_FIELD(tapTargets)
  RT_FIELD(coveredBy)
RT_TYPE_END

namespace {

constexpr float kHandSize = 150;
// The picture's fingertip is at its bottom middle: the hand's centre sits
// this far above the point it shows.
constexpr float kTipOffset = 70;
constexpr float kRubReach = 70;
constexpr float kTapDepth = 25;
constexpr double kPi = 3.14159265358979323846;

// Eases in and out between 0 and 1 and clamps outside: 0.25 gives 0.15625, 0.5 gives 0.5.
float smooth(double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return static_cast<float>(x * x * (3 - 2 * x));
}

rt::Vec3 lerp(rt::Vec3 a, rt::Vec3 b, float k) {
  return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k};
}

// An object waiting to be destroyed still exists but no longer counts as something to point at.
bool live(rt::Object* o) { return o && o->activeInTree() && !o->isDestroyPending(); }

}  // namespace

bool HintGuide::enabled(rt::World& world) {
  // Only the exact text "true" turns the guide on; a missing setting counts as "true".
  return world.system<rt::SystemServices>().config("hints.guide", "true") == "true";
}

double HintGuide::idleSeconds(rt::World& world) {
  const std::string v = world.system<rt::SystemServices>().config("hints.idleSeconds", "4");
  char* end = nullptr;
  const double s = std::strtod(v.c_str(), &end);
  // Rejects text without a number, trailing characters such as "4s", negative values and anything
  // above an hour. Writing !(s >= 0) instead of s < 0 also catches NaN.
  if (end == v.c_str() || *end != '\0' || !(s >= 0) || s > 3600) {
    world.log().warning("hints.idleSeconds is not a number of seconds (0 to 3600): \"" + v +
                        "\"; 4 s are used");
    return 4;
  }
  return s;
}

void HintGuide::prepare() {
  // Read once here, so a later change of the setting does not reach this component.
  on_ = enabled(world());
  if (!on_) return;
  idle_ = idleSeconds(world());
  rt::Object& hand = world().createObject(kHandName, &object());
  hand.setHasRect(true);
  hand.setSize({kHandSize, kHandSize});
  auto& img = hand.attach<rt::Image>();
  img.setSprite({kHandPicture});
  img.touchable = false;  // never catches the finger it shows the way to
  hand.setOn(false);
  hand_ = &hand;
}

HintStep HintGuide::nextStep() const {
  // The grown-ups' gate is not the child's to answer: nothing is pointed at
  // while it shows.
  if (ParentalGate::showing(world())) return {};
  for (rt::Object* p : coveredBy)
    if (live(p) && p->worldScale().x > 0) return {};
  if (findStep) {
    // An invalid answer from findStep is not final: the tap targets are tried next.
    HintStep s = findStep();
    if (s.valid()) return s;
  }
  // The target's name is part of the stage, so when another target becomes the first live one, the
  // hand shows at once instead of waiting.
  for (rt::Object* t : tapTargets)
    if (live(t)) return {nullptr, nullptr, t, HintMove::Tap, "tap:" + t->name()};
  return {};
}

// The room's own pointing hands (the same picture) would show the same
// thing twice: while the guide is on they are not drawn.
void HintGuide::hideOtherHands(rt::Object& root) {
  // The guide's own hand has a picture with the same prefix, so it must be left out or it would
  // switch itself off.
  if (&root != hand_.get())
    if (auto* img = root.find<rt::Image>())
      if (img->sprite.name.rfind("backhand-index-pointing", 0) == 0) img->setEnabled(false);
  for (rt::Object* c : root.children()) hideOtherHands(*c);
}

void HintGuide::everyFrame() {
  if (!on_ || !hand_) return;
  if (!handsHidden_) {
    handsHidden_ = true;
    hideOtherHands(object());
  }
  const double dt = world().clock().deltaTime();
  const bool touching = world().system<rt::Input>().pointerHeld();
  step_ = nextStep();
  if (!step_.valid()) {
    // Forgetting the stage makes the same stage count as new when it returns, so the hand shows at
    // once again.
    stage_.clear();
    hand_->setOn(false);
    shown_ = false;
    return;
  }
  if (step_.stage != stage_) {  // a new stage shows at once
    stage_ = step_.stage;
    // A finger already down when the stage begins counts as a touch in it, so the hand then waits
    // for the idle time.
    acted_ = touching;
    sinceTouch_ = 0;
  }
  if (touching) {
    acted_ = true;
    sinceTouch_ = 0;
  } else {
    sinceTouch_ += dt;
  }
  // With 4 s idle, the hand returns 4 s after the finger lifts. With 0, it shows only until the
  // first touch of the stage.
  const bool show = !touching && (!acted_ || (idle_ > 0 && sinceTouch_ >= idle_));
  if (!show) {
    hand_->setOn(false);
    shown_ = false;
    return;
  }
  if (!shown_) {
    // The movement restarts from its beginning each time the hand reappears, so a drag is never
    // joined halfway.
    t_ = 0;
    shown_ = true;
    hand_->setOn(true);
    hand_->bringToFront();  // over the tools and the patient
  } else {
    t_ += dt;
  }
  place(t_);
}

void HintGuide::place(double t) {
  rt::Vec3 at = step_.to->worldPosition();
  switch (step_.move) {
    case HintMove::Tap:
      // 1 - cos runs from 0 to 2, so the hand dips from 0 to 25 and back: lowest at 0.4 s of the
      // 0.8 s cycle.
      at.y -= kTapDepth * 0.5f * static_cast<float>(1 - std::cos(2 * kPi * t / kTapCycle));
      break;
    case HintMove::Rub:
      at.x += kRubReach * static_cast<float>(std::sin(2 * kPi * t / kRubCycle));
      break;
    case HintMove::Drag: {
      std::vector<rt::Object*> stops;
      if (step_.from) stops.push_back(step_.from);
      if (step_.via) stops.push_back(step_.via);
      stops.push_back(step_.to);
      const double legs = static_cast<double>(stops.size() - 1);
      // With all three stops there are 2 legs and a cycle of 0.3 + 2 + 0.5 = 2.8 s. At t = 1.8, u
      // is 1.5: leg 1, halfway from `via` to `to`.
      const double cycle = kPauseAtStart + legs * kLegTime + kPauseAtEnd;
      double u = std::fmod(t, cycle) - kPauseAtStart;
      // Covers the opening pause, and a drag with only `to`, where the hand rests on that spot.
      if (stops.size() == 1 || u <= 0) {
        at = stops.front()->worldPosition();
      } else if (u >= legs * kLegTime) {
        at = stops.back()->worldPosition();
      } else {
        const auto leg = static_cast<std::size_t>(u / kLegTime);
        at = lerp(stops[leg]->worldPosition(), stops[leg + 1]->worldPosition(),
                  smooth(u / kLegTime - static_cast<double>(leg)));
      }
      break;
    }
  }
  hand_->setWorldPosition({at.x, at.y + kTipOffset, at.z});
  // Kept upright in world space, so that a turned parent does not swing the fingertip away from
  // the point below the centre.
  hand_->setWorldEuler({0, 0, 0});
}

}  // namespace game
