#include "treatment/rub_to_fade.h"

namespace game {

int RubToFade::addSpot(std::string name, std::vector<rt::Image*> pictures) {
  Spot spot;
  spot.name = std::move(name);
  for (rt::Image* p : pictures)
    if (p) spot.pictures.emplace_back(p);
  spots_.push_back(std::move(spot));
  return static_cast<int>(spots_.size()) - 1;
}

int RubToFade::spotIndex(std::string_view name) const {
  for (std::size_t i = 0; i < spots_.size(); ++i)
    if (spots_[i].name == name) return static_cast<int>(i);
  return -1;
}

rt::Image* RubToFade::picture(std::string_view name) const {
  const int i = spotIndex(name);
  if (i < 0 || spots_[i].pictures.empty()) return nullptr;
  return spots_[i].pictures.front();
}

bool RubToFade::spotFaded(int spot) const {
  return spot >= 0 && spot < static_cast<int>(spots_.size()) && spots_[spot].faded;
}

RubOutcome RubToFade::rub(MotionView& view, std::string_view spotName) {
  return rub(view, spotIndex(spotName));
}

RubOutcome RubToFade::rub(MotionView& view, int index) {
  if (index < 0 || index >= static_cast<int>(spots_.size())) return RubOutcome::NotASpot;
  Spot& spot = spots_[index];
  bool any = false;
  for (const auto& p : spot.pictures)
    if (p) any = true;
  if (!any) return RubOutcome::NotASpot;
  // Counted by spots, a faded spot is done with; counted by rubs, every rub
  // counts until the last.
  if (finished_ || (spot.faded && rubsToFinish_ == 0)) return RubOutcome::AlreadyFaded;

  bool gone = true;
  for (const auto& ref : spot.pictures) {
    rt::Image* p = ref;
    if (!p) continue;
    view.colorDecreases(p, step_);
    if (p->alpha() > 0.f) gone = false;
  }
  ++rubs_;

  RubOutcome outcome = RubOutcome::Rubbed;
  if (gone && !spot.faded) {
    spot.faded = true;
    ++faded_;
    outcome = RubOutcome::Faded;
  }
  const bool allFaded = faded_ == static_cast<int>(spots_.size());
  if (rubsToFinish_ > 0 ? rubs_ >= rubsToFinish_ : allFaded) {
    finished_ = true;
    outcome = RubOutcome::Finished;
  }
  return outcome;
}

}  // namespace game
