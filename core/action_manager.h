// Idle animations that designers attach to objects in view templates: a
// pulse, a rock, a spin, a flip, a shake, a punch or a blink, chosen by
// `actionType`. The animation starts once, the first time the component runs
// active and enabled, and repeats until the object is destroyed or its
// tweens are paused or stopped. Nothing happens per frame.
#pragma once

#include "platform/scene/type_builder.h"
#include "platform/tween/tween.h"

namespace game {

enum class TweenActionType : int {
  SCALE = 0,
  ROTATE = 1,
  BLINKEYE = 2,
  ROTATE360 = 3,
  ROTATE360FLIPY = 4,
  SHAKE = 5,
  PUNCH = 6,
  BLINK = 7,
};

class ActionManager : public rt::Component {
  RT_COMPONENT(ActionManager)
 public:
  TweenActionType actionType = TweenActionType::SCALE;

  void beforeFirstFrame() override;

  void TweenScaleAction();           // pulse to (1.1, 1.1, 0) and back
  void TweenRotateAction();          // rock a quarter turn and back
  void TweenShakeAction();           // shake by 2 and back, forever
  void TweenPunchAction();           // a punch by (0.25, 0.25, 0), repeated
  void TweenRotate360Action();       // full turns about z
  void TweenRotate360FlipYAction();  // full turns about y (a flip)

  // Timers on the own object that end by calling BlinkEye / Blink. The
  // overloads without a time use the cycle's opening time (0.1 s, 0.2 s).
  void TweenBlinkEyeAction(float time);
  void TweenBlinkEyeAction() { TweenBlinkEyeAction(0.1f); }
  void TweenBlinkAction(float time);
  void TweenBlinkAction() { TweenBlinkAction(0.2f); }
  // Eye blink: hidden for 2 or 3 whole seconds, shown for 0.1 s, forever.
  void BlinkEye();
  // Blink: shown and hidden in turn every 0.2 s.
  void Blink();

  // Pause, resume or stop every tween on the object and its children.
  static void PauseAllInScene(rt::Object* obj);
  static void ResumeAllInScene(rt::Object* obj);
  static void StopAllInScene(rt::Object* obj);
};

}  // namespace game
