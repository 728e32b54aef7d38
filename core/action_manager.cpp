/*
 * Plays one idle animation on the component's own object, picked once by beforeFirstFrame. Six of
 * the kinds are a single looping tween that needs no further code. The two blinks run as a chain
 * instead: a timer tween ends by calling a step, the step flips the scale between zero and full
 * size and starts the next timer. The chain keeps no field of its own, since the object's scale
 * tells the next step which half comes now. The static helpers act on the tweens of whatever
 * object they are given.
 */
#include "core/action_manager.h"

#include "platform/scene/world.h"

namespace game {

namespace {

rt::TweenArgs args(double time, rt::Ease ease, rt::LoopType loop) {
  rt::TweenArgs a;
  a.time = time;
  a.ease = ease;
  a.loop = loop;
  return a;
}

// A timer: a scale tween without a target scale (the scale stays where the
// last step left it) whose end calls the next step by name on `obj`.
void stepAfter(rt::Object& obj, float time, const char* step) {
  rt::TweenArgs a;
  a.time = time;
  // The step travels as a string, so the name must match a method registered in the type block
  // below; renaming a step means changing both.
  a.onComplete = step;
  a.completionTarget = &obj;
  rt::tween::scaleTo(obj, std::nullopt, a);
}

}  // namespace

RT_TYPE_BEGIN(ActionManager)
  RT_METHOD(TweenScaleAction)
  RT_METHOD(TweenRotateAction)
  RT_METHOD(TweenShakeAction)
  RT_METHOD(TweenPunchAction)
  RT_METHOD(TweenRotate360Action)
  RT_METHOD(TweenRotate360FlipYAction)
  RT_METHOD(TweenBlinkEyeAction)
  RT_METHOD(TweenBlinkAction)
  RT_METHOD(BlinkEye)
  RT_METHOD(Blink)
  RT_FIELD(actionType)
RT_TYPE_END

void ActionManager::beforeFirstFrame() {
  switch (actionType) {
    case TweenActionType::SCALE: TweenScaleAction(); break;
    case TweenActionType::ROTATE: TweenRotateAction(); break;
    // A blink starts with a wait, so the object keeps its own scale for the first 0.1 s and is
    // hidden only then.
    case TweenActionType::BLINKEYE: TweenBlinkEyeAction(0.1f); break;
    case TweenActionType::ROTATE360: TweenRotate360Action(); break;
    case TweenActionType::ROTATE360FLIPY: TweenRotate360FlipYAction(); break;
    case TweenActionType::SHAKE: TweenShakeAction(); break;
    case TweenActionType::PUNCH: TweenPunchAction(); break;
    case TweenActionType::BLINK: TweenBlinkAction(0.2f); break;
  }
  // Any other value read from a template does nothing.
}

void ActionManager::TweenScaleAction() {
  rt::tween::scaleTo(object(), rt::Vec3{1.1f, 1.1f, 0},
                     args(0.5, rt::Ease::easeInBounce, rt::LoopType::pingPong));
}

void ActionManager::TweenRotateAction() {
  // Rotations are given in turns, not degrees: -0.25 is a quarter turn.
  rt::tween::rotateBy(object(), rt::Vec3{0, 0, -0.25f},
                      args(0.6, rt::Ease::easeInOutQuad, rt::LoopType::pingPong));
}

void ActionManager::TweenShakeAction() {
  rt::tween::shake(object(), rt::Vec3{2, 2, 2},
                           args(1, rt::Ease::easeInCubic, rt::LoopType::pingPong));
}

void ActionManager::TweenPunchAction() {
  rt::tween::punch(object(), rt::Vec3{0.25f, 0.25f, 0},
                           args(1, rt::Ease::easeInOutQuad, rt::LoopType::loop));
}

void ActionManager::TweenRotate360Action() {
  // A whole turn ends where it began, so restarting the loop shows no jump, and linear easing
  // keeps the speed even across the restart.
  rt::tween::rotateBy(object(), rt::Vec3{0, 0, -1}, args(0.8, rt::Ease::linear, rt::LoopType::loop));
}

void ActionManager::TweenRotate360FlipYAction() {
  rt::tween::rotateBy(object(), rt::Vec3{0, -1, 0}, args(0.8, rt::Ease::linear, rt::LoopType::loop));
}

void ActionManager::TweenBlinkEyeAction(float time) { stepAfter(object(), time, "BlinkEye"); }

void ActionManager::TweenBlinkAction(float time) { stepAfter(object(), time, "Blink"); }

// Every object has a transform here, so the cycle never ends for want of
// one; it ends with the object.
void ActionManager::BlinkEye() {
  rt::Object& o = object();
  float wait;
  // The exact comparison with 0 works because the hidden state is set to exactly 0. An object at
  // scale 1 is hidden at 0.1 s; if the draw is 3, it shows at 3.1 s and hides again at 3.2 s.
  if (o.localScale().x != 0) {
    o.setLocalScale({0, 0, 0});
    wait = static_cast<float>(world().random().range(2, 4));
  } else {
    // Showing sets the scale to 1 whatever it was before the first blink.
    o.setLocalScale({1, 1, 1});
    wait = 0.1f;
  }
  TweenBlinkEyeAction(wait);
}

void ActionManager::Blink() {
  rt::Object& o = object();
  o.setLocalScale(o.localScale().x == 0 ? rt::Vec3{1, 1, 1} : rt::Vec3{0, 0, 0});
  TweenBlinkAction(0.2f);
}

void ActionManager::PauseAllInScene(rt::Object* obj) {
  if (obj) rt::tween::pause(*obj, true);
}

void ActionManager::ResumeAllInScene(rt::Object* obj) {
  if (obj) rt::tween::resume(*obj, true);
}

// The wait of a blink is itself a tween, so stopping also ends the chain, and the scale stays as
// the last step left it.
void ActionManager::StopAllInScene(rt::Object* obj) {
  if (obj) rt::tween::stop(*obj, true);
}

}  // namespace game
