// A continuous tool rubbed over named spots until each spot's pictures have
// faded: every rub lowers the alpha of the spot's pictures by one step
// (MotionView::colorDecreases, single precision and no clamping) and says
// what that rub did. A spot fades once, when a rub leaves its pictures at 0
// or below; later rubs on it are reported as AlreadyFaded and count for
// nothing, so a move that arrives before the tool's contact with a cleared
// spot has ended cannot count that spot twice. The tool's loops, bubbles,
// colliders and hand-overs stay with the view.
//
// Usage, in a patient view (numbers and names are the view's own):
//
//   RubToFade teeth_{0.015f};                       // alpha step per rub
//   // when the tool arrives (the pictures exist by then):
//   teeth_.addSpot("TeethUpperDirt", {teethUpperDirt});
//   teeth_.addSpot("TeethLowerDirt", {teethLowerDirt});
//   // in the receiver fired on every drag move while the tool rests:
//   switch (teeth_.rub(*this, currentItem)) {
//     case RubOutcome::NotASpot: case RubOutcome::AlreadyFaded: return;
//     case RubOutcome::Rubbed: ...;  // cue, bubble
//     case RubOutcome::Faded: case RubOutcome::Finished: ...;  // count it
//   }
//
// A spot may hold several pictures faded together (a body's dirt and the
// lotion on it): it has faded when all of them have. The whole rubbing is
// finished when every spot has faded, or, when rubsToFinish is given, at
// that many rubs (the sponge: 250 scrubs, whatever is left); rubs on a spot
// that has already faded then still count, and only the finish stops them.
//
// With the setting "rubbing.showUnfinished" on (the default), the steps are
// counted on what is left of each picture and the picture itself never
// shows less than kUnfinishedAlpha until its last rub, so a spot that still
// needs work looks unfinished; "false" fades the pictures' own alpha.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/motion.h"
#include "platform/scene/ref.h"
#include "platform/ui/ui.h"

namespace game {

enum class RubOutcome {
  NotASpot,      // no spot of that name, or its pictures are gone: nothing done
  AlreadyFaded,  // the spot had faded before (or the rubbing has finished): nothing done
  Rubbed,        // faded by one step, not yet gone
  Faded,         // this rub took the spot to 0 or below
  Finished,      // this rub ended the whole rubbing (it may also have faded a spot)
};

class RubToFade {
 public:
  explicit RubToFade(float step, int rubsToFinish = 0) : step_(step), rubsToFinish_(rubsToFinish) {}

  // Adds a spot; returns its index. Missing pictures are skipped.
  int addSpot(std::string name, std::vector<rt::Image*> pictures);
  bool hasSpots() const { return !spots_.empty(); }

  // One rub on the spot of that name (or index).
  RubOutcome rub(MotionView& view, std::string_view spotName);
  RubOutcome rub(MotionView& view, int spot);

  int spotsFaded() const { return faded_; }
  int rubs() const { return rubs_; }  // rubs counted so far
  bool finished() const { return finished_; }
  bool spotFaded(int spot) const;
  int spotIndex(std::string_view name) const;  // -1 when unknown
  static constexpr float kUnfinishedAlpha = 0.3f;
  static bool showsUnfinished(rt::World& world);
  // The first picture of the spot of that name: what the view marks when it
  // fades (stars, its collider). Null when unknown or gone.
  rt::Image* picture(std::string_view name) const;

 private:
  struct Spot {
    std::string name;
    std::vector<rt::Ref<rt::Image>> pictures;
    std::vector<float> left;  // alpha left to rub off, per picture (shown unfinished)
    bool faded = false;
  };

  float step_;
  int rubsToFinish_;
  std::vector<Spot> spots_;
  int faded_ = 0;
  int rubs_ = 0;
  bool finished_ = false;
};

}  // namespace game
