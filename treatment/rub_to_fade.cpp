/*
 * Lowers the alpha of a spot's pictures step by step and reports what each rub did. Spots must be
 * added first, because rub looks them up in spots_ and answers NotASpot for an unknown one. The
 * counters only grow and finished_ is never taken back, so a fresh rubbing needs a new object.
 */
#include "treatment/rub_to_fade.h"

#include <algorithm>

#include "platform/system/system.h"

namespace game {

int RubToFade::addSpot(std::string name, std::vector<rt::Image*> pictures) {
  Spot spot;
  spot.name = std::move(name);
  for (rt::Image* p : pictures)
    if (p) spot.pictures.emplace_back(p);
  spots_.push_back(std::move(spot));
  return static_cast<int>(spots_.size()) - 1;
}

// The first match wins, so a second spot with the same name can be reached only by its index.
int RubToFade::spotIndex(std::string_view name) const {
  for (std::size_t i = 0; i < spots_.size(); ++i)
    if (spots_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool RubToFade::showsUnfinished(rt::World& world) {
  return world.system<rt::SystemServices>().config("rubbing.showUnfinished", "true") == "true";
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
  const bool keepVisible = showsUnfinished(view.world());
  // Filled at the first rub, so the alpha counts as it stands then. A picture that is gone gets 0,
  // which keeps both lists on the same indexes.
  if (spot.left.size() != spot.pictures.size()) {
    spot.left.clear();
    for (const auto& ref : spot.pictures) spot.left.push_back(ref ? ref->alpha() : 0.f);
  }
  for (std::size_t k = 0; k < spot.pictures.size(); ++k) {
    rt::Image* p = spot.pictures[k];
    if (!p) continue;
    if (keepVisible) {
      // The same steps on what is left; the picture shows at least the
      // unfinished alpha until the last one.
      float& left = spot.left[k];
      if (left > 0.f) left -= step_;
      // From alpha 1 with a step of 0.4, left runs 0.6, 0.2, -0.2, while the alpha set is 0.6,
      // 0.3, -0.2.
      p->setAlpha(left > 0.f ? std::max(left, kUnfinishedAlpha) : left);
      if (left > 0.f) gone = false;
    } else {
      view.colorDecreases(p, step_);
      if (p->alpha() > 0.f) gone = false;
    }
  }
  ++rubs_;

  RubOutcome outcome = RubOutcome::Rubbed;
  // When rubs are counted, a faded spot can be rubbed again; the check keeps it from raising
  // faded_ twice.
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
