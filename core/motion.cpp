#include "core/motion.h"

namespace game {

namespace {

rt::TweenArgs args(float time, rt::Ease ease, rt::LoopType loop) {
  rt::TweenArgs a;
  a.time = time;
  a.ease = ease;
  a.loop = loop;
  return a;
}

// An image handed to a routine may be destroyed (with its object) while the
// routine sleeps; it is looked up again by id after every wait.
bool stillThere(rt::World& world, rt::Image* img, std::uint64_t id) {
  return world.findComponentById(id) == img;
}

}  // namespace

void MotionView::ScaleAction(rt::Object* obj, float scaleval, float time, rt::Ease type,
                             rt::LoopType loopType) {
  if (!obj) return;
  rt::tween::scaleTo(*obj, rt::Vec3{scaleval, scaleval, 0}, args(time, type, loopType));
}

void MotionView::MoveAction(rt::Object* obj, rt::Object* pos, float time, rt::Ease actionType,
                            rt::LoopType loopType) {
  if (!obj || !pos) return;
  const rt::Vec3 p = pos->worldPosition();
  rt::tween::moveTo(*obj, p.x, p.y, args(time, actionType, loopType));
}

void MotionView::RotateAction(rt::Object* obj, float roatationamount, float t, rt::Ease actionType,
                              rt::LoopType loopType) {
  if (!obj) return;
  rt::tween::rotateTo(*obj, roatationamount, args(t, actionType, loopType));
}

void MotionView::RotateActionFull(rt::Object* obj, float roatationamount, float t,
                                  rt::Ease actionType, rt::LoopType loopType) {
  if (!obj) return;
  rt::tween::rotateBy(*obj, rt::Vec3{0, 0, roatationamount}, args(t, actionType, loopType));
}

void MotionView::ShakeAction(rt::Object* obj) {
  if (!obj) return;
  const float a = motion_.shakeAmount;
  rt::tween::shake(*obj, rt::Vec3{a, a, a},
                           args(1.f, rt::Ease::easeInCubic, rt::LoopType::pingPong));
}

// The alpha steps do not clamp: a step that crosses 0 or 1 keeps the crossed
// value, and the next call then does nothing.
void MotionView::colorIncreases(rt::Image* img, float val) {
  if (img && img->alpha() < 1.f) img->setAlpha(img->alpha() + val);
}

void MotionView::colorDecreases(rt::Image* img, float value) {
  if (img && img->alpha() > 0.f) img->setAlpha(img->alpha() - value);
}

// Each fade and fill step ends by starting a fresh routine on this view, so
// only the view's destruction or the end value stops the chain.
rt::Routine MotionView::FadeOutAction(rt::Image* img) {
  if (!img || img->alpha() <= 0.f) co_return;
  const std::uint64_t id = img->id();
  img->setAlpha(img->alpha() - 0.03f);
  co_await rt::wait(0.05);
  if (stillThere(world(), img, id)) startRoutine(FadeOutAction(img));
}

rt::Routine MotionView::FillInAction(rt::Image* img) {
  if (!img || img->fillAmount >= 1.f) co_return;
  const std::uint64_t id = img->id();
  img->setFillAmount(img->fillAmount + 0.2f);
  co_await rt::wait(0.2);
  if (stillThere(world(), img, id)) startRoutine(FillInAction(img));
}

rt::Routine MotionView::FillOutAction(rt::Image* img) {
  if (!img || img->fillAmount <= 0.f) co_return;
  const std::uint64_t id = img->id();
  if (motion_.fillOut == FillOutStyle::SingleStep) {
    co_await rt::wait(0.5);
    if (stillThere(world(), img, id)) img->setFillAmount(img->fillAmount - 0.35f);
    co_return;
  }
  img->setFillAmount(img->fillAmount - 0.2f);
  co_await rt::wait(0.2);
  if (stillThere(world(), img, id)) startRoutine(FillOutAction(img));
}

}  // namespace game
