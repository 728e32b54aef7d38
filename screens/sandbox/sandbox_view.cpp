/*
 * Runs the sandbox from two separate parts. The tool follows the pointer and fires its event on
 * contact, and the view's touch handler answers with a count, a sound, stars and a jolt. The view
 * also keeps two loops going, a fade and a fill, each of which schedules itself again by name.
 */
#include "screens/sandbox/sandbox_view.h"

#include "core/particle_manager.h"
#include "core/sound_manager.h"

namespace game {

RT_TYPE_BEGIN(SandboxTool)
  RT_FIELD(onTouch)
RT_TYPE_END

RT_TYPE_BEGIN(SandboxView)
  RT_METHOD(SetViewContents)
  RT_METHOD(OnToolTouchedTarget)
  RT_METHOD(fadeAgain)
  RT_METHOD(fillAgain)
  RT_FIELD(target)
  RT_FIELD(fadingImage)
  RT_FIELD(fillingImage)
  RT_FIELD(touches)
RT_TYPE_END

void SandboxTool::beforeFirstFrame() { rest_ = object().localPosition(); }

void SandboxTool::dragStarted() { dragMoved(); }

void SandboxTool::dragMoved() {
  const rt::Vec2 p = world().system<rt::Input>().pointerWorld();
  object().setWorldPosition({p.x, p.y, 0});
}

// The rest place is kept in local coordinates, so the tool goes back to the same spot within its
// parent even if the parent has moved.
void SandboxTool::dragEnded() { object().setLocalPosition(rest_); }

void SandboxTool::onContactBegin(const rt::Contact&) { onTouch.fire(world()); }

void SandboxView::beforeFirstFrame() { callLater("SetViewContents", 0.1); }

void SandboxView::SetViewContents() {
  fadeAgain();
  fillAgain();
}

void SandboxView::OnToolTouchedTarget() {
  ++touches;
  if (auto* sound = SoundManager::instance()) sound->PlayCollisionSound();
  if (auto* particles = ParticleManger::instance()) particles->showStarParticle(target);
  if (target) {
    rt::TweenArgs jolt;
    jolt.time = 0.6;
    jolt.ease = rt::Ease::easeOutQuad;
    rt::tween::punch(*target, {30, 30, 0}, jolt);
  }
}

// The fade runs 34 steps of 0.05 s; start it again from full once it has
// had time to finish.
void SandboxView::fadeAgain() {
  if (fadingImage) {
    fadingImage->setAlpha(1);
    startRoutine(FadeOutAction(fadingImage));
  }
  // The fade takes about 1.7 s, which leaves some 0.8 s before the next round.
  callLater("fadeAgain", 2.5);
}

// Empty it step by step, then fill it again, and so on.
void SandboxView::fillAgain() {
  // The flag starts true, so the first round empties the image and the second fills it.
  if (fillingImage) startRoutine(emptying_ ? FillOutAction(fillingImage) : FillInAction(fillingImage));
  emptying_ = !emptying_;
  callLater("fillAgain", 1.8);
}

}  // namespace game
