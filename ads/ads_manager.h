// The ad layer's settings, identifiers and counters (AdsManager, GameAds),
// its enumerations, and the facade through which the game reaches banners
// and interstitials.
#pragma once

#include <exception>
#include <string>

#include "services/analytics_events.h"
#include "platform/net/net.h"
#include "platform/scene/ref.h"
#include "platform/scene/type_builder.h"
#include "services/exception_handler.h"

namespace game {

enum class BannerType : int { Simple_Banner = 1, Smart_Banner = 2 };
enum class ShowBannerEnum : int { hideBanner = 0, showBanner = 1 };
enum class Adspref : int { Menu = 0, Selection = 1, GameEnd = 2, GamePause = 3, JustStatic = 4 };
// AdMob banner positions.
enum class AdPosition : int { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };
// Facebook banner positions.
enum class AdPositionFB : int { CUSTOM = 0, TOP = 1, BOTTOM = 2 };

// The publisher's fixed network identifiers and placement options, read
// once from the configuration ("ads.*" in config/ads.json) when first used.
struct GameAds {
  static inline std::string AppId, Banner, FacebookBanner, Inter, FacebookInter, Rewarded, FacebookRewarded;
  static inline bool IsForFamily = true;
  static inline AdPosition MyAdPosition = AdPosition::TopLeft;
  static inline AdPositionFB MyAdPositionFB = AdPositionFB::TOP;
  static inline bool IsTestModeForNimbusAds = false;
  static inline std::string NimbusGameID;
  static inline bool loaded = false;
  // Reads the values on first use (from the current world's configuration).
  static void ensureLoaded();
};

// The placement caller; its network orders are in placements.cpp.
class Caller : public rt::Component {
  RT_COMPONENT(Caller)
 public:
  Adspref AdsType = Adspref::Menu;
  bool isSplash = false;
  bool oneToOne = false;

  void CallingAdsThroughAssignIds(Adspref adspref, bool tempOneToOne);
  void InternetResponce(bool resp, const rt::Ping& p);
  void CallStaticAd();
  void CallingToAds();
  void CallAds();
  void CallAdsForMainMenu(int sequenceIndex);
  void CallAdsForSelection(int sequenceIndex);
  void CallAdsForGamePause(int sequenceIndex);
  void CallAdsForGameEnd(int sequenceIndex);
  void AdmobAd();
  void NimbusAd();
  void LovinAd();
  void IronSourceAd();

  void becameActive() override;

 private:
  // The break is looked at when the ad would open, at the probe's answer.
  bool mayShow(bool breakToo = true);
};

const char* placementName(Adspref p);


// Runs `fn`; a failure goes to the exception sink with `function`.
template <class F>
void guarded(F&& fn, const std::string& function = "function not set") {
  try {
    fn();
  } catch (const std::exception& e) {
    ExceptionHandler::report(e.what(), function);
  } catch (...) {
    ExceptionHandler::report("unknown exception", function);
  }
}

class AdsManager : public rt::Component {
  RT_COMPONENT(AdsManager)
 public:
  ~AdsManager() override;
  bool TestingInEditor = false;
  bool TargetFamily = false;
  static inline int adsCounter = 0;
  static inline AdsManager* instance = nullptr;
  std::string nimbusId;
  std::string LovinID;
  std::string admobAppID;
  std::string admobBanner;
  std::string admobInterstial;
  std::string admobRewarded;
  AdPosition adsPosition = AdPosition::Top;
  BannerType bannerType = BannerType::Simple_Banner;
  ShowBannerEnum showBanner = ShowBannerEnum::showBanner;
  bool wantToSkipFirstAd = false;
  std::string moreGames, privacypolicy, rates_us;
  std::string textToShare;
  rt::TextKeyRef textToShareKey;  // when set, the shared text is the language table's
  // The text shared with a photo: textToShareKey's in the current
  // language, else textToShare.
  std::string shareText() const;
  int pause_ads_sequence = 0, menu_ads_sequence = 0, gameEnd_ads_sequence = 0, selection_ads_sequence = 0;
  int rewarded_ads_sequence = 0;
  rt::Ref<Caller> adCaller;
  int interAdsCounter = 1;
  int videoAdsCounter = 1;
  static inline std::string _lovinid;

  // Analytics helpers: a custom event with one named parameter, or none.
  void SendAnalytics(const std::string& eventName, const std::string& callingFrom,
                     const std::string& anyValue) {
    sendAnalytics(eventName, callingFrom, anyValue);
  }
  void SendAnalytics(const std::string& eventName) { sendAnalytics(eventName); }

  // Facade.
  void ShowBanner();
  void ShowMyBanner();
  void HideBanner();
  void DestoryBanner();
  void RequestBanner();
  void CallInterstitialAd(Adspref adspref, bool oneToOne);

  void prepare() override;
};

// The remote switch "showAds" and the platform's reachability flag.
bool remoteShowAds();
bool deviceHasNetwork();
// A debug line of the ad layer (the engine log, as written).
void adLog(const std::string& line);

}  // namespace game
