// A pointing hand that shows a child who cannot read what to do next: it
// carries a tool to where it goes (and on to a second place: a thorn, then
// the tray), goes back and forth over a spot that needs rubbing, or taps a
// button. It shows as soon as a step needs it, goes while the child touches
// the screen, comes back once the child has done nothing for the idle time,
// and goes the moment the step is done (nothing asks for it any more).
//
// What the next step is comes from `findStep` (set by code: the patient
// rooms look at their live tools) and then from `tapTargets` (set in a
// template: the first that is on shows a tap). While it is on, the other
// pointing hands under its object (the same picture) are not drawn.
//
// Settings (config/settings.json): "hints.guide" ("true" / "false": off, the
// component does nothing) and "hints.idleSeconds" (seconds without a touch
// before the hand comes back; 0: it only shows when a new step begins).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/ref.h"
#include "platform/scene/type_builder.h"

namespace game {

enum class HintMove { Drag, Rub, Tap };

struct HintStep {
  rt::Object* from = nullptr;  // where a drag starts (the tool)
  rt::Object* via = nullptr;   // an optional first stop of a drag
  rt::Object* to = nullptr;    // where it ends, or the spot rubbed or tapped
  HintMove move = HintMove::Drag;
  std::string stage;  // steps of one stage share it: within a stage the hand waits for the idle time
  bool valid() const { return to != nullptr; }
};

class HintGuide : public rt::Component {
  RT_COMPONENT(HintGuide)
 public:
  std::vector<rt::Ref<rt::Object>> tapTargets;
  // Popups over the screen: while one is up (live and not scaled to
  // nothing) the hand points at nothing behind it.
  std::vector<rt::Ref<rt::Object>> coveredBy;
  std::function<HintStep()> findStep;

  static constexpr const char* kHandName = "hintHand";
  static constexpr const char* kHandPicture = "backhand-index-pointing-down";
  // Seconds of one cycle of each movement.
  static constexpr double kLegTime = 1.0, kPauseAtStart = 0.3, kPauseAtEnd = 0.5, kRubCycle = 0.8,
                          kTapCycle = 0.8;

  static bool enabled(rt::World& world);
  static double idleSeconds(rt::World& world);

  void prepare() override;
  void everyFrame() override;

  rt::Object* hand() const { return hand_; }
  // The step the hand shows now (after the last update); invalid when none.
  const HintStep& current() const { return step_; }

 private:
  HintStep nextStep() const;
  void place(double t);
  void hideOtherHands(rt::Object& root);

  bool on_ = false;
  double idle_ = 4;
  rt::Ref<rt::Object> hand_;
  HintStep step_;
  std::string stage_;     // the stage last seen
  bool acted_ = false;    // the child touched the screen during this stage
  double sinceTouch_ = 0;
  double t_ = 0;          // time into the shown movement
  bool shown_ = false;
  bool handsHidden_ = false;
};

}  // namespace game
