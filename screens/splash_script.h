// The splash scene: the privacy-policy panel on the first launch (until it
// has been accepted or visited once), then the loading bar and, 4 s later,
// the game scene.
#pragma once

#include "platform/scene/type_builder.h"
#include "platform/time/routine.h"
#include "platform/ui/ui.h"

namespace game {

inline constexpr const char* kPolicyLinkKey = "PolicyLink";

class SplashScript : public rt::Component {
  RT_COMPONENT(SplashScript)
 public:
  rt::Ref<rt::Object> Loading;
  rt::Ref<rt::Object> Policy;
  rt::Ref<rt::Image> LoadingFilled;

  void Accept();
  void Visit();
  void LoadingBgActive();
  void LoadingFull();
  // One step of the bar: +0.009, then a fresh step 0.02 s later, until full.
  rt::Routine FillAction(rt::Image* img);

  void start() override;

 private:
  void visitNow();  // Visit, once the gate is passed
};

}  // namespace game
