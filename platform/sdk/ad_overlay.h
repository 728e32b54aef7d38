// Draws what the simulated networks show, over everything: a full-screen
// ad (dimmed backdrop that takes every press, the creative, an "Ad" label,
// a close button, and for videos a countdown and progress bar), the
// visible banner at its position (468 x 60), and the current toast. The
// object stays the last top-level object, so it is drawn last and hit
// first; while a full-screen ad is up the back key closes it and the game
// does not see it.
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

 private:
  void sync();
  Object& make(Object* parent, const char* name, Vec2 pos, Vec2 size);
  Ref<Object> banner_, bannerPicture_, full_, creative_, product_, countdown_, progress_, toast_, toastText_;
  std::uint64_t shownId_ = 0;
};

}  // namespace rt
