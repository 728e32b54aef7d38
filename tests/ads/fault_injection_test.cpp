// Fault injection: every operation of every simulated network made to
// throw, to fail, to fail its show or never to answer. The game keeps
// running, no ad stays on the screen with nobody able to close it, the
// probe never stays busy, and the reward buttons still get an answer or
// none, never a crash.
#include <gtest/gtest.h>

#include <tuple>

#include "tests/ads/ad_world.h"

namespace game_test {
namespace {

using rt::AdFormat;
using rt::AdNetwork;

enum class Fault { Throws, Fails, ShowFails, Hangs };

const char* name(Fault f) {
  switch (f) {
    case Fault::Throws: return "throws";
    case Fault::Fails: return "fails";
    case Fault::ShowFails: return "showfails";
    case Fault::Hangs: return "hangs";
  }
  return "?";
}

class FaultInjection : public AdWorld,
                       public ::testing::WithParamInterface<std::tuple<AdNetwork, AdFormat, Fault>> {};

TEST_P(FaultInjection, LeavesTheGamePlayable) {
  const auto [network, format, fault] = GetParam();
  remoteShowAds(true);
  rt::AdBehaviour& b = sim().behaviour(network, format);
  switch (fault) {
    case Fault::Throws: b.throws = true; break;
    case Fault::Fails: b.fill = 0; b.error = "simulated failure"; break;
    case Fault::ShowFails: b.showFails = true; break;
    case Fault::Hangs: b.hang = true; break;
  }
  build();
  auto& timed = add<game::CallAdsAfterDelay>("CallAdsAfterDelay");
  timed.AdTimer = 6;
  auto& screen = add<game::BannerHandler>("screen");
  auto& video = add<game::RewardAdCaller>("videoButton");
  rt::Object& placement = world->createObject("placement");
  placement.attach<game::Caller>();
  auto* router = game::RewardedAd_Processor::instance;

  for (int second = 0; second < 60; ++second) {
    // A player who closes whatever shows after two seconds, and presses
    // buttons that ask for ads.
    for (int f = 0; f < 60; ++f) {
      step();
      if (const auto& ad = display().fullScreen(); ad && world->clock().time() - ad->started > 2) {
        const std::uint64_t id = ad->id;
        display().closeFullScreen(second % 2 == 0);
        ASSERT_TRUE(!display().fullScreen() || display().fullScreen()->id != id);  // closing always works
      }
    }
    switch (second % 6) {
      case 0: video.CallRewardedVideo(); break;
      case 1: placement.setOn(false); placement.setOn(true); break;
      case 2: router->RewardedVideoChangingLoop(); break;
      case 3: game::AdsManager::instance->CallInterstitialAd(game::Adspref::Selection, false); break;
      case 4: screen.object().setOn(false); screen.object().setOn(true); break;
      case 5: game::AdsManager::instance->adCaller->IronSourceAd(); break;
    }
  }
  world->system<rt::Network>().setReachable(false);  // no more attempts
  for (int f = 0; f < 60 * 12; ++f) {
    step();
    if (display().fullScreen() && world->clock().time() - display().fullScreen()->started > 2)
      display().closeFullScreen(true);
  }
  EXPECT_FALSE(display().fullScreen().has_value());
  EXPECT_FALSE(game::CheckInternetConnectionSpeed::_instance->busy());
  // The other networks kept serving.
  EXPECT_GT(count("ad.shown", "facebook interstitial") + count("ad.shown", "admob interstitial") +
                count("ad.shown", "applovin interstitial") + count("ad.shown", "nimbus interstitial"),
            0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryOperation, FaultInjection,
    ::testing::Combine(::testing::Values(AdNetwork::AdMob, AdNetwork::Facebook, AdNetwork::AppLovin, AdNetwork::Nimbus),
                       ::testing::Values(AdFormat::Init, AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded),
                       ::testing::Values(Fault::Throws, Fault::Fails, Fault::ShowFails, Fault::Hangs)),
    [](const auto& info) {
      return std::string(rt::toString(std::get<0>(info.param))) + "_" + rt::toString(std::get<1>(info.param)) + "_" +
             name(std::get<2>(info.param));
    });

// Every network failing at once: nothing shows, the reward button hears
// "RewardedVideoFailed", and the failures reach the sink instead of the player.
TEST_F(AdWorld, EveryNetworkThrowingAtOnceReachesTheSinkAndNothingElse) {
  remoteShowAds(true);
  for (AdNetwork n : rt::kAllNetworks)
    for (AdFormat f : rt::kAllFormats) sim().behaviour(n, f).throws = true;
  build();
  auto& timed = add<game::CallAdsAfterDelay>("CallAdsAfterDelay");
  timed.AdTimer = 4;
  auto& video = add<game::RewardAdCaller>("videoButton");
  add<game::BannerHandler>("screen");
  seconds(10);
  video.CallRewardedVideo();
  seconds(2);
  EXPECT_EQ(showing(), "none");
  EXPECT_EQ(display().visibleBanner(), nullptr);
  EXPECT_GT(game::ExceptionHandler::_instance->reports, 0);
  EXPECT_TRUE(logged("Exception in requestion banner with msseage admob banner create: simulated SDK fault"));
  EXPECT_FALSE(game::CheckInternetConnectionSpeed::_instance->busy());
}

}  // namespace
}  // namespace game_test
