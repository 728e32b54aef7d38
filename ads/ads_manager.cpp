/*
 * Holds the ad layer's settings and passes the game's banner and interstitial calls on to the
 * components that do the work. prepare() registers the manager, carries it across scenes and lays
 * stored preferences over the template's values. The banner methods act on two things together,
 * the static AdMob view and the Facebook fallback, so that a screen's wish reaches both. GameAds
 * is filled separately, on first use, because it needs a world with SystemServices.
 */
#include "ads/ads_manager.h"

#include "ads/networks.h"
#include "ads/placements.h"
#include "platform/lang/languages.h"
#include "platform/net/net.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

std::string AdsManager::shareText() const {
  if (textToShareKey.empty()) return textToShare;
  return world().system<rt::Languages>().text(textToShareKey.name);
}

RT_TYPE_BEGIN(AdsManager)
  RT_METHOD(ShowBanner)
  RT_METHOD(ShowMyBanner)
  RT_METHOD(HideBanner)
  RT_METHOD(DestoryBanner)
  RT_METHOD(RequestBanner)
  RT_FIELD(TestingInEditor)
  RT_FIELD(TargetFamily)
  RT_FIELD(nimbusId)
  RT_FIELD(LovinID)
  RT_FIELD(admobAppID)
  RT_FIELD(admobBanner)
  RT_FIELD(admobInterstial)
  RT_FIELD(admobRewarded)
  RT_FIELD(adsPosition)
  RT_FIELD(bannerType)
  RT_FIELD(showBanner)
  RT_FIELD(wantToSkipFirstAd)
  RT_FIELD(moreGames)
  RT_FIELD(privacypolicy)
  RT_FIELD(rates_us)
  RT_FIELD(textToShare)
  RT_FIELD(textToShareKey)
  RT_FIELD(pause_ads_sequence)
  RT_FIELD(menu_ads_sequence)
  RT_FIELD(gameEnd_ads_sequence)
  RT_FIELD(selection_ads_sequence)
  RT_FIELD(rewarded_ads_sequence)
  RT_FIELD(adCaller)
  RT_FIELD(interAdsCounter)
  RT_FIELD(videoAdsCounter)
RT_TYPE_END

void GameAds::ensureLoaded() {
  if (loaded) return;
  rt::World* w = rt::World::current();
  rt::SystemServices* sys = w ? w->findSystem<rt::SystemServices>() : nullptr;
  if (!sys) return;  // nothing to read yet; try again on the next use
  loaded = true;
  auto get = [&](const char* key) { return sys->config(std::string("ads.") + key); };
  auto flag = [&](const char* key, bool def) {
    const std::string v = get(key);
    // Only an empty value gives the default. Any text other than "true" is false, so "True" or "1"
    // switches the flag off.
    return v.empty() ? def : v == "true";
  };
  AppId = get("AppId");
  Banner = get("Banner");
  FacebookBanner = get("FacebookBanner");
  Inter = get("Inter");
  FacebookInter = get("FacebookInter");
  Rewarded = get("Rewarded");
  FacebookRewarded = get("FacebookRewarded");
  NimbusGameID = get("NimbusGameID");
  IsForFamily = flag("IsForFamily", true);
  IsTestModeForNimbusAds = flag("IsTestModeForNimbusAds", false);
}

AdsManager::~AdsManager() {
  // A newer manager may have registered itself in the meantime, and its pointer has to survive the
  // end of this one.
  if (instance == this) instance = nullptr;
}

void AdsManager::prepare() {
  instance = this;
  adsCounter = 0;
  // A failure in here is reported and ends the block; settings not yet read keep the template's
  // values.
  guarded([&] {
    world().keepAcrossScenes(object());
    auto& prefs = world().system<rt::Preferences>();
    // The template's value serves as the default, so a stored preference wins and a missing one
    // changes nothing.
    admobBanner = prefs.getString("admobBanner", admobBanner);
    admobInterstial = prefs.getString("admobInterstial", admobInterstial);
    admobRewarded = prefs.getString("admobRewarded", admobRewarded);
    showBanner = static_cast<ShowBannerEnum>(prefs.getInt("show_banner", static_cast<int>(showBanner)));
    bannerType = static_cast<BannerType>(prefs.getInt("banner_type", static_cast<int>(bannerType)));
    // ApplovinInitializer hands this static to its SDK in beforeFirstFrame, so it has to be set by
    // then.
    _lovinid = prefs.getString("LovinID", LovinID);
  });
}

namespace {
InitializeFacebookAds_CB* fallback() { return InitializeFacebookAds_CB::instance; }
}  // namespace

// A destroyed banner view counts as none: the show asks for a new one.
void AdsManager::ShowBanner() {
  // Lifts the screen's hold on the fallback before the AdMob view is looked at; the fallback comes
  // back only if AdMob's banner had failed.
  if (auto* fb = fallback()) fb->ShowForScreen();
  if (AdmobStarter::bannerView && !AdmobStarter::bannerView->destroyed()) {
    if (showBanner != ShowBannerEnum::showBanner) {
      AdmobStarter::bannerView->destroy();
      return;
    }
    adLog("attempting to call the base function");
    AdmobStarter::bannerView->show();
  } else {
    adLog("banner view is null ");
    if (AdmobStarter::_instance) AdmobStarter::_instance->RequestBanner();
  }
}

// A destroyed banner view is still referenced (it stays destroyed); the
// next show asks for a new one, so a screen that wants a banner gets one.
void AdsManager::ShowMyBanner() {
  if (auto* fb = fallback()) fb->ShowForScreen();
  // Unlike ShowBanner, this does not look at the stored showBanner setting.
  if (AdmobStarter::bannerView && !AdmobStarter::bannerView->destroyed()) {
    AdmobStarter::bannerView->show();
  } else if (AdmobStarter::_instance) {
    AdmobStarter::_instance->RequestBanner();
  }
}

// No banner of any network shows while a screen hides it: the Facebook
// fallback is hidden with the AdMob banner.
void AdsManager::HideBanner() {
  if (AdmobStarter::bannerView) AdmobStarter::bannerView->hide();
  if (auto* fb = fallback()) fb->HideForScreen();
}

void AdsManager::DestoryBanner() {
  // The reference is kept on purpose: AdmobStarter::CallBanner requests banners only while there
  // is no view at all, so a destroyed one is not replaced until a screen asks.
  if (AdmobStarter::bannerView) AdmobStarter::bannerView->destroy();
}

void AdsManager::RequestBanner() {
  if (AdmobStarter::_instance) AdmobStarter::_instance->RequestBanner();
}

void AdsManager::CallInterstitialAd(Adspref adspref, bool oneToOne) {
  // Without an adCaller the order is dropped silently.
  if (Caller* c = adCaller) c->CallingAdsThroughAssignIds(adspref, oneToOne);
}

bool remoteShowAds() {
  rt::World* w = rt::World::current();
  // With no current world the answer is no, so nothing that depends on the switch starts during
  // start-up or shutdown.
  return w && w->system<rt::RemoteSettings>().getBool("showAds");
}

bool deviceHasNetwork() {
  rt::World* w = rt::World::current();
  return w && w->system<rt::Network>().reachable();
}

void adLog(const std::string& line) {
  if (rt::World* w = rt::World::current()) w->log().info(line);
}

}  // namespace game
