// Rewarded videos: the button component that asks for one (with an
// optional confirmation popup), the popup, and the router that checks the
// connection, picks the network order and reports the outcome by message
// name ("VideoWatches", "RewardedVideoFailed") to the callback object.
#pragma once

#include "ads/ads_manager.h"
#include "platform/net/net.h"
#include "platform/scene/event.h"
#include "platform/scene/ref.h"
#include "platform/sdk/ads_sdk.h"

namespace game {

class RewardedAd_Processor;

class RewardAdCaller : public rt::Component {
  RT_COMPONENT(RewardAdCaller)
 public:
  bool showPopup = false;
  rt::Ref<rt::Object> confirmationPopup;
  rt::Event OnWatchVideoSuccess;
  rt::Event OnWatchVideoFailed;

  void CallRewardedVideo();
  void CallRewardedVideoLovin();
  void VideoWatches();
  void RewardedVideoFailed();

 private:
  // With a network: the confirmation popup when asked for, else `route`
  // on the processor; without one: the toast and the failure event.
  void requestVideo(void (RewardedAd_Processor::*route)());
};

class RewardedAd_Processor : public rt::Component {
  RT_COMPONENT(RewardedAd_Processor)
 public:
  ~RewardedAd_Processor() override;
  static inline rt::Ref<rt::Object> callBackObject;
  static inline RewardedAd_Processor* instance = nullptr;

  void CallRewardedAd();
  void InternetResponce(bool resp, const rt::Ping& p);
  void CallAdmobeRewarded();
  void CallRewardedAdPerAdmobe();
  void CallRewardedAdNimbus();
  void CallRewardedAdPerLovin();
  void CallToRewardedAd();
  void CallRewardedAdIronSource();
  void RewardedVideoChangingLoop();
  void AdCallbackhanler(rt::NimbusResult result);

  // Sends a message to the callback object, when one is set (recorded in
  // the journal as "message": "OBJECT METHOD").
  static void sendToCallback(const std::string& message);
  static void toast(const std::string& key);  // a key of the language tables
  // The route of the last request, which the confirmation popup follows.
  static inline void (RewardedAd_Processor::*requestedRoute)() = &RewardedAd_Processor::CallRewardedAd;

  void beforeFirstFrame() override;

 private:
  // Ends an order that found nothing ready.
  void nothingReady();
  bool noNetwork();
  bool tryAdmob(const char* order);
  bool tryFacebook(const char* order);
  bool tryNimbus(const char* order);
  bool tryLovin(const char* order);
  int rewardedAdsSequence = 0;
  int rewardedVideoCount = 0;
};


class RewardedAdConfirmationPopup : public rt::Component {
  RT_COMPONENT(RewardedAdConfirmationPopup)
 public:
  void ShowRewardedAd();
  // The popup's own close control.
  void Close();
  void prepare() override;

 private:
  rt::Ref<RewardedAd_Processor> watchVideoScript;
};

}  // namespace game
