// The splash scene: the privacy-policy panel on the first launch (until it
// has been accepted or visited once), which asks aloud for a grown-up, then
// the loading bar and, 4 s later, the game scene.
#pragma once

#include "platform/audio/audio.h"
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
  // The splash comes before the sound manager, so it speaks on its own source.
  rt::Ref<rt::AudioSource> voice;
  rt::ClipRef askGrownUpVoice;

  void Accept();
  void Visit();
  void LoadingBgActive();
  void LoadingFull();
  // One step of the bar: +0.009, then a fresh step 0.02 s later, until full.
  rt::Routine FillAction(rt::Image* img);

  void beforeFirstFrame() override;

 private:
  void visitNow();  // Visit, once the gate is passed
};

}  // namespace game
