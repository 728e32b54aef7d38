// The four network adapters: AdMob (banner, interstitial, rewarded video,
// with the Facebook banner as fallback), Facebook Audience Network,
// AppLovin and Nimbus Ads. Each talks to its SDK interface in
// platform/sdk; the simulated SDKs are the default.
#pragma once

#include <memory>
#include <string>

#include "ads/ads_manager.h"
#include "platform/scene/ref.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/time/routine.h"

namespace game {

class AdmobStarter : public rt::Component {
  RT_COMPONENT(AdmobStarter)
 public:
  ~AdmobStarter() override;
  static inline std::shared_ptr<rt::AdMobBanner> bannerView;
  static inline std::shared_ptr<rt::AdMobInterstitial> interstitial;
  static inline std::shared_ptr<rt::AdMobRewarded> rewardBasedVideo;
  static inline AdmobStarter* _instance = nullptr;

  rt::Routine CallBanner();
  void RequestBanner();
  void ShowBanner();
  void HideBanner();
  void DestoryBanner();
  void RequestAdmobInterstitial();
  bool HasAdmobInterstialAvaible();
  void ShowAdmobInterstialAd();
  void CallRewardBasedVideo();
  void LoadRewardBasedVideo();
  bool HasRewardedAvaiable();
  void ShowRewardedAds();

  // Handlers.
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const std::string& message);
  void HandleOnAdOpened();
  void HandleOnAdClosed();
  void HandleOnAdLeavingApplication();
  void HandleOnAdLoadedIntersital();
  void HandleOnAdFailedToLoadIntersital(const std::string& message);
  void HandleOnAdOpenedIntersital();
  void HandleOnAdClosedIntersital();
  void HandleOnAdLeavingApplicationIntersital();
  void HandleRewardBasedVideoLoaded();
  void HandleRewardBasedVideoFailedToLoad(const std::string& message);
  void HandleRewardBasedVideoOpened();
  void HandleRewardBasedVideoStarted();
  void HandleRewardBasedVideoClosed();
  void HandleRewardBasedVideoRewarded(double amount, const std::string& type);
  void HandleRewardBasedVideoLeftApplication();

  // Requests made so far (the inspector and tests read them).
  int interstitialRequests = 0;
  static rt::AdRequest buildRequest();
  void noteRequest(const std::string& unitId, const char* format);

  void prepare() override;
  void beforeFirstFrame() override;

 private:
  void onInitialised();
  rt::AdMobSdk& sdk();
};

class AdViewTest : public rt::Component {
  RT_COMPONENT(AdViewTest)
 public:
  void LoadBanner();
  std::shared_ptr<rt::FacebookAd> adView;
  void beforeFree() override;
};

class InitializeFacebookAds_CB : public rt::Component {
  RT_COMPONENT(InitializeFacebookAds_CB)
 public:
  ~InitializeFacebookAds_CB() override;
  rt::TemplateRef bannerObject;
  bool isLoaded = false;
  bool isRewardedLoaded = false;
  static inline InitializeFacebookAds_CB* instance = nullptr;
  rt::Ref<rt::Object> BannerView;

  void LoadInterstitial();
  void ShowInterstitial();
  void LoadRewardedVideo();
  void ShowRewardedVideo();
  void ShowBanner();
  void HideBanner();
  void LoadBanner();
  void MyFun();
  rt::Routine LoadFacebookAds();
  // The fallback as the screens want it: hidden while a screen hides the
  // banner, back (when the AdMob banner still fails) when one shows it.
  void HideForScreen();
  void ShowForScreen();
  bool fallbackWanted() const { return fallbackWanted_; }

  void prepare() override;
  void beforeFirstFrame() override;

 private:
  rt::FacebookSdk& sdk();
  void removeFallback();
  bool fallbackWanted_ = false;  // the AdMob banner failed and has not loaded since
  bool hiddenByScreen_ = false;
  std::shared_ptr<rt::FacebookAd> adView_;
  std::shared_ptr<rt::FacebookAd> interstitialAd_;
  std::shared_ptr<rt::FacebookAd> rewardedVideoAd_;
};

// Wires a Facebook banner's callbacks (both banner kinds log the same lines).
void wireFacebookBanner(rt::World& world, rt::FacebookAd& ad);

class ApplovinInitializer : public rt::Component {
  RT_COMPONENT(ApplovinInitializer)
 public:
  ~ApplovinInitializer() override;
  static inline ApplovinInitializer* instance = nullptr;
  bool IsLovinInterLoaded();
  void ShowLovinInter();
  void onAppLovinEventReceived(std::string ev);
  // The reload after a failed rewarded load, when it had to wait.
  void RetryRewardedLoad();
  void prepare() override;
  void beforeFirstFrame() override;

 private:
  // Seconds to wait before the next reload after a failure (0: at once);
  // doubles up to a minute while loads keep failing.
  double retryDelay_ = 0;
};

class IntitializeNimbusAds_CB : public rt::Component, public rt::NimbusListener {
  RT_COMPONENT(IntitializeNimbusAds_CB)
 public:
  ~IntitializeNimbusAds_CB() override;
  static inline IntitializeNimbusAds_CB* instance = nullptr;
  // Notifications raised when a placement was watched to the end.
  using Notification = std::vector<std::function<void()>>;
  static inline Notification OnRewardedAdFinished;
  static inline Notification OnVideoAdFinished;
  bool IsRewardedLoaded = false;
  bool IsVideoAdLoaded = false;

  void ShowInterstitialAd();
  bool HasVideoAd() { return IsVideoAdLoaded; }
  void ShowRewardedVideo();
  bool HasRewardedVideoAd() { return IsRewardedLoaded; }

  void onNimbusReady(const std::string& placementId) override;
  void onNimbusError(const std::string& message) override;
  void onNimbusStart(const std::string& placementId) override;
  void onNimbusFinish(const std::string& placementId, rt::NimbusResult result) override;

  void prepare() override;
  void beforeFirstFrame() override;
  void beforeFree() override;

 private:
  std::string myPlacementIdRewarded = "rewardedVideo";
  std::string myPlacementIdVideo = "video";
  bool listening_ = false;
};

rt::AdSdks& adSdks();

}  // namespace game
