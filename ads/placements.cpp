/*
 * Chooses which network's full-screen ad opens, and when, by two separate routes. Caller reacts to
 * a screen becoming active or to a request for a placement: pacing check, connection probe, then
 * an ordered walk through the networks that stops at the first with an ad ready. CallAdsAfterDelay
 * runs an endless countdown as a chain of routines, each starting the next, and opens an ad at
 * zero. Both routes leave their result in LastOrder, and the placement route also depends on
 * counters in AdsManager that outlive a single Caller.
 */
#include "ads/placements.h"

#include <algorithm>
#include <cmath>

#include "ads/ad_pacing.h"
#include "ads/connectivity.h"
#include "ads/networks.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

RT_TYPE_BEGIN(Caller)
  RT_METHOD(CallStaticAd)
  RT_METHOD(CallingToAds)
  RT_METHOD(CallAds)
  RT_METHOD(AdmobAd)
  RT_METHOD(NimbusAd)
  RT_METHOD(LovinAd)
  RT_METHOD(IronSourceAd)
  RT_FIELD(AdsType)
  RT_FIELD(isSplash)
  RT_FIELD(oneToOne)
RT_TYPE_END

namespace {

rt::AppLovinSdk& lovin() { return adSdks().applovin(); }
rt::NimbusSdk& nimbus() { return adSdks().nimbus(); }

// The network walks call this twice: first with an empty network, then again once an ad was shown.
// A walk that finds nothing therefore still leaves its order on record, with no network beside it.
void served(const char* order, const char* network) {
  LastOrder::order = order;
  LastOrder::served = network;
  if (rt::World* w = rt::World::current()) LastOrder::time = w->clock().time();
}

// Covers a missing AdMob component as well as a missing ad. admobShow dereferences the instance
// unchecked, so call it only straight after this has returned true.
bool admobReady() { return AdmobStarter::_instance && AdmobStarter::_instance->HasAdmobInterstialAvaible(); }
void admobShow() { AdmobStarter::_instance->ShowAdmobInterstialAd(); }

}  // namespace

const char* placementName(Adspref p) {
  switch (p) {
    case Adspref::Menu: return "Menu";
    case Adspref::Selection: return "Selection";
    case Adspref::GameEnd: return "GameEnd";
    case Adspref::GamePause: return "GamePause";
    case Adspref::JustStatic: return "JustStatic";
  }
  return "?";
}

// An attempt that would open a full-screen ad where or when it may not is
// skipped, with a debug line that says why.
bool Caller::mayShow(bool breakToo) {
  // An empty reason means the ad may open. The 0 asks about opening right now, whereas the timed
  // cycle passes the seconds still left on its countdown.
  const std::string why = AdPacing::read(world()).whyNot(world(), 0, breakToo);
  if (why.empty()) return true;
  adLog(std::string("Caller (") + placementName(AdsType) + ") attempt skipped: " + why);
  LastOrder::order = "skipped: " + why;
  // Cleared so that the network of an earlier ad does not stand beside the reason for this skip.
  LastOrder::served.clear();
  return false;
}

void Caller::becameActive() {
  if (isSplash) return;
  guarded([&] {
    // With adsCounter at 0 and a manager that wants the first ad skipped, no probe is sent. The
    // counter rises below even when nothing was tried, so the next activation gets past this test.
    // Without a manager nothing is skipped.
    if ((AdsManager::adsCounter != 0 || !(AdsManager::instance && AdsManager::instance->wantToSkipFirstAd)) &&
        deviceHasNetwork() && mayShow(false)) {
      if (auto* probe = CheckInternetConnectionSpeed::_instance) {
        // The answer comes through a callback, which goes through a Ref and tests it instead of
        // relying on this Caller still being there.
        rt::Ref<Caller> self = this;
        probe->CheckInternetConnection([self](bool r, const rt::Ping& p) {
          if (Caller* c = self) c->InternetResponce(r, p);
        });
      }
    }
    ++AdsManager::adsCounter;
  });
}

void Caller::CallingAdsThroughAssignIds(Adspref adspref, bool tempOneToOne) {
  // With the remote switch off, the request goes straight to the AdMob-only path, without a probe,
  // and the stored placement stays as it was.
  if (!remoteShowAds()) {
    if (mayShow()) CallStaticAd();
    return;
  }
  // Stored before the probe starts because CallAds reads AdsType only when the answer arrives. A
  // second request made before then changes the placement for both answers.
  AdsType = adspref;
  oneToOne = tempOneToOne;
  if (!deviceHasNetwork()) return;
  if (auto* probe = CheckInternetConnectionSpeed::_instance) {
    rt::Ref<Caller> self = this;
    probe->CheckInternetConnection([self](bool r, const rt::Ping& p) {
      if (Caller* c = self) c->InternetResponce(r, p);
    });
  }
}

