/*
 * Runs a consent popup in two stages. Shortly after prepare(), SetViewContents either takes the
 * agree path at once, when the stored flag is 1, or has the question spoken, and starts the
 * popup's slide. Agreeing stores the flag and then replaces the scene, while the privacy button
 * leaves the flag alone.
 */
#include "screens/gdpr_consent.h"

#include "core/navigation_manager.h"
#include "core/sound_manager.h"
#include "platform/store/store.h"
#include "platform/tween/tween.h"
#include "screens/screen_support.h"

namespace game {

RT_TYPE_BEGIN(GDPRConsent)
  RT_METHOD(SetViewContents)
  RT_METHOD(OnIAgreeButtonClicked)
  RT_METHOD(OnPrivacyPolicyButtonClicked)
  RT_METHOD(Destroy)
  RT_FIELD(publisher)
  RT_FIELD(nextScene)
  RT_FIELD(popup)
  RT_FIELD(popupEndPoint)
RT_TYPE_END

const char* toString(Publisher publisher) {
  switch (publisher) {
    case Publisher::MAPLEHOP: return "MAPLEHOP";
    case Publisher::TINDERFOX: return "TINDERFOX";
    case Publisher::GLOSSNOOK: return "GLOSSNOOK";
    case Publisher::BARKLET: return "BARKLET";
    case Publisher::GEARYARD: return "GEARYARD";
  }
  return "";
}

void GDPRConsent::prepare() { callLater("SetViewContents", 0.1); }

void GDPRConsent::SetViewContents() {
  // A consent stored earlier goes through the same handler as a tap, so the way to `nextScene` is
  // written once.
  if (world().system<rt::Preferences>().getInt(TAG_GRPD, 0) == 1) OnIAgreeButtonClicked();
  else if (SoundManager* s = screens::sound()) s->SpeakAskGrownUp();
  if (popup) {
    rt::TweenArgs args;
    args.time = 1;
    args.ease = rt::Ease::easeOutBounce;
    args.loop = rt::LoopType::none;
    // Only the height is given a target. Without an end point that target is the popup's present
    // height, so it stays where it is.
    const float y = popupEndPoint ? popupEndPoint->worldPosition().y : popup->worldPosition().y;
    rt::tween::moveTo(*popup, std::nullopt, y, args);
  }
}

void GDPRConsent::OnIAgreeButtonClicked() {
  screens::logDebug("IAgree Clicked");
  auto& prefs = world().system<rt::Preferences>();
  prefs.setInt(TAG_GRPD, 1);
  prefs.save();
  if (NavigationManager* nav = screens::navigator(world(), "GDPRConsent")) nav->ReplaceScene(nextScene);
}

void GDPRConsent::OnPrivacyPolicyButtonClicked() {
  screens::logDebug("PrivacyPolicy Clicked");
  const char* name = toString(publisher);
  // The name is empty for a publisher value outside the enumeration; no page key can be built from
  // it, so the tap does nothing.
  if (!*name) return;
  screens::openConfiguredPage(object(), std::string(screens::kPublisherPagePrefix) + name);
}

void GDPRConsent::Destroy() { rt::tween::stopAll(world()); }

}  // namespace game
