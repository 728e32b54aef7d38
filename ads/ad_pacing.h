// When a full-screen ad may open: only while the child is at a break (the
// main menu, the reception before the diagnosis card, the wrap-up after the
// photo), never soon after the last one closed, never in the first minutes
// of a session. Rewarded videos, which the child asks for, are not paced.
//
// Settings (read at each use, so a script's `setting` counts):
//   ads.breaksOnly         "true":  full-screen ads only at a break
//   ads.minGapSeconds      90:      seconds after the last full-screen ad closed
//   ads.quietStartSeconds  120:     seconds at the start of a session
// With "false", 0 and 0 nothing is paced: the placements and the timed
// interstitial behave as they did before these rules.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/ref.h"
#include "platform/scene/type_builder.h"

namespace game {

struct AdPacing {
  bool breaksOnly = true;
  double minGapSeconds = 90;
  double quietStartSeconds = 120;

  static AdPacing read(const rt::World& world);
  // Whether any rule is on.
  bool any() const { return breaksOnly || minGapSeconds > 0 || quietStartSeconds > 0; }
  // Why a full-screen ad may not open `ahead` seconds from now, in words
  // for the debug log; empty when it may (always, with every rule off).
  // `breakToo` false leaves the break out (a placement as its screen opens,
  // before the screen's own popups have set themselves up).
  std::string whyNot(rt::World& world, double ahead = 0, bool breakToo = true) const;
};

// Marks a break: while its object is active, and none of the `until`
// objects is up (active and not scaled to nothing: the reception's card, a
// popup of the menu), the child is between tasks and a full-screen ad may
// come. Never while the grown-ups' gate is up.
class AdBreak : public rt::Component {
  RT_COMPONENT(AdBreak)
 public:
  std::vector<rt::Ref<rt::Object>> until;

  bool atBreak() const;
  // Whether some active break holds in the world.
  static bool anyIn(rt::World& world);
};

}  // namespace game
