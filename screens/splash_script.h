// The splash scene: the privacy-policy panel on the first launch (until it
// has been accepted, declined or visited once), which asks aloud for a
// grown-up and waits behind the grown-ups' gate, then the loading bar and,
// 4 s later, the game scene.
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
  // Decline, next to Accept; hidden (and Accept centred) when the setting
  // "consent.decline" is off.
  rt::Ref<rt::Object> acceptButton;
  rt::Ref<rt::Object> declineButton;
  // The splash comes before the sound manager, so it speaks on its own source.
  rt::Ref<rt::AudioSource> voice;
  rt::ClipRef askGrownUpVoice;

  void Accept();
  void Decline();  // the game plays on with no analytics and ads not personalised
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