// With "ads.placementSequences" on (the default), a fast answer goes to the
// placement dispatch, which reads the stored sequence of its placement and
// the shared alternation counter; "false" runs the one fixed order.
void Caller::InternetResponce(bool resp, const rt::Ping&) {
  // Pacing is checked here even if it was checked before the probe, since an ad or a busy moment
  // may have begun while the answer was pending.
  const bool allowed = mayShow();
  if (resp) {
    if (allowed) {
      const bool sequences = world().system<rt::SystemServices>().config("ads.placementSequences", "true") != "false";
      if (!remoteShowAds()) CallStaticAd();
      else if (sequences) CallAds();
      else CallingToAds();
    }
    // Counts each fast answer, including those where pacing refused the ad.
    if (AdsManager::instance) ++AdsManager::instance->interAdsCounter;
  } else if (allowed) {
    // After a slow answer only an AdMob ad that is already there is shown; no other network is
    // tried.
    guarded([&] {
      if (admobReady()) {
        admobShow();
        served("slow answer", "admob");
      }
    });
  }
}

void Caller::CallStaticAd() {
  guarded([&] {
    LastOrder::order = "static";
    LastOrder::served = "";
    if (admobReady()) {
      admobShow();
      served("static", "admob");
    }
  });
}

// Each return leaves only the lambda and ends the walk. Facebook and AppLovin are asked to load
// when passed over, which helps a later walk, not this one. For example, with only AppLovin ready,
// Facebook is asked to load, AppLovin shows and Nimbus is never queried.
void Caller::CallingToAds() {
  guarded([&] {
    served("admob, facebook, applovin, nimbus", "");
    if (admobReady()) {
      admobShow();
      return served("admob, facebook, applovin, nimbus", "admob");
    }
    auto* fb = InitializeFacebookAds_CB::instance;
    if (fb && fb->isLoaded) {
      fb->ShowInterstitial();
      return served("admob, facebook, applovin, nimbus", "facebook");
    }
    if (fb) fb->LoadInterstitial();
    if (lovin().hasPreloadedInterstitial()) {
      lovin().showInterstitial();
      return served("admob, facebook, applovin, nimbus", "applovin");
    }
    lovin().preloadInterstitial();
    if (nimbus().isReady()) {
      nimbus().show();
      served("admob, facebook, applovin, nimbus", "nimbus");
    }
  });
}

void Caller::AdmobAd() { CallingToAds(); }

// Here AppLovin comes last, so its preload is requested only when all three networks had nothing.
void Caller::NimbusAd() {
  guarded([&] {
    served("nimbus, admob, applovin", "");
    if (nimbus().isReady()) {
      nimbus().show();
      return served("nimbus, admob, applovin", "nimbus");
    }
    if (admobReady()) {
      admobShow();
      return served("nimbus, admob, applovin", "admob");
    }
    if (lovin().hasPreloadedInterstitial()) {
      lovin().showInterstitial();
      return served("nimbus, admob, applovin", "applovin");
    }
    lovin().preloadInterstitial();
  });
}

void Caller::LovinAd() {
  guarded([&] {
    served("applovin, admob, nimbus", "");
    if (lovin().hasPreloadedInterstitial()) {
      lovin().showInterstitial();
      return served("applovin, admob, nimbus", "applovin");
    }
    // Requested before the other networks are tried, so an AppLovin miss starts a load even when
    // AdMob or Nimbus then fills the slot.
    lovin().preloadInterstitial();
    if (admobReady()) {
      admobShow();
      return served("applovin, admob, nimbus", "admob");
    }
    if (nimbus().isReady()) {
      nimbus().show();
      served("applovin, admob, nimbus", "nimbus");
    }
  });
}

// Tries AdMob, Nimbus, then AppLovin; no further SDK is called.
void Caller::IronSourceAd() {
  guarded([&] {
    served("admob, nimbus, applovin", "");
    if (admobReady()) {
      admobShow();
      return served("admob, nimbus, applovin", "admob");
    }
    if (nimbus().isReady()) {
      nimbus().show();
      return served("admob, nimbus, applovin", "nimbus");
    }
    if (lovin().hasPreloadedInterstitial()) {
      lovin().showInterstitial();
      return served("admob, nimbus, applovin", "applovin");
    }
    lovin().preloadInterstitial();
  });
}

