// A bandage (or plaster) laid on a swelling or a cut, which then disappears
// under it. The helper keeps a view's wounds by name, remembers which wound
// a bandage is on its way to, and counts every wound once when it is
// covered. Cues, faces, hints, delays and the next step stay with the view;
// a bandage tool comes in and hints through TreatmentView's toolComesIn and
// showHint, like any other tool.
//
// Usage, in a patient view (names and numbers are the view's own):
//
//   SwellingBandage cuts_;
//   // once the template's references are bound (prepare):
//   cuts_.addWound("Cut1", cut1, bandage1EndPoint);
//   cuts_.addWound("Cut2", cut2, bandage2EndPoint);
//   // in the tool's contact receiver, with what the listener recorded:
//   const int cut = cuts_.woundNamed(currentItem);
//   if (cut < 0) return;                             // no wound of this view
//   cuts_.lay(*this, bandage1, cut, dogBody, 0.5f);  // onto the wound's place
//   callLater("bandageGoesOut", 0.5);
//   // once the bandage has arrived:
//   const int covered = cuts_.coverLaid();  // hides the wound, counts it once
//
// A view whose listener already shows the bandage on the target (the panda's
// head and arm) skips lay() and calls cover(index) in its receiver.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/motion.h"
#include "platform/scene/ref.h"

namespace game {

class SwellingBandage {
 public:
  // Adds a wound: the picture hidden once it is covered (may be empty) and
  // the marker a bandage slides to (may be empty). Returns its index.
  int addWound(std::string name, rt::Object* swelling, rt::Object* place = nullptr);

  // The wound of that name, -1 when there is none.
  int woundNamed(std::string_view name) const;
  bool isCovered(int wound) const;
  int woundCount() const { return static_cast<int>(wounds_.size()); }
  int coveredCount() const { return covered_; }
  bool allCovered() const { return !wounds_.empty() && covered_ == woundCount(); }
  // The wound a bandage was last laid on and has not covered yet; -1: none.
  int laidWound() const { return laid_; }

  // Sends `bandage` onto the wound: it becomes a child of `body` when one is
  // given (so it stays on the animal when the animal moves) and slides to the
  // wound's place in `time` seconds, linear. An unknown wound does nothing.
  void lay(MotionView& view, rt::Object* bandage, int wound, rt::Object* body, float time);
  // The bandage now covers the wound it was laid on: see cover(). Without a
  // laid wound nothing changes. Returns the number of wounds covered.
  int coverLaid();
  // Hides the wound's picture and counts it, once per wound. Returns the
  // number of wounds covered.
  int cover(int wound);

 private:
  struct Wound {
    std::string name;
    rt::Ref<rt::Object> swelling;
    rt::Ref<rt::Object> place;
    bool covered = false;
  };
  std::vector<Wound> wounds_;
  int covered_ = 0;
  int laid_ = -1;
};

}  // namespace game
