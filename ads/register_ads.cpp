/*
 * Adds the ad layer's components to the type registry it is given, all in one call. LastOrder from
 * ads/placements.h holds static data and is not a component, so it has no entry. Another ad
 * component gets its own line here.
 */
#include "ads/ad_inspector.h"
#include "ads/ad_pacing.h"
#include "ads/ads_manager.h"
#include "ads/banner_handler.h"
#include "ads/connectivity.h"
#include "ads/networks.h"
#include "ads/placements.h"
#include "ads/rewarded.h"
#include "core/game_types.h"

namespace game {

void registerAdsTypes(rt::TypeRegistry& reg) {
  reg.add<AdsManager>();
  reg.add<CheckInternetConnectionSpeed>();
  reg.add<AdmobStarter>();
  reg.add<AdViewTest>();
  reg.add<InitializeFacebookAds_CB>();
  reg.add<ApplovinInitializer>();
  reg.add<IntitializeNimbusAds_CB>();
  reg.add<Caller>();
  reg.add<CallAdsAfterDelay>();
  reg.add<RewardAdCaller>();
  reg.add<RewardedAdConfirmationPopup>();
  reg.add<RewardedAd_Processor>();
  reg.add<BannerHandler>();
  reg.add<AdInspector>();
  reg.add<AdBreak>();
}

}  // namespace game
