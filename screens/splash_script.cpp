#include "screens/splash_script.h"

#include "core/sound_manager.h"
#include "core/parental_gate.h"
#include "core/privacy_choice.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "screens/screen_support.h"

namespace game {

RT_TYPE_BEGIN(SplashScript)
  RT_METHOD(Accept)
  RT_METHOD(Decline)
  RT_METHOD(Visit)
  RT_METHOD(LoadingBgActive)
  RT_METHOD(LoadingFull)
  RT_FIELD(Loading)
  RT_FIELD(Policy)
  RT_FIELD(LoadingFilled)
  RT_FIELD(acceptButton)
  RT_FIELD(declineButton)
  RT_FIELD(voice)
  RT_FIELD(askGrownUpVoice)
RT_TYPE_END

// Decided when the splash starts, just before its first frame, so that
// whatever set the store up before that frame is seen.
void SplashScript::beforeFirstFrame() {
  if (world().system<rt::Preferences>().getInt(kPolicyLinkKey, 0) != 0) {
    if (Policy) Policy->setOn(false);
    LoadingBgActive();
  } else if (Policy) {
    Policy->setOn(true);
    if (!declineOffered(world())) {
      if (declineButton) declineButton->setOn(false);
      if (acceptButton) acceptButton->setLocalPosition({0, acceptButton->localPosition().y, 0});
    }
    speak(world(), voice, askGrownUpVoice);
    // The consent is the grown-up's to give: the panel shows once someone
    // has answered the whole gate (there is nothing to go back to).
    GateRequest request;
    request.closable = false;
    request.reason = "the privacy consent";
    ParentalGate::ask(object(), nullptr, std::move(request));
  }
}

void SplashScript::Accept() {
  world().system<rt::Preferences>().setInt(kPolicyLinkKey, 1);
  if (Policy) Policy->setOn(false);
  LoadingBgActive();
}

void SplashScript::Decline() {
  storePrivacyChoice(world(), false);
  if (Policy) Policy->setOn(false);
  LoadingBgActive();
}

void SplashScript::Visit() {
  // The page leaves the game: a grown-up answers the gate first, and only
  // then does the visit count.
  rt::Ref<SplashScript> self(this);
  GateRequest request;
  request.reason = "opening the privacy policy";
  ParentalGate::ask(object(), [self] {
    if (self) self->visitNow();
  }, std::move(request));
}

void SplashScript::visitNow() {
  // Reading the policy counts as accepting it.
  const std::string url = world().system<rt::SystemServices>().config(screens::kPrivacyPolicyPage);
  if (url.empty()) world().log().warning(std::string("no page is configured under '") +
                                         screens::kPrivacyPolicyPage + "'");
  else world().system<rt::SystemServices>().openURL(url);
  world().system<rt::Preferences>().setInt(kPolicyLinkKey, 1);
  if (Policy) Policy->setOn(false);
  LoadingBgActive();
}

void SplashScript::LoadingBgActive() {
  if (voice && voice->isPlaying()) voice->stop();
  if (Loading) Loading->setOn(true);
  if (LoadingFilled) startRoutine(FillAction(LoadingFilled));
  callLater("LoadingFull", 4);
}

void SplashScript::LoadingFull() {
  world().log().info("Loading Completed");
  world().loadScene(1);
}

rt::Routine SplashScript::FillAction(rt::Image* img) {
  if (!img || img->fillAmount >= 1.f) co_return;
  const std::uint64_t id = img->id();
  img->setFillAmount(img->fillAmount + 0.009f);
  co_await rt::wait(0.02);
  // The bar may have gone with its object while this step slept.
  if (world().findComponentById(id) == img) startRoutine(FillAction(img));
}

}  // namespace game