// The sequence comes from the stored preference, else from the manager's field, else it is 0.
// JustStatic opens nothing on this path.
void Caller::CallAds() {
  auto* m = AdsManager::instance;
  auto& prefs = world().system<rt::Preferences>();
  switch (AdsType) {
    case Adspref::Menu:
      CallAdsForMainMenu(prefs.getInt("menu_ads_sequence", m ? m->menu_ads_sequence : 0));
      break;
    case Adspref::Selection:
      CallAdsForSelection(prefs.getInt("selection_ads_sequence", m ? m->selection_ads_sequence : 0));
      break;
    case Adspref::GameEnd:
      CallAdsForGameEnd(prefs.getInt("gameEnd_ads_sequence", m ? m->gameEnd_ads_sequence : 0));
      break;
    case Adspref::GamePause:
      CallAdsForGamePause(prefs.getInt("pause_ads_sequence", m ? m->pause_ads_sequence : 0));
      break;
    case Adspref::JustStatic:
      break;
  }
}

// The menu, pause and game-end placements share one alternation counter.
void Caller::CallAdsForMainMenu(int) {
  if (!AdsManager::instance) return;
  // The counter is raised before the test: from 0 it becomes 1, which is odd, so AppLovin is tried
  // first; the next call makes it 2 and starts with Nimbus. As the counter is shared, a menu ad
  // followed by a pause ad also alternates.
  if (++AdsManager::instance->videoAdsCounter % 2 != 0) LovinAd();
  else NimbusAd();
}
void Caller::CallAdsForGamePause(int s) { CallAdsForMainMenu(s); }
void Caller::CallAdsForGameEnd(int s) { CallAdsForMainMenu(s); }

