// Draws what the simulated networks show, over everything: a full-screen
// ad (dimmed backdrop that takes every press, the creative, an "Ad" label,
// a close button, and for videos a countdown and progress bar), the
// visible banner at its position (468 x 60), and the current toast. The
// object stays the last top-level object, so it is drawn last and hit
// first; while a full-screen ad is up the back key closes it and the game
// does not see it, and the game holds still under it.
#pragma once

#include "platform/scene/ref.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui.h"

namespace rt {

class AdOverlay : public Component {
  RT_COMPONENT(AdOverlay)
 public:
  // The close button (or the back key): a video closed before its
  // countdown ends counts as skipped.
  void OnClosePressed();

  void prepare() override;
  void afterTweens() override;
  void beforeFree() override;

  // Where an AdMob banner position puts a banner of `size` on the canvas.
  static Vec2 bannerPlace(int position, Vec2 size);

  // Creates the overlay object (top level, kept across scenes).
  static AdOverlay& install(World& world);
  static constexpr const char* kHold = "ad";
  static constexpr const char* kObjectName = "AdOverlay";

 private:
  void sync();
  // A full-screen ad came up (true) or went (false): the pointer and the
  // back key are the ad's while it is up, and unless "ads.holdGame" is
  // "false" the game's clock and sounds stand still under it (the hold
  // named "ad"; real time, which the ad itself counts in, runs on).
  void coverGame(bool covered);
  bool covering_ = false;
  bool holding_ = false;
  Object& make(Object* parent, const char* name, Vec2 pos, Vec2 size);
  Ref<Object> banner_, bannerPicture_, bannerProduct_, full_, creative_, product_, countdown_, progress_, toast_, toastText_;
  std::uint64_t shownId_ = 0;
};

}  // namespace rt
