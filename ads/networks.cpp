/*
 * Wraps AdMob, Facebook, AppLovin and Nimbus as scene components, each network's main one
 * reachable through a static pointer that prepare() sets. Loading starts later, from
 * beforeFirstFrame, a delayed routine or the SDK's initialised callback. AdMob's handlers steer
 * the Facebook fallback banner: a failed load calls for it and a loaded banner removes it. Rewards
 * earned on AdMob, Facebook and AppLovin meet in RewardedAd_Processor as "VideoWatches", while
 * Nimbus runs its own lists of handlers. AdMob and Facebook events can arrive after a component
 * has gone, so their callbacks hold an rt::Ref and test it before use.
 */
#include "ads/networks.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "ads/rewarded.h"
#include "core/privacy_choice.h"
#include "platform/audio/audio.h"
#include "platform/scene/journal.h"
#include "platform/scene/world.h"

namespace game {

// Needs a current world; the pointer is used without a test.
rt::AdSdks& adSdks() { return rt::World::current()->system<rt::AdSdks>(); }

namespace {
// The reward amount in its default decimal text form ("10", "2.5").
std::string amountText(double amount) {
  std::ostringstream s;
  s << amount;
  return s.str();
}
}  // namespace

// ================================================================ AdMob

RT_TYPE_BEGIN(AdmobStarter)
  RT_METHOD(RequestBanner)
  RT_METHOD(ShowBanner)
  RT_METHOD(HideBanner)
  RT_METHOD(DestoryBanner)
  RT_METHOD(RequestAdmobInterstitial)
  RT_METHOD(ShowAdmobInterstialAd)
  RT_METHOD(CallRewardBasedVideo)
  RT_METHOD(LoadRewardBasedVideo)
  RT_METHOD(ShowRewardedAds)
RT_TYPE_END

AdmobStarter::~AdmobStarter() {
  // The banner and interstitial are static and shared, so they are released only while this
  // starter is still the registered one. Otherwise the end of an old starter would take away the
  // ads of its successor.
  if (_instance == this) {
    _instance = nullptr;
    bannerView.reset();
    interstitial.reset();
    rewardBasedVideo.reset();
  }
}

rt::AdMobSdk& AdmobStarter::sdk() { return world().system<rt::AdSdks>().admob(); }

void AdmobStarter::prepare() { _instance = this; }

void AdmobStarter::beforeFirstFrame() {
  GameAds::ensureLoaded();
  guarded([&] {
    rt::Ref<AdmobStarter> self = this;
    // Nothing is requested until the SDK calls back. The callback can come after this starter has
    // been destroyed, hence the reference that is tested and not a plain this.
    sdk().initialize([self] {
      if (AdmobStarter* me = self) me->onInitialised();
    });
  });
}

void AdmobStarter::onInitialised() {
  guarded([&] {
    // The banner goes through a routine because it may have to wait for the showBanner setting;
    // the interstitial and the video are requested at once.
    startRoutine(CallBanner());
    RequestAdmobInterstitial();
    CallRewardBasedVideo();
  });
}

rt::AdRequest AdmobStarter::buildRequest() {
  GameAds::ensureLoaded();
  rt::AdRequest r;
  // Left unset, not set to false, when the game is not for families; noteRequest and the inspector
  // read unset as not tagged.
  if (GameAds::IsForFamily) r.childDirected = true;
  if (rt::World* w = rt::World::current()) {
    // Consent is read anew for each request, so a changed choice counts from the next request on.
    // Ads already loaded keep the terms they were requested with.
    r.nonPersonalised = consentDeclined(*w);
    // Shown to scripts and in the state dump.
    w->system<rt::Journal>().setState("ads.nonPersonalised", r.nonPersonalised ? "true" : "false");
  }
  return r;
}

// Every request is kept for the inspector and written to the journal with
// its child-directed tag ("ad.request": "admob banner tagged child").
void AdmobStarter::noteRequest(const std::string& unitId, const char* format) {
  // Builds a request of its own for the record. It matches the one being loaded because both come
  // from the same settings within the same call.
  const rt::AdRequest r = buildRequest();
  sdk().requests.push_back({unitId, r});
  world().system<rt::Journal>().add("ad.request", std::string("admob ") + format +
                                                      (r.childDirected.value_or(false) ? " tagged child" : " not tagged"));
}

rt::Routine AdmobStarter::CallBanner() {
  // Polls once a second until a view exists, so switching showBanner on later is still noticed,
  // and a request that threw before making a view is tried again. A view that merely failed to
  // load ends the loop too; the fallback takes over from there.
  while (!bannerView) {
    co_await rt::wait(1);
    if (AdsManager::instance && AdsManager::instance->showBanner == ShowBannerEnum::showBanner) RequestBanner();
  }
}

void AdmobStarter::RequestBanner() {
  try {
    GameAds::ensureLoaded();
    auto view = sdk().createBanner(GameAds::Banner, {468, 60}, static_cast<int>(GameAds::MyAdPosition));
    bannerView = view;
    rt::Ref<AdmobStarter> self = this;
    // The handlers are attached before load(), so that no event of the load can be missed.
    view->events.loaded = [self] { if (AdmobStarter* m = self) m->HandleOnAdLoaded(); };
    view->events.failedToLoad = [self](const std::string& e) { if (AdmobStarter* m = self) m->HandleOnAdFailedToLoad(e); };
    view->events.opened = [self] { if (AdmobStarter* m = self) m->HandleOnAdOpened(); };
    view->events.closed = [self] { if (AdmobStarter* m = self) m->HandleOnAdClosed(); };
    view->events.leftApp = [self] { if (AdmobStarter* m = self) m->HandleOnAdLeavingApplication(); };
    view->load(buildRequest());
    noteRequest(GameAds::Banner, "banner");
  } catch (const std::exception& e) {
    // Logged only, not sent to the exception sink as guarded() would do, so a failed banner
    // request does not raise the inspector's Failures count.
    world().log().info(std::string("Exception in requestion banner with msseage ") + e.what());
  }
}

void AdmobStarter::ShowBanner() {
  try {
    if (bannerView) bannerView->show();
  } catch (...) {
  }
}

void AdmobStarter::HideBanner() {
  if (bannerView) bannerView->hide();
}

void AdmobStarter::DestoryBanner() {
  try {
    if (bannerView) bannerView->destroy();
  } catch (...) {
  }
}

void AdmobStarter::RequestAdmobInterstitial() {
  guarded([&] {
    GameAds::ensureLoaded();
    // Counts attempts: it goes up before the ad is created, so a request that throws is counted as
    // well.
    ++interstitialRequests;
    auto ad = sdk().createInterstitial(GameAds::Inter);
    interstitial = ad;
    rt::Ref<AdmobStarter> self = this;
    ad->events.loaded = [self] { if (AdmobStarter* m = self) m->HandleOnAdLoadedIntersital(); };
    ad->events.failedToLoad = [self](const std::string& e) { if (AdmobStarter* m = self) m->HandleOnAdFailedToLoadIntersital(e); };
    ad->events.opened = [self] { if (AdmobStarter* m = self) m->HandleOnAdOpenedIntersital(); };
    ad->events.closed = [self] { if (AdmobStarter* m = self) m->HandleOnAdClosedIntersital(); };
    ad->events.leftApp = [self] { if (AdmobStarter* m = self) m->HandleOnAdLeavingApplicationIntersital(); };
    noteRequest(GameAds::Inter, "interstitial");
    ad->load(buildRequest());
  });
}

bool AdmobStarter::HasAdmobInterstialAvaible() {
  if (interstitial && interstitial->isLoaded()) return true;
  // A no also starts a request, so a later question can be answered with yes. Code that only wants
  // to look should ask interstitial->isLoaded().
  RequestAdmobInterstitial();
  return false;
}

void AdmobStarter::ShowAdmobInterstialAd() {
  if (interstitial) interstitial->show();
}

void AdmobStarter::CallRewardBasedVideo() {
  guarded([&] {
    GameAds::ensureLoaded();
    // The SDK hands out the video object and this attaches its handlers; LoadRewardBasedVideo
    // later reloads the same object and relies on them being there.
    rewardBasedVideo = sdk().rewardedVideo();
    rt::Ref<AdmobStarter> self = this;
    auto& v = *rewardBasedVideo;
    v.events.loaded = [self] { if (AdmobStarter* m = self) m->HandleRewardBasedVideoLoaded(); };
    v.events.failedToLoad = [self](const std::string& e) { if (AdmobStarter* m = self) m->HandleRewardBasedVideoFailedToLoad(e); };
    v.events.opened = [self] { if (AdmobStarter* m = self) m->HandleRewardBasedVideoOpened(); };
    v.started = [self] { if (AdmobStarter* m = self) m->HandleRewardBasedVideoStarted(); };
    v.events.closed = [self] { if (AdmobStarter* m = self) m->HandleRewardBasedVideoClosed(); };
    v.rewarded = [self](double a, const std::string& t) { if (AdmobStarter* m = self) m->HandleRewardBasedVideoRewarded(a, t); };
    v.events.leftApp = [self] { if (AdmobStarter* m = self) m->HandleRewardBasedVideoLeftApplication(); };
    noteRequest(GameAds::Rewarded, "rewarded");
    v.load(buildRequest(), GameAds::Rewarded);
  });
}

void AdmobStarter::LoadRewardBasedVideo() {
  guarded([&] {
    GameAds::ensureLoaded();
    if (!rewardBasedVideo) rewardBasedVideo = sdk().rewardedVideo();
    noteRequest(GameAds::Rewarded, "rewarded");
    rewardBasedVideo->load(buildRequest(), GameAds::Rewarded);
  });
}

bool AdmobStarter::HasRewardedAvaiable() { return rewardBasedVideo && rewardBasedVideo->isLoaded(); }

void AdmobStarter::ShowRewardedAds() {
  if (rewardBasedVideo) rewardBasedVideo->show();
}

void AdmobStarter::HandleOnAdLoaded() {
  adLog("HandleAdLoaded event received");
  // This shows the banner even while a screen hides banners; that screen's BannerHandler hides it
  // again in its afterTweens, which is why it repeats the hiding every frame.
  if (bannerView) bannerView->show();
  // Also withdraws the wish for a fallback, so the next ShowForScreen does not bring it back
  // beside the AdMob banner.
  if (InitializeFacebookAds_CB::instance) InitializeFacebookAds_CB::instance->HideBanner();
}
void AdmobStarter::HandleOnAdFailedToLoad(const std::string& message) {
  adLog("HandleFailedToReceiveAd event received with message: " + message);
  // The fallback is recorded as wanted even if the current screen hides banners; it is then made
  // when a screen shows them again.
  if (InitializeFacebookAds_CB::instance) InitializeFacebookAds_CB::instance->ShowBanner();
}
void AdmobStarter::HandleOnAdOpened() {
  adLog("HandleAdOpened event received");
  if (InitializeFacebookAds_CB::instance) InitializeFacebookAds_CB::instance->HideBanner();
}
void AdmobStarter::HandleOnAdClosed() { adLog("HandleAdClosed event received"); }
void AdmobStarter::HandleOnAdLeavingApplication() { adLog("HandleAdLeavingApplication event received"); }

void AdmobStarter::HandleOnAdLoadedIntersital() { adLog("HandleAdLoaded event received"); }
void AdmobStarter::HandleOnAdFailedToLoadIntersital(const std::string& message) {
  // No retry here: the next request comes when HasAdmobInterstialAvaible() is asked and finds
  // nothing loaded.
  adLog("HandleFailedToReceiveAd event received with message: " + message);
}
void AdmobStarter::HandleOnAdOpenedIntersital() { adLog("HandleAdOpened event received"); }
void AdmobStarter::HandleOnAdClosedIntersital() {
  // The shown ad is destroyed first, because RequestAdmobInterstitial() puts a new one in the same
  // pointer and the old one could no longer be reached through it.
  if (interstitial) interstitial->destroy();
  RequestAdmobInterstitial();
  adLog("HandleAdClosed event received");
}
void AdmobStarter::HandleOnAdLeavingApplicationIntersital() { adLog("HandleAdLeavingApplication event received"); }

void AdmobStarter::HandleRewardBasedVideoLoaded() { adLog("HandleRewardBasedVideoLoaded event received"); }
void AdmobStarter::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
  try {
    adLog("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
  } catch (...) {
  }
}
void AdmobStarter::HandleRewardBasedVideoOpened() { adLog("HandleRewardBasedVideoOpened event received"); }
void AdmobStarter::HandleRewardBasedVideoStarted() { adLog("HandleRewardBasedVideoStarted event received"); }
void AdmobStarter::HandleRewardBasedVideoClosed() { adLog("HandleRewardBasedVideoClosed event received"); }
void AdmobStarter::HandleRewardBasedVideoRewarded(double amount, const std::string& type) {
  try {
    adLog("HandleRewardBasedVideoRewarded event received for " + amountText(amount) + " " + type);
    // Catches its own failures, so a reload that goes wrong does not keep the child from getting
    // the reward below. Amount and type are only logged.
    LoadRewardBasedVideo();
    // A video watched through AdMob earns the reward like the other networks'.
    RewardedAd_Processor::sendToCallback("VideoWatches");
  } catch (...) {
  }
}
void AdmobStarter::HandleRewardBasedVideoLeftApplication() {
  adLog("HandleRewardBasedVideoLeftApplication event received");
}

// ================================================================ Facebook

RT_TYPE_BEGIN(AdViewTest)
  RT_METHOD(LoadBanner)
RT_TYPE_END

void wireFacebookBanner(rt::World& world, rt::FacebookAd& ad) {
  std::weak_ptr<rt::FacebookAd> weak;
  // The ad owns this handler, so the captured reference is good for as long as the handler is. A
  // shared pointer in its place would make the ad keep itself alive.
  ad.events.loaded = [&ad] {
    adLog("Banner loaded.");
    GameAds::ensureLoaded();
    ad.show(static_cast<int>(GameAds::MyAdPositionFB));
  };
  ad.events.failed = [](const std::string& e) { adLog("Banner failed to load with error: " + e); };
  ad.events.impression = [] { adLog("Banner logged impression."); };
  ad.events.click = [] { adLog("Banner clicked."); };
}

void AdViewTest::LoadBanner() {
  adLog("Load Banner here ");
  GameAds::ensureLoaded();
  // The previous banner is disposed of before its pointer is overwritten, so repeated calls do not
  // stack banners on the screen.
  if (adView) adView->dispose();
  adView = world().system<rt::AdSdks>().facebook().createBanner(GameAds::FacebookBanner, 90);
  adView->registerWith(object());
  wireFacebookBanner(world(), *adView);
  adView->load();
}

// The fallback banner's object going away takes its banner off the screen.
void AdViewTest::beforeFree() {
  if (adView) adView->dispose();
}

RT_TYPE_BEGIN(InitializeFacebookAds_CB)
  RT_METHOD(LoadInterstitial)
  RT_METHOD(ShowInterstitial)
  RT_METHOD(LoadRewardedVideo)
  RT_METHOD(ShowRewardedVideo)
  RT_METHOD(ShowBanner)
  RT_METHOD(HideBanner)
  RT_METHOD(LoadBanner)
  RT_METHOD(MyFun)
  RT_FIELD(bannerObject)
  RT_FIELD(isLoaded)
  RT_FIELD(isRewardedLoaded)
RT_TYPE_END

InitializeFacebookAds_CB::~InitializeFacebookAds_CB() {
  // Cleared only if no newer component has registered itself since.
  if (instance == this) instance = nullptr;
}

rt::FacebookSdk& InitializeFacebookAds_CB::sdk() { return world().system<rt::AdSdks>().facebook(); }

void InitializeFacebookAds_CB::prepare() {
  instance = this;
  guarded([&] { sdk().initialize(); });
}

void InitializeFacebookAds_CB::beforeFirstFrame() { startRoutine(LoadFacebookAds()); }

rt::Routine InitializeFacebookAds_CB::LoadFacebookAds() {
  co_await rt::waitRealtime(1);
  // Guarded one by one, so a failing interstitial does not stop the rewarded video from loading.
  guarded([&] { LoadInterstitial(); });
  guarded([&] { LoadRewardedVideo(); });
}

void InitializeFacebookAds_CB::LoadInterstitial() {
  adLog("LoadInterstitial started");
  GameAds::ensureLoaded();
  auto ad = sdk().createInterstitial(GameAds::FacebookInter);
  interstitialAd_ = ad;
  ad->registerWith(object());
  rt::Ref<InitializeFacebookAds_CB> self = this;
  // Weak because the ad stores the closing handler itself; a shared pointer there would be a cycle
  // and the ad would never be freed.
  std::weak_ptr<rt::FacebookAd> weak = ad;
  ad->events.loaded = [self] {
    adLog("Interstitial ad loaded.");
    if (auto* m = self.get()) m->isLoaded = true;
  };
  ad->events.failed = [](const std::string& e) { adLog("Interstitial ad failed to load with error: " + e); };
  ad->events.impression = [] { adLog("Interstitial ad logged impression."); };
  ad->events.click = [] { adLog("Interstitial ad clicked."); };
  // Two closing handlers are added in this order: the first disposes of the ad just seen, the
  // second loads the next through MyFun. The second tests its reference, so nothing is loaded once
  // the component has gone.
  ad->events.closed.push_back([weak] {
    adLog("Interstitial ad did close.");
    if (auto a = weak.lock()) a->dispose();
  });
  ad->events.closed.push_back([self] {
    if (auto* m = self.get()) guarded([&] { m->MyFun(); });
  });
  ad->load();
}

void InitializeFacebookAds_CB::ShowInterstitial() {
  // Asked too early, this shows nothing and only starts a load; the caller has to ask again later.
  if (!isLoaded) {
    LoadInterstitial();
    adLog("Interstitial Ad not loaded!");
    return;
  }
  if (interstitialAd_) interstitialAd_->show();
  // A loaded ad serves one showing. The flag comes back with the loaded event of the next ad,
  // which is requested when this one closes.
  isLoaded = false;
}

// Same wiring as the interstitial, except that closing does not load a replacement. The next video
// is requested by the following ShowRewardedVideo(), which finds isRewardedLoaded false, loads and
// returns without showing.
void InitializeFacebookAds_CB::LoadRewardedVideo() {
  GameAds::ensureLoaded();
  auto ad = sdk().createRewarded(GameAds::FacebookRewarded);
  rewardedVideoAd_ = ad;
  ad->registerWith(object());
  rt::Ref<InitializeFacebookAds_CB> self = this;
  std::weak_ptr<rt::FacebookAd> weak = ad;
  ad->events.loaded = [self] {
    adLog("RewardedVideo ad loaded.");
    if (auto* m = self.get()) m->isRewardedLoaded = true;
  };
  ad->events.failed = [](const std::string& e) { adLog("RewardedVideo ad failed to load with error: " + e); };
  ad->events.impression = [] { adLog("RewardedVideo ad logged impression."); };
  ad->events.click = [] { adLog("RewardedVideo ad clicked."); };
  // Watched to its end: the reward, like the other networks' videos.
  ad->events.completed = [] {
    adLog("RewardedVideo ad video complete.");
    RewardedAd_Processor::sendToCallback("VideoWatches");
  };
  // Closing pays nothing; the reward comes from the completed event alone, so a video closed early
  // earns none.
  ad->events.closed.push_back([weak] {
    adLog("Rewarded video ad did close.");
    if (auto a = weak.lock()) a->dispose();
  });
  ad->load();
}

void InitializeFacebookAds_CB::ShowRewardedVideo() {
  if (!isRewardedLoaded) {
    LoadRewardedVideo();
    adLog("Ad not loaded. Click load to request an ad.");
    return;
  }
  if (rewardedVideoAd_) rewardedVideoAd_->show();
  isRewardedLoaded = false;
}

// Each show keeps only the newest fallback: the one before goes at once,
// so however often the AdMob banner fails there is never more than one.
void InitializeFacebookAds_CB::ShowBanner() {
  if (bannerObject.empty()) return;
  // Set before the check of hiddenByScreen_, so that a failure on a screen without banners is
  // remembered and ShowForScreen() can make the fallback later.
  fallbackWanted_ = true;
  removeFallback();
  if (hiddenByScreen_) return;  // made when a screen shows banners again
  rt::Object& banner = world().instantiate(bannerObject.name, &object());
  BannerView = &banner;
  // The template is expected to carry an AdViewTest; without one the object is made but no ad is
  // loaded into it.
  if (auto* v = banner.find<AdViewTest>()) v->LoadBanner();
}

void InitializeFacebookAds_CB::HideBanner() {
  // Clearing the wish is what sets this apart from HideForScreen(). Say AdMob fails: the wish is
  // set. A hiding screen removes the banner but keeps the wish, so the next showing screen makes
  // it again. Once AdMob loads, the wish goes and later screens leave the fallback alone.
  fallbackWanted_ = false;
  removeFallback();
}

void InitializeFacebookAds_CB::removeFallback() {
  rt::Object* b = BannerView;
  // BannerHandler can call this every frame through HideForScreen(), so the case of nothing to
  // remove has to be cheap and harmless.
  if (!b) return;
  if (auto* v = b->find<AdViewTest>())
    if (v->adView) v->adView->dispose();  // off the screen now, not at the end of the frame
  world().destroy(*b);
  // Cleared by hand so that ShowForScreen(), even in the same frame, sees that there is no banner
  // and can make a new one.
  BannerView = nullptr;
}

// A screen that hides the banner hides the fallback too; it comes back on
// the next screen that shows banners, while the AdMob banner still fails.
void InitializeFacebookAds_CB::HideForScreen() {
  hiddenByScreen_ = true;
  removeFallback();
}

void InitializeFacebookAds_CB::ShowForScreen() {
  hiddenByScreen_ = false;
  // An existing fallback is left in place, so moving between screens that show banners does not
  // reload the ad each time.
  if (fallbackWanted_ && !BannerView) ShowBanner();
}

void InitializeFacebookAds_CB::LoadBanner() {
  GameAds::ensureLoaded();
  // Disposes of the banner from the last call first, so this component holds one at a time in
  // adView_.
  if (adView_ && adView_->isValid()) adView_->dispose();
  adView_ = sdk().createBanner(GameAds::FacebookBanner, 50);
  adView_->registerWith(object());
  wireFacebookBanner(world(), *adView_);
  adView_->load();
}

void InitializeFacebookAds_CB::MyFun() { LoadInterstitial(); }

// ================================================================ AppLovin

RT_TYPE_BEGIN(ApplovinInitializer)
  RT_METHOD(ShowLovinInter)
  RT_METHOD(RetryRewardedLoad)
  RT_METHOD_ARG(onAppLovinEventReceived, std::string)
RT_TYPE_END

ApplovinInitializer::~ApplovinInitializer() {
  if (instance == this) instance = nullptr;
}

void ApplovinInitializer::prepare() { instance = this; }

void ApplovinInitializer::beforeFirstFrame() {
  try {
    auto& sdk = world().system<rt::AdSdks>().applovin();
    // The key comes from AdsManager::prepare(), which must have run before this, and it is set
    // before initialize() so the SDK starts with it.
    sdk.setSdkKey(AdsManager::_lovinid);
    sdk.initialize();
    sdk.loadRewardedInterstitial();
    // The SDK gets the object's name, not a pointer; onAppLovinEventReceived is the method meant
    // to take its events.
    sdk.setEventReceiver(object().name());
    sdk.preloadInterstitial();
  } catch (const std::exception& e) {
    world().log().info(e.what());
  }
}

bool ApplovinInitializer::IsLovinInterLoaded() {
  auto& sdk = world().system<rt::AdSdks>().applovin();
  if (sdk.hasPreloadedInterstitial()) return true;
  // As with AdMob, a no starts a preload so that a later question can succeed; the inspector asks
  // the SDK directly to avoid this.
  sdk.preloadInterstitial();
  return false;
}

void ApplovinInitializer::ShowLovinInter() { world().system<rt::AdSdks>().applovin().showInterstitial(); }

void ApplovinInitializer::onAppLovinEventReceived(std::string ev) {
  guarded([&] {
    auto& sdk = world().system<rt::AdSdks>().applovin();
    // Done for each event, before any parsing, so a malformed event cannot leave the sound paused.
    world().system<rt::Audio>().setPaused(false);
    if (ev.find("REWARDAPPROVEDINFO") != std::string::npos) {
      std::vector<std::string> parts;
      std::size_t from = 0;
      // Splits at the bars and keeps empty pieces: "REWARDAPPROVEDINFO|10|coins" gives three
      // parts, the name, "10" and "coins".
      for (;;) {
        const std::size_t bar = ev.find('|', from);
        parts.push_back(ev.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
      }
      // The amount and the third part are checked but not used. A text such as
      // "REWARDAPPROVEDINFO|10" has two parts and throws; guarded() reports it, and neither the
      // reload nor the reward below happens.
      if (parts.size() < 2) throw std::out_of_range("Index was outside the bounds of the array.");
      std::size_t used = 0;
      (void)std::stod(parts[1], &used);
      // std::stod stops at the first character it cannot use, so "10x" would pass as 10; comparing
      // the length read with the whole text refuses it.
      if (used != parts[1].size()) throw std::invalid_argument("Input string was not in a correct format.");
      if (parts.size() < 3) throw std::out_of_range("Index was outside the bounds of the array.");
      sdk.loadRewardedInterstitial();
      RewardedAd_Processor::sendToCallback("VideoWatches");
    } else if (ev.find("VIDEOSTOPPED") != std::string::npos || ev.find("LOADFAILED") != std::string::npos) {
      RewardedAd_Processor::sendToCallback("RewardedVideoFailed");
    }
    // The interstitial has just been closed, so the next one is fetched now to be ready in time.
    if (ev.find("HIDDENINTER") != std::string::npos) sdk.preloadInterstitial();
    // A successful load ends the run of failures; the next failure is again answered at once.
    if (ev == "LOADEDREWARDED") retryDelay_ = 0;
    if (ev != "LOADEDINTER" && ev == "LOADFAILED") {
      // A network that keeps failing is asked again at a widening interval
      // instead of at once after every failure.
      if (retryDelay_ <= 0) {
        // The first failure of a run reloads at once. The following ones wait 2, 4, 8, 16, 32 and
        // then 60 s, the cap, since 32 * 2 = 64 is cut down to 60.
        sdk.loadRewardedInterstitial();
        retryDelay_ = 2;
      } else if (!isCallPending("RetryRewardedLoad")) {
        // Scheduled by name, so RetryRewardedLoad must keep the same name here and in the test
        // above. While a retry is pending, further failures neither add another nor lengthen the
        // delay.
        callLater("RetryRewardedLoad", retryDelay_);
        retryDelay_ = std::min(retryDelay_ * 2, 60.0);
      }
    }
  });
}

void ApplovinInitializer::RetryRewardedLoad() {
  guarded([&] { world().system<rt::AdSdks>().applovin().loadRewardedInterstitial(); });
}

// ================================================================ Nimbus

RT_TYPE_BEGIN(IntitializeNimbusAds_CB)
  RT_METHOD(ShowInterstitialAd)
  RT_METHOD(ShowRewardedVideo)
  RT_FIELD(IsRewardedLoaded)
  RT_FIELD(IsVideoAdLoaded)
RT_TYPE_END

IntitializeNimbusAds_CB::~IntitializeNimbusAds_CB() {
  if (instance == this) instance = nullptr;
}

void IntitializeNimbusAds_CB::prepare() { instance = this; }

void IntitializeNimbusAds_CB::beforeFirstFrame() {
  guarded([&] {
    GameAds::ensureLoaded();
    auto& sdk = world().system<rt::AdSdks>().nimbus();
    // Registered before initialize() and load(), so no event of theirs can be missed.
    sdk.addListener(this);
    // Noted right after the registration: if a later call throws, beforeFree() still knows that
    // there is a listener to take out.
    listening_ = true;
    sdk.initialize(GameAds::NimbusGameID, GameAds::IsTestModeForNimbusAds);
    sdk.load(myPlacementIdRewarded);
    sdk.load(myPlacementIdVideo);
    IsRewardedLoaded = false;
    IsVideoAdLoaded = false;
  });
}

void IntitializeNimbusAds_CB::beforeFree() {
  if (!listening_) return;
  // The SDK holds a plain pointer to this component and would call into freed memory if it stayed
  // listed. findSystem allows for a world whose ad system is no longer there.
  if (auto* sdks = world().findSystem<rt::AdSdks>()) sdks->nimbus().removeListener(this);
  listening_ = false;
}

void IntitializeNimbusAds_CB::ShowInterstitialAd() {
  auto& sdk = world().system<rt::AdSdks>().nimbus();
  // The SDK is asked directly and not the IsVideoAdLoaded flag, which only mirrors its ready
  // events for others to read. An ad that is not ready is requested, and this call shows nothing.
  if (sdk.isReady(myPlacementIdVideo)) {
    sdk.show(myPlacementIdVideo);
  } else {
    sdk.load(myPlacementIdVideo);
    adLog("Interstitial ad not ready at the moment! Please try again later!");
  }
}

void IntitializeNimbusAds_CB::ShowRewardedVideo() {
  auto& sdk = world().system<rt::AdSdks>().nimbus();
  if (sdk.isReady(myPlacementIdRewarded)) {
    sdk.show(myPlacementIdRewarded);
  } else {
    sdk.load(myPlacementIdRewarded);
    adLog("Rewarded video is not ready at the moment! Please try again later!");
  }
}

void IntitializeNimbusAds_CB::onNimbusReady(const std::string& placementId) {
  // One listener hears about both placements, so the id decides which flag is set; other ids are
  // ignored.
  if (placementId == myPlacementIdRewarded) {
    adLog("rewarded ad is ready ");
    IsRewardedLoaded = true;
  }
  if (placementId == myPlacementIdVideo) {
    adLog("video ad is ready ");
    IsVideoAdLoaded = true;
  }
}

void IntitializeNimbusAds_CB::onNimbusError(const std::string&) {}
void IntitializeNimbusAds_CB::onNimbusStart(const std::string&) {}

void IntitializeNimbusAds_CB::onNimbusFinish(const std::string& placementId, rt::NimbusResult result) {
  guarded([&] {
    if (result == rt::NimbusResult::Failed) {
      world().log().warning("The ad did not finish due to an error.");
      return;
    }
    // A skipped video ends here, before the handlers, so skipping a rewarded video runs none of
    // the OnRewardedAdFinished handlers.
    if (result == rt::NimbusResult::Skipped) return;
    auto& sdk = world().system<rt::AdSdks>().nimbus();
    if (placementId == myPlacementIdRewarded) {
      // Loops over a Notification built from the list and not over the list itself, so a handler
      // may add or remove handlers while it runs.
      for (auto& fn : Notification(OnRewardedAdFinished)) if (fn) fn();
      IsRewardedLoaded = false;
      adLog("rewasrded ad finished loading it again ");
      sdk.load(myPlacementIdRewarded);
    }
    if (placementId == myPlacementIdVideo) {
      for (auto& fn : Notification(OnVideoAdFinished)) if (fn) fn();
      // The ad has been used up. The flag stays false until onNimbusReady reports the one
      // requested below.
      IsVideoAdLoaded = false;
      adLog("video ad finished loading it again ");
      sdk.load(myPlacementIdVideo);
    }
  });
}

}  // namespace game
