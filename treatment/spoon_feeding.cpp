/*
 * Feeds the animal through a chain of short steps: a step starts a slide or swaps the sprite, then
 * has the view call the next one by name after a delay. The chain waits for a contact, reported
 * through spoonTouched, whenever the spoon is armed. The objects are the view's own and are looked
 * up again at each step, so a missing one skips its effect while the chain goes on.
 */
#include "treatment/spoon_feeding.h"

#include "core/sound_manager.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"
#include "treatment/applicator_listener.h"

namespace game {

using rt::Ease;
using rt::LoopType;

namespace {

void enableListenerOf(rt::Object* obj, bool on) {
  if (!obj) return;
  if (auto* l = obj->find<ApplicatorListener>()) l->setEnabled(on);
}

void enableColliderOf(rt::Object* obj, bool on) {
  if (!obj) return;
  if (auto* c = obj->find<rt::BoxCollider>()) c->setEnabled(on);
}

}  // namespace

SpoonFeeding::SpoonFeeding(MotionView& view, SpoonFeedingParts parts, SpoonFeedingSettings settings)
    : view_(view), parts_(parts), settings_(std::move(settings)) {}

void SpoonFeeding::slide(rt::Ref<rt::Object>* obj, rt::Ref<rt::Object>* point, float time, Ease ease) {
  rt::Object* o = get(obj);
  rt::Object* p = get(point);
  if (o && p) view_.MoveAction(o, p, time, ease, LoopType::none);
}

void SpoonFeeding::setSpoonSprite(int index) {
  rt::Object* spoon = get(parts_.spoon);
  if (!spoon || !parts_.spoonSprites) return;
  // An index outside the list leaves the picture as it is: with a single sprite, index 1 is
  // refused and the spoon keeps looking empty.
  if (index < 0 || index >= static_cast<int>(parts_.spoonSprites->size())) return;
  if (auto* img = spoon->find<rt::Image>()) img->setSprite((*parts_.spoonSprites)[index]);
}

void SpoonFeeding::plateComesInn() {
  if (SoundManager* sm = SoundManager::instance()) sm->PlayToolComesSound();
  if (rt::Object* plate = get(parts_.plate)) plate->setOn(true);
  slide(parts_.plate, parts_.plateEndPoint, 0.5f, Ease::linear);
  view_.callLater("spoonListenerOn", settings_.plateInToSpoon);
}

void SpoonFeeding::spoonListenerOn() { enableListenerOf(get(parts_.spoon), true); }

void SpoonFeeding::spoonTouched(std::string_view item) {
  if (item == "mouth") {
    slide(parts_.spoon, parts_.spoonMouthPoint, 0.5f, Ease::linear);
    // The slide takes 0.5 s, so the spoon rests 0.3 s at the mouth before it is emptied.
    view_.callLater("spoonEmpty", 0.8);
  } else if (item == "Plate") {
    setSpoonSprite(1);
  }
}

void SpoonFeeding::spoonEmpty() {
  if (SoundManager* sm = SoundManager::instance()) sm->PlayBiteSound();
  setSpoonSprite(0);
  view_.callLater("smoothStartPoint", 0.3);
}

void SpoonFeeding::smoothStartPoint() {
  slide(parts_.spoon, parts_.spoonEndPoint, 0.5f, Ease::linear);
  // 0.2 s longer than the slide, so the spoon is back before it can touch anything again.
  view_.callLater("spoonAgainActive", 0.7);
}

// In this order: the spoon's listener, the spoon's, the plate's and the
// mouth's colliders.
void SpoonFeeding::arm(bool on) {
  enableListenerOf(get(parts_.spoon), on);
  enableColliderOf(get(parts_.spoon), on);
  enableColliderOf(get(parts_.plate), on);
  enableColliderOf(get(parts_.mouth), on);
}

void SpoonFeeding::spoonAgainActive() {
  arm(true);
  int count = 0;
  if (parts_.eatingCounter) count = ++*parts_.eatingCounter;
  view_.world().log().info("eatingCounter" + std::to_string(count));
  // With bites = 3, the third return makes count 3, and what arm(true) just switched on goes off
  // again within the same call.
  if (count >= settings_.bites) {
    arm(false);
    view_.callLater("platesGoOutside", settings_.lastBiteToPlateOut);
  }
}

void SpoonFeeding::platesGoOutside() {
  slide(parts_.plate, parts_.plateStartPoint, 0.5f, Ease::easeInBack);
  view_.callLater(settings_.doneMethod, settings_.plateOutToDone);
}

}  // namespace game
