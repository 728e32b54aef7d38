/*
 * Takes a rewarded-video request from a button to an ad network and sends the outcome back by
 * message name. The button stores its object and the chosen route in static members of the
 * processor, then runs the route at once or leaves it to the confirmation popup. A route checks
 * the network, then tries its ad networks in a fixed order until one shows a video. The static
 * callback and route are shared, so a newer request replaces the older one's. LastOrder keeps
 * which order ran last and which network served it.
 */
#include "ads/rewarded.h"

#include "platform/lang/languages.h"

#include "ads/connectivity.h"
#include "ads/networks.h"
#include "ads/placements.h"
#include "platform/scene/journal.h"
#include "platform/system/system.h"

namespace game {

// VideoWatches and RewardedVideoFailed are also the message strings passed to sendToCallback, so a
// rename has to be made in both places.
RT_TYPE_BEGIN(RewardAdCaller)
  RT_METHOD(CallRewardedVideo)
  RT_METHOD(CallRewardedVideoLovin)
  RT_METHOD(VideoWatches)
  RT_METHOD(RewardedVideoFailed)
  RT_FIELD(showPopup)
  RT_FIELD(confirmationPopup)
  RT_FIELD(OnWatchVideoSuccess)
  RT_FIELD(OnWatchVideoFailed)
RT_TYPE_END

RT_TYPE_BEGIN(RewardedAdConfirmationPopup)
  RT_METHOD(ShowRewardedAd)
  RT_METHOD(Close)
RT_TYPE_END

RT_TYPE_BEGIN(RewardedAd_Processor)
  RT_METHOD(CallRewardedAd)
  RT_METHOD(CallAdmobeRewarded)
  RT_METHOD(CallRewardedAdPerAdmobe)
  RT_METHOD(CallRewardedAdNimbus)
  RT_METHOD(CallRewardedAdPerLovin)
  RT_METHOD(CallToRewardedAd)
  RT_METHOD(CallRewardedAdIronSource)
  RT_METHOD(RewardedVideoChangingLoop)
RT_TYPE_END

// ---------------------------------------------------------------- caller

void RewardAdCaller::requestVideo(void (RewardedAd_Processor::*route)()) {
  guarded([&] {
    if (deviceHasNetwork()) {
      // Both are stored before the popup or the route runs: a route may report failure at once
      // through callBackObject, and the popup reads requestedRoute when its button is pressed.
      RewardedAd_Processor::callBackObject = &object();
      RewardedAd_Processor::requestedRoute = route;
      if (showPopup) {
        if (rt::Object* p = confirmationPopup) p->setOn(true);
      } else if (RewardedAd_Processor::instance) {
        (RewardedAd_Processor::instance->*route)();
      }
    } else {
      RewardedAd_Processor::toast("toast.noNetwork");
      // Fired directly rather than through sendToCallback, because on this path callBackObject has
      // not been set to this button and may still point to another one.
      OnWatchVideoFailed.fire(world());
    }
  });
}

// "ads.videoRoute" picks the way the video button's request goes: "probe"
// (the default) checks the connection and tries AdMob first, "applovin"
// tries AppLovin first, "rotation" takes the Nimbus, AppLovin and AdMob
// orders in turn.
void RewardAdCaller::CallRewardedVideo() {
  const std::string route = world().system<rt::SystemServices>().config("ads.videoRoute", "probe");
  if (route == "applovin") requestVideo(&RewardedAd_Processor::CallRewardedAdPerLovin);
  else if (route == "rotation") requestVideo(&RewardedAd_Processor::RewardedVideoChangingLoop);
  else requestVideo(&RewardedAd_Processor::CallRewardedAd);
}

void RewardAdCaller::CallRewardedVideoLovin() {
  requestVideo(&RewardedAd_Processor::CallRewardedAdPerLovin);
}

// Reached by message name when a video was watched to the end. The success event fires first, then
// the popup is hidden if this button uses one.
void RewardAdCaller::VideoWatches() {
  guarded([&] {
    OnWatchVideoSuccess.fire(world());
    if (showPopup)
      if (rt::Object* p = confirmationPopup) p->setOn(false);
  });
}

// Unlike VideoWatches this leaves the popup as it is, so a popup that was open stays open after a
// failure.
void RewardAdCaller::RewardedVideoFailed() {
  guarded([&] { OnWatchVideoFailed.fire(world()); });
}

// ---------------------------------------------------------------- popup

// Hidden as soon as it exists, so that it never takes a press before it
// is asked for.
void RewardedAdConfirmationPopup::prepare() {
  guarded([&] {
    adLog("Going to Deactive Object");
    object().setOn(false);
  }, "RewardedAdConfirmationPopup : prepare()");
}

void RewardedAdConfirmationPopup::Close() { object().setOn(false); }

void RewardedAdConfirmationPopup::ShowRewardedAd() {
  guarded([&] {
    // Looked up on the first press and kept; the search runs again whenever the reference is
    // empty.
    if (!watchVideoScript) watchVideoScript = world().findFirst<RewardedAd_Processor>();
    // The route the button asked for (the probe and AdMob first unless the
    // button or the settings asked for another).
    if (RewardedAd_Processor* p = watchVideoScript) (p->*RewardedAd_Processor::requestedRoute)();
  }, "RewardedAdConfirmationPopup : ShowRewardedAd()");
}

// ---------------------------------------------------------------- router

RewardedAd_Processor::~RewardedAd_Processor() {
  // Clears the shared state only while this is the registered processor. If a newer one has
  // already put itself in instance, the pending callback and route stay as they are.
  if (instance == this) {
    instance = nullptr;
    callBackObject = nullptr;
    requestedRoute = &RewardedAd_Processor::CallRewardedAd;
  }
}

void RewardedAd_Processor::beforeFirstFrame() { instance = this; }

// Does nothing when no callback object is set. The journal entry is written before the call, so it
// comes ahead of whatever the handler itself records. The object's name and the message are joined
// by one space, the form that the scripted message condition compares with.
void RewardedAd_Processor::sendToCallback(const std::string& message) {
  rt::Object* o = callBackObject;
  if (!o) return;
  o->world().system<rt::Journal>().add("message", o->name() + " " + message);
  o->callByName(message);
}

// Static, so a caller needs no processor, as in requestVideo. It takes the current world for that
// reason and shows nothing when there is none.
void RewardedAd_Processor::toast(const std::string& key) {
  if (rt::World* w = rt::World::current()) w->system<rt::Toasts>().show(w->system<rt::Languages>().text(key), 3.5);
}

void RewardedAd_Processor::CallRewardedAd() {
  guarded([&] {
    // The editor test mode skips the connection probe and goes straight to the order that starts
    // with Nimbus.
    if (AdsManager::instance && AdsManager::instance->TestingInEditor) {
      CallRewardedAdNimbus();
      return;
    }
    if (deviceHasNetwork()) {
      if (auto* probe = CheckInternetConnectionSpeed::_instance) {
        // The answer comes through a callback, so the processor is held by a reference and tested
        // again before use, in case it is gone by then.
        rt::Ref<RewardedAd_Processor> self = this;
        probe->CheckInternetConnection([self](bool r, const rt::Ping& p) {
          if (RewardedAd_Processor* me = self) me->InternetResponce(r, p);
        });
      }
      return;
    }
    sendToCallback("RewardedVideoFailed");
    toast("toast.noInternet");
  });
}

void RewardedAd_Processor::InternetResponce(bool resp, const rt::Ping&) {
  guarded([&] {
    if (resp) {
      // With a good connection the remote setting chooses between the full fall-back order and
      // AdMob alone.
      if (remoteShowAds()) CallRewardedAdPerAdmobe();
      else CallAdmobeRewarded();
      return;
    }
    // The connection failed the probe, but an AdMob video that is already loaded is still shown.
    // Otherwise the request fails now and a load is started for a later one.
    auto* admob = AdmobStarter::_instance;
    if (admob && admob->HasRewardedAvaiable()) {
      admob->ShowRewardedAds();
      LastOrder::order = "rewarded: slow answer";
      LastOrder::served = "admob";
      return;
    }
    sendToCallback("RewardedVideoFailed");
    if (admob) admob->LoadRewardBasedVideo();
    toast("toast.slowInternet");
  });
}

// Returns true when the device is offline. The failure message and the toast have then already
// been sent, so the routes simply return.
bool RewardedAd_Processor::noNetwork() {
  if (deviceHasNetwork()) return false;
  sendToCallback("RewardedVideoFailed");
  toast("toast.noInternet");
  return true;
}

void RewardedAd_Processor::nothingReady() {
  sendToCallback("RewardedVideoFailed");
  toast("toast.noVideo");
}

namespace {
// Each route calls this first with an empty network, which wipes the previous order's result. If
// no network serves the order, served therefore stays empty.
void note(const char* order, const char* network) {
  LastOrder::order = order;
  LastOrder::served = network;
  if (rt::World* w = rt::World::current()) LastOrder::time = w->clock().time();
}
}  // namespace

// One network's turn in a fall-back order: a ready video is shown (and the
// order noted as served by it); otherwise a new one is loaded, so it may be
// ready next time, and the order goes on.
bool RewardedAd_Processor::tryAdmob(const char* order) {
  auto* admob = AdmobStarter::_instance;
  if (admob && admob->HasRewardedAvaiable()) {
    admob->ShowRewardedAds();
    note(order, "admob");
    return true;
  }
  if (admob) admob->LoadRewardBasedVideo();
  return false;
}

bool RewardedAd_Processor::tryFacebook(const char* order) {
  auto* fb = InitializeFacebookAds_CB::instance;
  if (fb && fb->isRewardedLoaded) {
    fb->ShowRewardedVideo();
    note(order, "facebook");
    return true;
  }
  if (fb) fb->LoadRewardedVideo();
  return false;
}

// Nimbus differs from the other three: when it is not ready, no load is started here. Its result
// comes back through the callback to AdCallbackhanler, after the order has been noted as served.
bool RewardedAd_Processor::tryNimbus(const char* order) {
  auto& nimbus = adSdks().nimbus();
  if (!nimbus.isReady("rewardedVideo")) return false;
  rt::Ref<RewardedAd_Processor> self = this;
  nimbus.show("rewardedVideo", [self](rt::NimbusResult r) {
    if (RewardedAd_Processor* me = self) me->AdCallbackhanler(r);
  });
  note(order, "nimbus");
  return true;
}

bool RewardedAd_Processor::tryLovin(const char* order) {
  auto& lovin = adSdks().applovin();
  if (lovin.isRewardedInterstitialReady()) {
    lovin.showRewardedInterstitial();
    note(order, "applovin");
    return true;
  }
  lovin.loadRewardedInterstitial();
  return false;
}

// Asks AdMob alone. When it has nothing ready, the failure message goes out without the toast that
// nothingReady adds.
void RewardedAd_Processor::CallAdmobeRewarded() {
  guarded([&] {
    if (noNetwork()) return;
    static constexpr const char* kOrder = "rewarded: admob";
    note(kOrder, "");
    if (!tryAdmob(kOrder)) sendToCallback("RewardedVideoFailed");
  });
}

void RewardedAd_Processor::CallRewardedAdPerAdmobe() {
  guarded([&] {
    if (noNetwork()) return;
    static constexpr const char* kOrder = "rewarded: admob, facebook, nimbus, applovin";
    note(kOrder, "");
    // The || chain stops at the first network that shows a video. If AdMob has none and Facebook
    // has one, AdMob is asked to load, Facebook shows, and Nimbus and AppLovin are not touched.
    // nothingReady runs after all four have returned false.
    if (!(tryAdmob(kOrder) || tryFacebook(kOrder) || tryNimbus(kOrder) || tryLovin(kOrder))) nothingReady();
  });
}

void RewardedAd_Processor::CallToRewardedAd() { CallRewardedAdPerAdmobe(); }

void RewardedAd_Processor::CallRewardedAdNimbus() {
  guarded([&] {
    if (noNetwork()) return;
    static constexpr const char* kOrder = "rewarded: nimbus, admob, applovin";
    note(kOrder, "");
    if (!(tryNimbus(kOrder) || tryAdmob(kOrder) || tryLovin(kOrder))) nothingReady();
  });
}

// Despite the name, this runs the order Nimbus, AdMob, AppLovin.
void RewardedAd_Processor::CallRewardedAdIronSource() { CallRewardedAdNimbus(); }

void RewardedAd_Processor::CallRewardedAdPerLovin() {
  guarded([&] {
    if (noNetwork()) return;
    static constexpr const char* kOrder = "rewarded: applovin, nimbus, admob";
    note(kOrder, "");
    if (!(tryLovin(kOrder) || tryNimbus(kOrder) || tryAdmob(kOrder))) nothingReady();
  });
}

void RewardedAd_Processor::RewardedVideoChangingLoop() {
  guarded([&] {
    // Counted up before the choice, so from 0 three requests see 1, 2 and 3 and take the Nimbus,
    // AppLovin and AdMob orders. At 3 the count returns to 0 and the turn starts over. It moves on
    // even when the chosen order finds nothing.
    ++rewardedVideoCount;
    adLog("Reward ad " + std::to_string(rewardedVideoCount));
    if (rewardedVideoCount >= 3) {
      rewardedVideoCount = 0;
      adLog("Reward Admob");
      CallRewardedAdPerAdmobe();
    } else if (rewardedVideoCount == 2) {
      adLog("Reward Applovin");
      CallRewardedAdPerLovin();
    } else if (rewardedVideoCount == 1) {
      adLog("Reward Nimbus");
      CallRewardedAdNimbus();
    } else if (rewardedVideoCount == 0) {
      adLog("Reward Admob");
      CallRewardedAdPerAdmobe();
    }
  });
}

void RewardedAd_Processor::AdCallbackhanler(rt::NimbusResult result) {
  guarded([&] {
    // Failed and Finished each send one message to the callback object. Skipped is only logged, so
    // a skipped video brings neither a reward nor a failure event from here.
    switch (result) {
      case rt::NimbusResult::Failed:
        sendToCallback("RewardedVideoFailed");
        toast("toast.rewardedFailed");
        break;
      case rt::NimbusResult::Skipped:
        adLog("Ad Skipped");
        break;
      case rt::NimbusResult::Finished:
        adLog("Ad Finished. Rewarding player...");
        sendToCallback("VideoWatches");
        break;
    }
  });
}

}  // namespace game
