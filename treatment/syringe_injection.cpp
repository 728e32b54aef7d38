/*
 * Takes the syringe through timed steps, each naming the next for the view to call, until
 * showInPlace, which schedules nothing and raises the view's flag instead. pushPlunger needs that
 * flag and lowers it, so repeated drags push once, and then it resumes the chain.
 */
#include "treatment/syringe_injection.h"

#include "core/sound_manager.h"

namespace game {

using rt::Ease;
using rt::LoopType;

void SyringeInjection::toHitPoint() {
  rt::Object* syringe = get(parts_.injection);
  rt::Object* point = get(parts_.hitPoint);
  if (syringe && point) view_.MoveAction(syringe, point, 0.5f, Ease::linear, LoopType::none);
  // Scheduled even if the syringe or its point is missing, so the treatment still moves on.
  view_.callLater("injectionRotate", 0.5);
}

void SyringeInjection::rotate() {
  if (rt::Object* syringe = get(parts_.injection))
    view_.RotateAction(syringe, 60, 0.5f, Ease::linear, LoopType::none);
  view_.callLater("usedInjectionActive", 0.5);
}

void SyringeInjection::showInPlace() {
  if (rt::Object* inPlace = get(parts_.inPlace)) inPlace->setOn(true);
  if (rt::Object* syringe = get(parts_.injection)) syringe->setOn(false);
  if (parts_.waitsForPlunger) *parts_.waitsForPlunger = true;
}

void SyringeInjection::pushPlunger() {
  if (!parts_.waitsForPlunger || !*parts_.waitsForPlunger) return;
  if (SoundManager* sm = SoundManager::instance()) sm->playInjectionSound();
  rt::Object* plunger = get(parts_.plunger);
  rt::Object* end = get(parts_.plungerEndPoint);
  if (plunger && end) view_.MoveAction(plunger, end, 1, Ease::linear, LoopType::none);
  // The liquid's routine starts together with the handle's slide, not after it.
  if (rt::Image* liquid = get(parts_.liquid)) view_.startRoutine(view_.FillOutAction(liquid));
  *parts_.waitsForPlunger = false;
  view_.callLater("usedInjectionTablePoint", pushedToTablePoint_);
}

}  // namespace game
