/*
 * Keeps the wounds in a list whose index is the handle the methods share. lay() notes one index in
 * laid_ and starts the slide; coverLaid(), called by the view once the bandage has arrived, passes
 * that index to cover(), the one place where the count rises.
 */
#include "treatment/swelling_bandage.h"

namespace game {

int SwellingBandage::addWound(std::string name, rt::Object* swelling, rt::Object* place) {
  wounds_.push_back({std::move(name), swelling, place, false});
  return woundCount() - 1;
}

int SwellingBandage::woundNamed(std::string_view name) const {
  for (int i = 0; i < woundCount(); ++i)
    if (wounds_[i].name == name) return i;
  return -1;
}

bool SwellingBandage::isCovered(int wound) const {
  return wound >= 0 && wound < woundCount() && wounds_[wound].covered;
}

void SwellingBandage::lay(MotionView& view, rt::Object* bandage, int wound, rt::Object* body,
                          float time) {
  if (!bandage || wound < 0 || wound >= woundCount()) return;
  laid_ = wound;
  if (body) bandage->setParent(body);
  if (rt::Object* place = wounds_[wound].place)
    view.MoveAction(bandage, place, time, rt::Ease::linear, rt::LoopType::none);
}

int SwellingBandage::coverLaid() {
  const int wound = laid_;
  // Forgotten before covering, so a repeated call without a new lay() just returns the count.
  laid_ = -1;
  return wound < 0 ? covered_ : cover(wound);
}

int SwellingBandage::cover(int wound) {
  if (wound < 0 || wound >= woundCount() || wounds_[wound].covered) return covered_;
  Wound& w = wounds_[wound];
  w.covered = true;
  if (w.swelling) w.swelling->setOn(false);
  return ++covered_;
}

}  // namespace game
