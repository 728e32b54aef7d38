// Interstitial placements: the Caller component (one attempt each time its
// object is enabled, or for a placement through the manager) with its
// fixed network orders, and the timed interstitial with its "AD in "
// countdown.
#pragma once

#include "ads/ad_pacing.h"
#include "ads/ads_manager.h"
#include "platform/net/net.h"
#include "platform/scene/ref.h"
#include "platform/time/routine.h"
#include "platform/ui/ui.h"

namespace game {


// The last order run and the network that served it, for the inspector.
struct LastOrder {
  static inline std::string order;
  static inline std::string served;
  static inline double time = 0;
};

class CallAdsAfterDelay : public rt::Component {
  RT_COMPONENT(CallAdsAfterDelay)
 public:
  float AdTimer = 25;
  rt::Ref<rt::Object> AdObject;
  rt::Ref<rt::Text> AdInText;

  rt::Routine Ad();
  rt::Routine AdShow(float remainingTime);
  rt::Routine CheckInternetInterval();
  void CallAdHere();
  bool IsAdAvailable();
  void callAdmob();

  int counter() const { return counter_; }
  // Seconds left in the running cycle (-1 while waiting for a network).
  float remaining = -1;

  void beforeFirstFrame() override;
  // Why the cycle stands still now (empty while it counts).
  const std::string& waiting() const { return waiting_; }

 private:
  bool mayCount(const AdPacing& pacing, float remainingTime);
  bool adWillFollow();
  // The same without asking any network to load.
  bool readyQuietly();
  unsigned askTick_ = 0;
  int counter_ = -99;
  std::string waiting_;
};

}  // namespace game