// A value outside 0 to 2 shows nothing for this placement.
void Caller::CallAdsForSelection(int sequenceIndex) {
  switch (sequenceIndex) {
    case 0: AdmobAd(); break;
    case 1: NimbusAd(); break;
    case 2: LovinAd(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- timed

RT_TYPE_BEGIN(CallAdsAfterDelay)
  RT_METHOD(CallAdHere)
  RT_METHOD(callAdmob)
  RT_FIELD(AdTimer)
  RT_FIELD(AdObject)
  RT_FIELD(AdInText)
RT_TYPE_END

void CallAdsAfterDelay::beforeFirstFrame() {
  // -99 means no network is chosen; IsAdAvailable sets 0 to 3 and CallAdHere acts on it.
  counter_ = -99;
  world().keepAcrossScenes(object());
  // The countdown is drawn with the ads, over every view.
  if (rt::Object* o = AdObject)
    if (rt::Object* overlay = world().findObject("AdOverlay")) o->setParent(overlay, true);
  startRoutine(Ad());
  world().system<rt::SystemServices>().screenSleepTimeout = 0;  // never dim
}

// Start of each cycle: hides the countdown, waits a second, then counts down from AdTimer. Offline
// it waits ten seconds more and starts over, so the network is tested about every 11 seconds.
rt::Routine CallAdsAfterDelay::Ad() {
  if (rt::Object* o = AdObject) o->setOn(false);
  remaining = -1;
  co_await rt::waitRealtime(1);
  if (deviceHasNetwork()) startRoutine(AdShow(AdTimer));
  else startRoutine(CheckInternetInterval());
}

rt::Routine CallAdsAfterDelay::CheckInternetInterval() {
  co_await rt::waitRealtime(10);
  startRoutine(Ad());
}

// One run is one second of the countdown. Entered with 5, it shows 4; the following runs show 3,
// 2, 1 and 0, and the ad is called in the run that reaches 0.
rt::Routine CallAdsAfterDelay::AdShow(float remainingTime) {
  const AdPacing pacing = AdPacing::read(world());
  if (pacing.any() && !mayCount(pacing, remainingTime)) {
    // The cycle stands where it is until the child is at a break and an
    // ad may follow the countdown.
    if (rt::Object* o = AdObject) o->setOn(false);
    co_await rt::waitRealtime(1);
    // Passes on the same time, so a held second is not lost from the count.
    startRoutine(AdShow(remainingTime));
    co_return;
  }
  // Forgets the last reason, so a new hold is logged even if its cause is the same.
  waiting_.clear();
  remainingTime -= 1;
  remaining = remainingTime;
  if (remainingTime < 5) {
    // The countdown shows only while an ad is ready to follow it.
    const bool ready = adWillFollow();
    // Tested again in each of the last seconds, so the countdown disappears if the ad does. The
    // test also refreshes counter_, which CallAdHere needs in the final run.
    if (rt::Object* o = AdObject) o->setOn(ready);
    if (ready)
      if (rt::Text* t = AdInText)
        t->setKey("ads.countdown", {{"seconds", std::to_string(static_cast<int>(std::floor(remainingTime)))}});
  }
  if (remainingTime < 1) {
    if (remoteShowAds()) CallAdHere();
    else callAdmob();
    startRoutine(Ad());
    co_return;
  }
  co_await rt::waitRealtime(1);
  startRoutine(AdShow(remainingTime));
}

// Under the pacing rules the cycle counts only at a break with no ad on
// the screen, and goes into its last seconds (the countdown) only when a
// network has an ad and the rules let it open when the countdown ends.
bool CallAdsAfterDelay::mayCount(const AdPacing& pacing, float remainingTime) {
  std::string why;
  if (const auto* d = world().findSystem<rt::AdDisplay>(); d && d->fullScreen())
    why = "a full-screen ad is on the screen";
  else if (pacing.breaksOnly && !AdBreak::anyIn(world()))
    why = "the child is busy, not at a break (ads.breaksOnly)";
  else if (remainingTime - 1 < 5) {
    // Uses the time this second would leave: entered with 5, it asks whether an ad may open 4
    // seconds from now. The hold thus falls before the countdown appears.
    why = pacing.whyNot(world(), std::max(0.f, remainingTime - 1));
    // While it waits, the readiness tests that ask for new loads (AdMob's
    // replaces the interstitial it is loading) run only every 10 s.
    if (why.empty() && !readyQuietly() && !(askTick_++ % 10 == 0 && adWillFollow()))
      why = "no network has an ad ready";
  }
  if (why.empty()) return true;
  // One line each time the reason changes, not each second it counts down.
  auto kind = [](std::string s) {
    // Digits are dropped before comparing, so two reasons that differ only in their seconds count
    // as the same one.
    std::erase_if(s, [](char c) { return c >= '0' && c <= '9'; });
    return s;
  };
  if (kind(why) != kind(waiting_)) adLog("the timed interstitial waits: " + why);
  waiting_ = why;
  return false;
}

// Reads loaded states without going through admobReady, and leaves counter_ alone, so it can run
// every second.
bool CallAdsAfterDelay::readyQuietly() {
  bool ready = false;
  guarded([&] {
    const bool admob = AdmobStarter::interstitial && AdmobStarter::interstitial->isLoaded();
    if (!remoteShowAds()) {
      ready = admob;
      return;
    }
    auto* fb = InitializeFacebookAds_CB::instance;
    auto* nim = IntitializeNimbusAds_CB::instance;
    ready = (fb && fb->isLoaded) || admob || lovin().hasPreloadedInterstitial() || (nim && nim->IsVideoAdLoaded);
  });
  return ready;
}

// Whether the ad shown at zero will be there: the first ready network, or
// without the remote switch AdMob's (the only one shown then).
bool CallAdsAfterDelay::adWillFollow() {
  if (!IsAdAvailable()) return false;
  // IsAdAvailable stops at the first ready network. If Facebook is loaded, counter_ is 0 and says
  // nothing about AdMob, which must then be asked separately when the remote switch is off.
  if (remoteShowAds() || counter_ == 1) return true;
  bool admob = false;
  guarded([&] { admob = admobReady(); });
  return admob;
}

// The order of these tests is the priority of the timed ad, and the numbers must match the cases
// in CallAdHere.
bool CallAdsAfterDelay::IsAdAvailable() {
  counter_ = -99;
  bool found = false;
  guarded([&] {
    if (InitializeFacebookAds_CB::instance && InitializeFacebookAds_CB::instance->isLoaded) counter_ = 0;
    else if (admobReady()) counter_ = 1;
    else if (ApplovinInitializer::instance && ApplovinInitializer::instance->IsLovinInterLoaded()) counter_ = 2;
    else if (IntitializeNimbusAds_CB::instance && IntitializeNimbusAds_CB::instance->IsVideoAdLoaded) counter_ = 3;
    found = counter_ != -99;
  });
  return found;
}

void CallAdsAfterDelay::CallAdHere() {
  adLog("Add Called ");
  guarded([&] {
    static constexpr const char* kOrder = "timed: facebook, admob, applovin, nimbus";
    switch (counter_) {
      case 0:
        if (auto* fb = InitializeFacebookAds_CB::instance) fb->ShowInterstitial();
        served(kOrder, "facebook");
        break;
      case 1:
        if (AdmobStarter::_instance) AdmobStarter::_instance->ShowAdmobInterstialAd();
        served(kOrder, "admob");
        break;
      case 2:
        if (ApplovinInitializer::instance) ApplovinInitializer::instance->ShowLovinInter();
        served(kOrder, "applovin");
        break;
      case 3:
        if (IntitializeNimbusAds_CB::instance) IntitializeNimbusAds_CB::instance->ShowInterstitialAd();
        served(kOrder, "nimbus");
        break;
      default:
        served(kOrder, "");
        break;
    }
  });
  if (AdsManager::instance) AdsManager::instance->CallInterstitialAd(Adspref::Menu, false);
}

// Tests AdMob itself and ignores counter_. If no ad is ready, LastOrder keeps its earlier entry.
void CallAdsAfterDelay::callAdmob() {
  guarded([&] {
    if (admobReady()) {
      admobShow();
      served("timed: admob", "admob");
    }
  });
}

}  // namespace game
