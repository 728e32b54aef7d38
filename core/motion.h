// The motion helpers every view offers: slides to markers placed in the template,
// scales, turns, shakes, alpha steps, and the fade and fill routines. A
// view component derives from MotionView and passes its own constants.
#pragma once

#include "platform/scene/scene.h"
#include "platform/time/routine.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace game {

enum class FillOutStyle {
  Repeating,   // -0.2 every 0.2 s until empty
  SingleStep,  // wait 0.5 s, then -0.35 once
};

struct MotionSettings {
  float shakeAmount = 0.05f;
  FillOutStyle fillOut = FillOutStyle::Repeating;
};

class MotionView : public rt::Component {
 public:
  explicit MotionView(MotionSettings settings = {}) : motion_(settings) {}

  // scale-to (v, v, 0)
  void ScaleAction(rt::Object* obj, float scaleval, float time, rt::Ease type, rt::LoopType loopType);
  // move-to the marker's world x and y, read now
  void MoveAction(rt::Object* obj, rt::Object* pos, float time, rt::Ease actionType, rt::LoopType loopType);
  // rotate-to an absolute angle about z
  void RotateAction(rt::Object* obj, float roatationamount, float t, rt::Ease actionType, rt::LoopType loopType);
  // rotate-by full turns about z
  void RotateActionFull(rt::Object* obj, float roatationamount, float t, rt::Ease actionType, rt::LoopType loopType);
  void ShakeAction(rt::Object* obj);
  void colorIncreases(rt::Image* img, float val);
  void colorDecreases(rt::Image* img, float value);
  // Routines; start them with startRoutine(FadeOutAction(img)).
  rt::Routine FadeOutAction(rt::Image* img);
  rt::Routine FillInAction(rt::Image* img);
  rt::Routine FillOutAction(rt::Image* img);

  const MotionSettings& motionSettings() const { return motion_; }

 protected:
  MotionSettings motion_;
};

}  // namespace game
