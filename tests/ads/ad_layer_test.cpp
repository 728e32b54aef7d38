// The ad layer over the simulated networks: settings and overrides, the
// probe, the adapters' readiness tests and fallbacks, the placement orders
// and counters, the timed interstitial, rewarded videos and banners.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "ads/ad_pacing.h"
#include "tests/ads/ad_world.h"

namespace game_test {
namespace {

using game::AdsManager;
using rt::AdFormat;
using rt::AdNetwork;

// ------------------------------------------------------------ sink, settings

using ExceptionSink = AdWorld;

// prepare fills the pointer only while it is empty, so the handler added second stays an ordinary
// live component. The direct calls below write no log line: one only counts and stores, the other
// two have empty bodies.
TEST_F(ExceptionSink, TheFirstHandlerStaysTheSinkAndReportsChangeNothing) {
  auto& first = add<game::ExceptionHandler>("ExceptionHandler");
  auto& second = add<game::ExceptionHandler>("ExceptionHandler2");
  step();
  EXPECT_EQ(game::ExceptionHandler::_instance, &first);
  EXPECT_TRUE(second.object().isOn());  // neither destroyed nor kept
  EXPECT_TRUE(first.isExceptionHandlingSetup);
  // Taken after the step, so lines written while the handlers start are not counted.
  const std::size_t lines = world->log().lines().size();
  first.SendExceptionEmail("boom", "function not set");
  first.SendEmail("boom");
  first.HandleException("anything", "trace", rt::LogLevel::Error);
  EXPECT_EQ(world->log().lines().size(), lines);
}

TEST_F(ExceptionSink, ARegistrationFailureIsLoggedAndLeavesTheSinkAsItWas) {
  game::ExceptionHandler::failRegistration = true;
  add<game::ExceptionHandler>("ExceptionHandler");
  // The switch is static and outlives this test; left on, it would make every handler created
  // later refuse to register.
  game::ExceptionHandler::failRegistration = false;
  // prepare throws before it assigns the pointer and catches the exception itself, so the only
  // traces are a null pointer and the log line.
  EXPECT_EQ(game::ExceptionHandler::_instance, nullptr);
  EXPECT_TRUE(logged("Exception Occour : registration refused"));
}

using AdSettings = AdWorld;

TEST_F(AdSettings, NothingStoredKeepsTheEditorValues) {
  build();
  AdsManager& m = *AdsManager::instance;
  EXPECT_EQ(m.showBanner, game::ShowBannerEnum::showBanner);
  EXPECT_EQ(m.bannerType, game::BannerType::Simple_Banner);
  // Both per-manager counters start at 1 while the static adsCounter starts at 0; the placement
  // tests below count on from these values.
  EXPECT_EQ(m.interAdsCounter, 1);
  EXPECT_EQ(m.videoAdsCounter, 1);
  EXPECT_EQ(AdsManager::adsCounter, 0);
  EXPECT_TRUE(m.object().persistent());
}

TEST_F(AdSettings, StoredValuesWinOverTheEditorsAndTheStoredKeyReachesAppLovin) {
  // The preferences are written before any ad component exists, so the components find them when
  // they start.
  prefs().setInt("show_banner", 0);
  prefs().setInt("banner_type", 2);
  prefs().setString("admobBanner", "stored-banner");
  prefs().setString("LovinID", "stored-key");
  add<game::ExceptionHandler>("ExceptionHandler");
  auto& m = add<game::AdsManager>("AdsManager");  // editor values set before creation are the defaults
  add<game::ApplovinInitializer>("ApplovinInitializer");
  step();
  EXPECT_EQ(m.showBanner, game::ShowBannerEnum::hideBanner);
  EXPECT_EQ(m.bannerType, game::BannerType::Smart_Banner);
  EXPECT_EQ(m.admobBanner, "stored-banner");
  // The stored key arrives in the static _lovinid while the LovinID field stays empty; the last
  // check follows the same key into the SDK.
  EXPECT_EQ(AdsManager::_lovinid, "stored-key");
  EXPECT_EQ(m.LovinID, "");
  EXPECT_EQ(world->system<rt::AdSdks>().applovin().sdkKey, "stored-key");
}

// ------------------------------------------------------------ probe

struct ProbeCase {
  // One simulated reply time in milliseconds, paired with the answer the probe must give for it.
  int replyMs;  // -1: no answer
  bool fast;
};

class Probe : public AdWorld, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(Probe, AnswersFastOnlyForAQuickReplyInTime) {
  build(false);
  net().setSimulatedReplyMs(GetParam().replyMs);
  int answers = 0;
  // Starts as the opposite of the expected answer, so a callback that never ran could not pass the
  // comparison.
  bool answer = !GetParam().fast;
  game::CheckInternetConnectionSpeed::_instance->CheckInternetConnection([&](bool r, const rt::Ping&) {
    ++answers;
    answer = r;
  });
  // Longer than the slowest case needs: a probe without a reply gives up after about 3 s, as the
  // next test measures.
  seconds(5);
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(answer, GetParam().fast);
  EXPECT_FALSE(game::CheckInternetConnectionSpeed::_instance->busy());
}

// 119 and 120 pin the limit: a reply must take less than 120 ms to count as fast. At 150 a reply
// does come but is slow, and -1 takes the path that ends by timeout.
INSTANTIATE_TEST_SUITE_P(Replies, Probe,
                         ::testing::Values(ProbeCase{30, true}, ProbeCase{119, true}, ProbeCase{120, false},
                                           ProbeCase{150, false}, ProbeCase{-1, false}));

TEST_F(AdWorld, ProbeWithoutAnswerGivesUpAfterItsCounterReachesTheTimeout) {
  build(false);
  net().setSimulatedReplyMs(-1);
  // A negative time stands for "not answered yet" and fails the lower bound if the callback never
  // runs.
  double answeredAt = -1;
  game::CheckInternetConnectionSpeed::_instance->CheckInternetConnection(
      [&](bool, const rt::Ping&) { answeredAt = world->clock().time(); });
  seconds(6);
  // Each 0.05 s step adds one 1/60 s frame: about three times the timeout.
  EXPECT_GT(answeredAt, 2.9);
  // The clock moves 0.05 s while the probe's counter gains 1/60 s, a factor of 3. The window from
  // 2.9 to 3.3 s is therefore about 0.97 to 1.1 on the counter.
  EXPECT_LT(answeredAt, 3.3);
}

TEST_F(AdWorld, ProbeDropsARequestWhileBusyButACallbackMayStartTheNext) {
  build(false);
  auto* probe = game::CheckInternetConnectionSpeed::_instance;
  int first = 0, second = 0, chained = 0;
  probe->CheckInternetConnection([&](bool, const rt::Ping&) {
    ++first;
    // This request is made from inside the answer and has to be accepted, so the probe must
    // already be idle when it calls back.
    probe->CheckInternetConnection([&](bool, const rt::Ping&) { ++chained; });
  });
  // Arrives while the first probe is still running. It is dropped and not queued, so its callback
  // stays silent even after the first has ended.
  probe->CheckInternetConnection([&](bool, const rt::Ping&) { ++second; });
  seconds(2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(chained, 1);
}

TEST_F(AdWorld, ProbeDisabledMidwayDoesNotStayBusy) {
  build(false);
  auto* probe = game::CheckInternetConnectionSpeed::_instance;
  // Without a reply the probe is sure to be still waiting when its object is switched off three
  // steps later.
  net().setSimulatedReplyMs(-1);
  probe->CheckInternetConnection([](bool, const rt::Ping&) {});
  step(3);
  probe->object().setOn(false);
  step();
  probe->object().setOn(true);
  net().setSimulatedReplyMs(30);
  int answers = 0;
  // Adds r and not 1, so only a fast answer counts; an answer left over from the interrupted probe
  // could not pass for one.
  probe->CheckInternetConnection([&](bool r, const rt::Ping&) { answers += r; });
  seconds(1);
  EXPECT_EQ(answers, 1);
}

// ------------------------------------------------------------ adapters

TEST_F(AdWorld, EveryAdMobRequestIsTaggedChildDirectedUnlessTheGameIsNotForFamilies) {
  build();
  seconds(3);
  auto& admob = world->system<rt::AdSdks>().admob();
  // Guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_GE(admob.requests.size(), 3u);  // banner, interstitial, rewarded
  for (auto& [unit, req] : admob.requests) {
    ASSERT_TRUE(req.childDirected.has_value()) << unit;
    EXPECT_TRUE(*req.childDirected);
  }
  game::GameAds::IsForFamily = false;
  // With the family switch off the tag is left unset, which is not the same as being set to false.
  EXPECT_FALSE(game::AdmobStarter::buildRequest().childDirected.has_value());
  game::GameAds::loaded = false;
}

TEST_F(AdWorld, ReadinessTestsWhileLoadingEachRequestAnotherInterstitial) {
  // Five seconds of loading keep the ad unready for the whole test, which looks at it after half a
  // second.
  sim().behaviour(AdNetwork::AdMob, AdFormat::Interstitial).latency = 5;
  build();
  seconds(0.5);
  auto* admob = game::AdmobStarter::_instance;
  const int before = admob->interstitialRequests;
  auto* firstAd = game::AdmobStarter::interstitial.get();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(admob->HasAdmobInterstialAvaible());
  // Asking is not free of effects: each "not ready" answer sends one more request, so three
  // questions make three requests. The changed pointer below shows that the ad object was replaced
  // as well.
  EXPECT_EQ(admob->interstitialRequests, before + 3);
  EXPECT_NE(game::AdmobStarter::interstitial.get(), firstAd);
}

TEST_F(AdWorld, AClosedAdMobInterstitialIsReplacedAtOnce) {
  build();
  seconds(2);
  auto* admob = game::AdmobStarter::_instance;
  ASSERT_TRUE(admob->HasAdmobInterstialAvaible());
  admob->ShowAdmobInterstialAd();
  step();
  EXPECT_EQ(showing(), "admob interstitial");
  // Counted after the ad is on screen, so the one extra request below can only come from closing
  // it.
  const int before = admob->interstitialRequests;
  display().closeFullScreen(false);
  step(2);
  EXPECT_EQ(admob->interstitialRequests, before + 1);
  EXPECT_TRUE(logged("HandleAdClosed event received"));
  seconds(1);
  EXPECT_TRUE(admob->HasAdmobInterstialAvaible());
}

TEST_F(AdWorld, ABannerThatFailsFallsBackToFacebookUntilAdMobLoads) {
  // AdMob's banner is set up to fail with a known text, which must then appear word for word in
  // the adapter's log line.
  behave(AdNetwork::AdMob, AdFormat::Banner, 0);
  sim().behaviour(AdNetwork::AdMob, AdFormat::Banner).error = "No fill";
  build();
  seconds(3);  // the banner routine requests after 1 s; it fails
  auto* fb = game::InitializeFacebookAds_CB::instance;
  ASSERT_TRUE(fb->BannerView);
  EXPECT_TRUE(logged("HandleFailedToReceiveAd event received with message: No fill"));
  ASSERT_NE(display().visibleBanner(), nullptr);
  EXPECT_EQ(display().visibleBanner()->network, AdNetwork::Facebook);
  EXPECT_EQ(display().visibleBanner()->size.y, 90);
  EXPECT_TRUE(logged("Banner loaded."));

  behave(AdNetwork::AdMob, AdFormat::Banner, 1);
  // Loads the existing view directly, so the test need not wait for a retry. Success has to remove
  // the Facebook banner as well as show AdMob's own.
  game::AdmobStarter::bannerView->load({});
  seconds(1);
  step();
  EXPECT_FALSE(fb->BannerView);
  ASSERT_NE(display().visibleBanner(), nullptr);
  EXPECT_EQ(display().visibleBanner()->network, AdNetwork::AdMob);
  EXPECT_EQ(display().banners().size(), 1u);  // the fallback's banner went with its object
}

// One event string with what must follow from it: messages of success and failure to the
// requester, and new loads of rewarded and interstitial ads.
struct LovinCase {
  const char* event;
  bool callback;
  int watches, fails, rewardedLoads, interLoads;
};

class AppLovinEvents : public AdWorld, public ::testing::WithParamInterface<LovinCase> {};

TEST_P(AppLovinEvents, TurnIntoReloadsAndOutcomeMessages) {
  const LovinCase& c = GetParam();
  sim().behaviour(AdNetwork::AppLovin, AdFormat::Interstitial).hang = true;
  sim().behaviour(AdNetwork::AppLovin, AdFormat::Rewarded).hang = true;
  build();
  auto& requester = add<game::RewardAdCaller>("requester");
  // The outcome messages go to this object; the case without one checks that an event with nobody
  // to tell is handled too.
  game::RewardedAd_Processor::callBackObject = c.callback ? &requester.object() : nullptr;
  // Hanging loads stay "loading", so count the loads the adapter asks for
  // through a recording SDK in front of the simulated one.
  struct Recorder : rt::AppLovinSdk {
    int rewardedLoads = 0, interLoads = 0;
    void setSdkKey(const std::string&) override {}
    void initialize() override {}
    void setEventReceiver(const std::string&) override {}
    void preloadInterstitial() override { ++interLoads; }
    bool hasPreloadedInterstitial() override { return false; }
    void showInterstitial() override {}
    void loadRewardedInterstitial() override { ++rewardedLoads; }
    bool isRewardedInterstitialReady() override { return false; }
    void showRewardedInterstitial() override {}
  };
  auto rec = std::make_unique<Recorder>();
  // The reference is taken before the pointer is moved into the SDK set, which owns the recorder
  // from then on. Loads asked for during build went to the earlier SDK, so both counts start at
  // zero.
  Recorder& r = *rec;
  world->system<rt::AdSdks>().replace(std::move(rec));
  // Paused by hand so that the check after the event can see it undone. Each event in the table
  // must resume the sound, even one whose reward cannot be read.
  world->system<rt::Audio>().setPaused(true);
  game::ApplovinInitializer::instance->onAppLovinEventReceived(c.event);
  EXPECT_FALSE(world->system<rt::Audio>().paused());
  EXPECT_EQ(count("message", "requester VideoWatches"), c.watches);
  EXPECT_EQ(count("message", "requester RewardedVideoFailed"), c.fails);
  EXPECT_EQ(r.rewardedLoads, c.rewardedLoads);
  EXPECT_EQ(r.interLoads, c.interLoads);
}

// A reward needs an amount that is a number: with 10 it gives one success message and one reload,
// while a missing amount or "ten" gives neither. LOADFAILED reports a failure and reloads the
// rewarded ad, HIDDENINTER preloads the next interstitial, and the remaining two events only
// resume the sound.
INSTANTIATE_TEST_SUITE_P(Events, AppLovinEvents,
                         ::testing::Values(LovinCase{"REWARDAPPROVEDINFO|10|coins", true, 1, 0, 1, 0},
                                           LovinCase{"REWARDAPPROVEDINFO", true, 0, 0, 0, 0},
                                           LovinCase{"REWARDAPPROVEDINFO|ten|coins", true, 0, 0, 0, 0},
                                           LovinCase{"VIDEOSTOPPED", false, 0, 0, 0, 0},
                                           LovinCase{"LOADFAILED", true, 0, 1, 1, 0},
                                           LovinCase{"HIDDENINTER", true, 0, 0, 0, 1},
                                           LovinCase{"LOADEDINTER", true, 0, 0, 0, 0}));

TEST_F(AdWorld, NimbusKeepsASkippedVideoAndReloadsOneWatchedToTheEnd) {
  build();
  seconds(2);
  auto* nimbus = game::IntitializeNimbusAds_CB::instance;
  ASSERT_TRUE(nimbus->IsVideoAdLoaded);
  nimbus->ShowInterstitialAd();
  step();
  display().closeFullScreen(false);  // closed early: skipped
  step(2);
  // A skipped video stays usable and is not requested again, so the same ad can be shown a second
  // time right below.
  EXPECT_TRUE(nimbus->IsVideoAdLoaded);
  EXPECT_FALSE(logged("video ad finished loading it again "));
  nimbus->ShowInterstitialAd();
  step();
  display().closeFullScreen(true);
  step(2);
  // Watching to the end uses the ad up: the flag drops first and returns only once the new load
  // has finished, which the two seconds below allow for.
  EXPECT_FALSE(nimbus->IsVideoAdLoaded);
  EXPECT_TRUE(logged("video ad finished loading it again "));
  seconds(2);
  EXPECT_TRUE(nimbus->IsVideoAdLoaded);
}

TEST_F(AdWorld, NimbusShowBeforeItIsReadyAsksForALoadInstead) {
  build();
  // Called straight after build, before the first load had time to finish.
  game::IntitializeNimbusAds_CB::instance->ShowInterstitialAd();
  step();
  EXPECT_TRUE(logged("Interstitial ad not ready at the moment! Please try again later!"));
  EXPECT_EQ(showing(), "none");
}

TEST_F(AdWorld, FacebookInterstitialShownBeforeItLoadedAsksAgainAndReloadsAfterClosing) {
  build();
  auto* fb = game::InitializeFacebookAds_CB::instance;
  // No time has passed since build, so this call meets an ad that is not loaded yet and only
  // leaves a log line.
  fb->ShowInterstitial();
  EXPECT_TRUE(logged("Interstitial Ad not loaded!"));
  seconds(2);
  ASSERT_TRUE(fb->isLoaded);
  fb->ShowInterstitial();
  step();
  // Showing uses up the loaded ad, so the flag is already down while the ad is still on screen.
  EXPECT_FALSE(fb->isLoaded);
  // Start-up may have logged the same lines, so only those written after this point count as the
  // reaction to closing.
  const std::size_t from = world->log().lines().size();
  display().closeFullScreen(false);
  step(2);
  EXPECT_TRUE(logged("Interstitial ad did close.", from));
  EXPECT_TRUE(logged("LoadInterstitial started", from));
}

// ------------------------------------------------------------ placements

TEST_F(AdWorld, WithoutTheRemoteSwitchOnlyAdMobIsShown) {
  // Only AdMob is left without ads. An empty screen then proves that the other networks were not
  // tried, and not that they had nothing to show.
  everyFormat(AdNetwork::AdMob, 0);
  build();
  seconds(3);
  auto& caller = add<game::Caller>("menu");
  seconds(1);
  EXPECT_EQ(showing(), "none");  // Facebook, AppLovin and Nimbus had ads loaded
  behave(AdNetwork::AdMob, AdFormat::Interstitial, 1);
  caller.object().setOn(false);
  caller.object().setOn(true);  // requests again, shows nothing yet
  seconds(1);
  // A second round is needed because the first attempt found no ad and only requested one; by now
  // that one has loaded.
  caller.object().setOn(false);
  caller.object().setOn(true);
  seconds(0.5);
  EXPECT_EQ(showing(), "admob interstitial");
}

TEST_F(AdWorld, WithTheRemoteSwitchAFastAnswerFallsBackAlongTheOrder) {
  // The fallback needs both this switch and a fast answer from the probe; the tests before and
  // after this one each take one of the two away.
  remoteShowAds(true);
  everyFormat(AdNetwork::AdMob, 0);
  build();
  seconds(3);
  add<game::Caller>("menu");
  seconds(0.5);
  EXPECT_EQ(showing(), "facebook interstitial");
  // The counter went from 1 to 2 for one fast answer, and the served name tells which network in
  // the order had an ad.
  EXPECT_EQ(AdsManager::instance->interAdsCounter, 2);
  EXPECT_EQ(game::LastOrder::served, "facebook");
}

TEST_F(AdWorld, ASlowAnswerOnlyEverShowsAdMob) {
  remoteShowAds(true);
  // 150 ms lies above the probe's limit of 120, so the answer is "slow" although the network does
  // work.
  net().setSimulatedReplyMs(150);
  everyFormat(AdNetwork::AdMob, 0);
  build();
  seconds(3);
  add<game::Caller>("menu");
  seconds(1);
  EXPECT_EQ(showing(), "none");
  // Still at its starting value: a slow answer does not move this counter.
  EXPECT_EQ(AdsManager::instance->interAdsCounter, 1);
}

TEST_F(AdWorld, SkippingTheFirstAdSkipsOnlyTheFirstNonSplashCaller) {
  build();
  AdsManager::instance->wantToSkipFirstAd = true;
  seconds(3);
  rt::Object& splash = world->createObject("splash");
  // The object is off while the Caller is attached and marked, so it becomes active with isSplash
  // already set.
  splash.setOn(false);
  splash.attach<game::Caller>().isSplash = true;
  splash.setOn(true);
  // A splash caller is not counted, so it cannot use up the one skip meant for the first ordinary
  // caller.
  EXPECT_EQ(AdsManager::adsCounter, 0);
  add<game::Caller>("first");
  seconds(1);
  // The first ordinary caller is counted although its ad is skipped; the count is what lets the
  // second one through.
  EXPECT_EQ(AdsManager::adsCounter, 1);
  EXPECT_EQ(showing(), "none");
  add<game::Caller>("second");
  seconds(1);
  EXPECT_EQ(showing(), "admob interstitial");
}

TEST_F(AdWorld, TwoCallersInOneFrameRunOneProbe) {
  build();
  seconds(3);
  add<game::Caller>("a");
  add<game::Caller>("b");
  // Read before any step: the callers count themselves as soon as they become active, without
  // waiting for the probe's answer.
  EXPECT_EQ(AdsManager::adsCounter, 2);  // both counted
  EXPECT_TRUE(game::CheckInternetConnectionSpeed::_instance->busy());
  seconds(0.5);
  // One probe, one answer, one attempt: AdMob's ad shows once and the
  // manager's counter of fast answers moved once.
  EXPECT_EQ(count("ad.shown", "admob interstitial"), 1);
  EXPECT_EQ(AdsManager::instance->interAdsCounter, 2);
}

TEST_F(AdWorld, PlacementDispatchFollowsTheSequenceAndTheSharedCounter) {
  build();
  seconds(3);
  auto& caller = *AdsManager::instance->adCaller;
  // No order belongs to 3, so the record of the last order stays empty.
  caller.CallAdsForSelection(3);
  EXPECT_EQ(game::LastOrder::order, "");
  // Stored after build and still obeyed, so the sequence number is read at the time of the call.
  prefs().setInt("selection_ads_sequence", 2);
  caller.AdsType = game::Adspref::Selection;
  caller.CallAds();
  EXPECT_EQ(game::LastOrder::order, "applovin, admob, nimbus");
  // Takes the shown ad off the screen, so the next placement starts with a free display.
  display().closeFullScreen(false);
  step(2);
  // Menu, pause and game end share videoAdsCounter: 2 Nimbus, 3 AppLovin, 4 Nimbus.
  const char* expected[] = {"nimbus, admob, applovin", "applovin, admob, nimbus", "nimbus, admob, applovin"};
  const game::Adspref kinds[] = {game::Adspref::Menu, game::Adspref::GamePause, game::Adspref::GameEnd};
  for (int i = 0; i < 3; ++i) {
    caller.AdsType = kinds[i];
    caller.CallAds();
    // The shared counter starts at 1 and is raised before it picks an order, so the three calls
    // see 2, 3 and 4. Even values start with Nimbus and odd ones with AppLovin; streaming i names
    // the failing round.
    EXPECT_EQ(game::LastOrder::order, expected[i]) << i;
    display().closeFullScreen(false);
    step(2);
  }
  // Three calls took it from 1 to 4, so the Selection call before them did not touch it.
  EXPECT_EQ(AdsManager::instance->videoAdsCounter, 4);
  const std::string before = game::LastOrder::order;
  // JustStatic must not go through an order at all, so the record of the loop's last round has to
  // survive the call.
  caller.AdsType = game::Adspref::JustStatic;
  caller.CallAds();
  EXPECT_EQ(game::LastOrder::order, before);
}

TEST_F(AdWorld, CallInterstitialAdReachesThePlacementCallerUnchanged) {
  remoteShowAds(true);
  build();
  AdsManager::instance->CallInterstitialAd(game::Adspref::GamePause, true);
  EXPECT_EQ(AdsManager::instance->adCaller->AdsType, game::Adspref::GamePause);
  EXPECT_TRUE(AdsManager::instance->adCaller->oneToOne);
}

TEST_F(AdWorld, TheTimedInterstitialWithoutNetworkChecksAgainEveryElevenSeconds) {
  net().setReachable(false);
  build();
  // build may already have moved the clock, so all times below are measured from here.
  const double started = world->clock().time();
  auto& timed = add<game::CallAdsAfterDelay>("CallAdsAfterDelay");
  auto& overlay = world->createObject("AdObject", &timed.object());
  timed.AdObject = &overlay;
  // Checks fall 1 s after the start and then every 11 s: at 1, 12, 23 ...
  // A network that comes back at 13 s is seen at 23 s.
  double countdownFrom = -1;
  while (world->clock().time() - started < 30) {
    // Setting this again on every later round changes nothing. 13 s falls just after the check at
    // 12 s, which makes the wait for the next one as long as it gets.
    if (world->clock().time() - started >= 13) net().setReachable(true);
    step();
    // remaining is negative until the cycle counts, so its first value of zero or more marks the
    // start of the countdown cycle.
    if (countdownFrom < 0 && timed.remaining >= 0) countdownFrom = world->clock().time() - started;
    // Checked after each step, so even a single frame of the overlay before the network is back
    // fails the test.
    ASSERT_TRUE(countdownFrom >= 0 || !overlay.isOn());
  }
  EXPECT_NEAR(countdownFrom, 23, 0.05);
  EXPECT_EQ(showing(), "none");
  EXPECT_EQ(world->system<rt::SystemServices>().screenSleepTimeout, 0);
}

TEST_F(AdWorld, TheTimedInterstitialCountsDownAndShowsAtZero) {
  remoteShowAds(true);
  build();
  auto& timed = add<game::CallAdsAfterDelay>("CallAdsAfterDelay");
  auto& overlay = world->createObject("AdObject", &timed.object());
  auto& text = overlay.attach<rt::Text>();
  timed.AdObject = &overlay;
  timed.AdInText = &text;
  timed.AdTimer = 8;
  std::vector<std::string> seen;
  // The limit of 600 steps turns a countdown that never ends into a failed check instead of an
  // endless loop.
  for (int i = 0; i < 60 * 10 && showing() == "none"; ++i) {
    step();
    // Stores a text only when it differs from the last one, so many frames with "AD in 4" leave a
    // single entry.
    if (!text.text.empty() && (seen.empty() || seen.back() != text.text)) seen.push_back(text.text);
    if (text.text == "AD in 3") {
      EXPECT_TRUE(overlay.isOn());
    }
  }
  // The texts cover the last five seconds, rounded down: 4.9 s left reads "AD in 4" and 0.5 s
  // reads "AD in 0". The first three seconds of the timer show no text.
  EXPECT_EQ(seen, (std::vector<std::string>{"AD in 4", "AD in 3", "AD in 2", "AD in 1", "AD in 0"}));
  EXPECT_EQ(showing(), "facebook interstitial");
  EXPECT_NEAR(world->clock().time(), 8, 0.1);  // the timer's length after the cycle began
  EXPECT_TRUE(logged("Add Called "));
}

TEST_F(AdWorld, TheTimedInterstitialWithNothingReadyStillMakesAPlacementAttempt) {
  remoteShowAds(true);
  // With every network empty, the attempt at zero can only be seen in the log and in the recorded
  // order, not on the screen.
  for (AdNetwork n : rt::kAllNetworks) everyFormat(n, 0);
  build();
  auto& timed = add<game::CallAdsAfterDelay>("CallAdsAfterDelay");
  timed.AdTimer = 3;
  seconds(4.2);
  EXPECT_TRUE(logged("Add Called "));
  EXPECT_EQ(game::LastOrder::order, "admob, facebook, applovin, nimbus");  // the follow-up's order on a fast answer
  // The order was walked to its end without anyone serving, which is why the name is empty
  // although the order is not.
  EXPECT_EQ(game::LastOrder::served, "");
}

// ------------------------------------------------------------ rewarded

class Rewarded : public AdWorld {
 protected:
  // The caller under test, and how often its success and failure events reached the listener;
  // makeButton sets the caller and connects both counts.
  game::RewardAdCaller* button = nullptr;
  int successes = 0, failures = 0;

  // The listener for the button's events. Ok and Bad write through the pointers without a test, so
  // makeButton sets both before any event can fire.
  struct Counter : rt::Component {
    RT_COMPONENT(Counter)
   public:
    int* ok = nullptr;
    int* bad = nullptr;
    void Ok() { ++*ok; }
    void Bad() { ++*bad; }
  };

  void makeButton(bool popup = false) {
    auto& b = add<game::RewardAdCaller>("videoButton");
    auto& counter = b.object().attach<Counter>();
    counter.ok = &successes;
    counter.bad = &failures;
    // The events find their target by method name, so Ok and Bad have to be registered in the type
    // table below the class.
    b.OnWatchVideoSuccess.add(b.object(), "Ok");
    b.OnWatchVideoFailed.add(b.object(), "Bad");
    // With a popup a press only opens it, and the request starts when the test calls
    // ShowRewardedAd on it; without one a press asks directly.
    if (popup) {
      auto& p = add<game::RewardedAdConfirmationPopup>("videoPopup");
      b.showPopup = true;
      b.confirmationPopup = &p.object();
    }
    button = &b;
    // One step lets the new components start before the test presses the button.
    step();
  }
  bool toasted(const std::string& text) { return count("toast", text) > 0; }
};

RT_TYPE_BEGIN(Rewarded::Counter)
  RT_METHOD(Ok)
  RT_METHOD(Bad)
RT_TYPE_END

TEST_F(Rewarded, WithoutNetworkTheButtonFailsAtOnceAndTheRouterIsNotAsked) {
  build();
  makeButton();
  net().setReachable(false);
  button->CallRewardedVideo();
  EXPECT_TRUE(toasted("No, Network Available"));
  // No step lies between the press and this check, so the failure must be reported within the call
  // itself.
  EXPECT_EQ(failures, 1);
  // The router's callback object is still empty, which shows that the request ended before
  // reaching it.
  EXPECT_FALSE(game::RewardedAd_Processor::callBackObject);
}

TEST_F(Rewarded, ASlowAnswerShowsAnAdMobVideoOrFailsWithTheSlowToast) {
  // 150 ms is above the probe's limit, so both presses in this test take the slow branch, where
  // only AdMob is tried.
  net().setSimulatedReplyMs(150);
  build();
  makeButton();
  seconds(2);
  button->CallRewardedVideo();
  seconds(1);
  EXPECT_EQ(showing(), "admob rewarded");
  display().closeFullScreen(true);
  step(3);
  EXPECT_EQ(successes, 1);  // the AdMob reward event earns it too

  // AdMob runs dry for the second press. The other networks keep their usual behaviour, so the
  // failure also shows that the slow branch does not turn to them.
  everyFormat(AdNetwork::AdMob, 0);
  seconds(2);
  button->CallRewardedVideo();
  seconds(1);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(toasted("Sorry, Internet Seems to be slow."));
}

TEST_F(Rewarded, OnlyNimbusReadyLoadsTheOthersAndAWatchedVideoRewards) {
  remoteShowAds(true);
  for (AdNetwork n : {AdNetwork::AdMob, AdNetwork::Facebook}) everyFormat(n, 0);
  // A load that hangs neither succeeds nor fails, so AppLovin never becomes ready and sends no
  // failure of its own to disturb the counts.
  sim().behaviour(AdNetwork::AppLovin, AdFormat::Rewarded).hang = true;
  build();
  makeButton(true);
  seconds(2);
  button->CallRewardedVideo();
  EXPECT_TRUE(button->confirmationPopup->isOn());
  // The failed loads of the start are in the log before this mark. The same lines after it prove
  // that AdMob and Facebook were asked to load again.
  const std::size_t from = world->log().lines().size();
  game::RewardedAdConfirmationPopup* popup = button->confirmationPopup->find<game::RewardedAdConfirmationPopup>();
  popup->ShowRewardedAd();
  seconds(0.5);
  EXPECT_EQ(showing(), "nimbus rewarded");
  seconds(0.5);
  EXPECT_TRUE(logged("HandleRewardBasedVideoFailedToLoad event received with message: No fill", from));
  EXPECT_TRUE(logged("RewardedVideo ad failed to load with error: No fill", from));
  display().closeFullScreen(true);
  step(3);
  EXPECT_EQ(successes, 1);
  // Success closes the popup, while a failure leaves it open, as the test with nothing ready
  // checks.
  EXPECT_FALSE(button->confirmationPopup->isOn());
  EXPECT_TRUE(logged("Ad Finished. Rewarding player..."));
  EXPECT_TRUE(logged("rewasrded ad finished loading it again "));
}

TEST_F(Rewarded, ASkippedNimbusVideoFiresNothing) {
  remoteShowAds(true);
  for (AdNetwork n : {AdNetwork::AdMob, AdNetwork::Facebook}) everyFormat(n, 0);
  // As in the test above, this leaves Nimbus as the only network with a video, so the skip is sure
  // to be handled by its adapter.
  sim().behaviour(AdNetwork::AppLovin, AdFormat::Rewarded).hang = true;
  build();
  makeButton();
  seconds(2);
  button->CallRewardedVideo();
  seconds(0.5);
  ASSERT_EQ(showing(), "nimbus rewarded");
  display().closeFullScreen(false);
  step(3);
  EXPECT_TRUE(logged("Ad Skipped"));
  // The sum covers both events at once: a skipped video is neither a reward nor a failure.
  EXPECT_EQ(successes + failures, 0);
}

TEST_F(Rewarded, NothingReadyFailsWithTheNoVideoToastAndAsksEveryoneToLoad) {
  remoteShowAds(true);
  for (AdNetwork n : rt::kAllNetworks) everyFormat(n, 0);
  build();
  makeButton(true);
  seconds(2);
  // Two marks for two records: this one counts log lines, while the one after the press counts
  // journal entries, where toasts and messages are kept.
  const std::size_t lines = world->log().lines().size();
  button->CallRewardedVideo();
  button->confirmationPopup->find<game::RewardedAdConfirmationPopup>()->ShowRewardedAd();
  const std::size_t from = journal().entries().size();
  seconds(0.5);
  // At least one and not exactly one: a failed AppLovin load sends the requester
  // RewardedVideoFailed too, as the LOADFAILED case above shows.
  EXPECT_GE(failures, 1);
  EXPECT_EQ(count("toast", "Sorry,No Video Available", from), 1);
  EXPECT_TRUE(button->confirmationPopup->isOn());  // a failure leaves the popup open
  // AdMob, Facebook and AppLovin were asked for the next try.
  EXPECT_TRUE(logged("HandleRewardBasedVideoFailedToLoad event received with message: No fill", lines));
  EXPECT_TRUE(logged("RewardedVideo ad failed to load with error: No fill", lines));
  EXPECT_GE(count("message", "videoButton RewardedVideoFailed", from), 1);
}

TEST_F(Rewarded, ABusyProbeDropsTheRequestWithoutAnAnswer) {
  build();
  makeButton();
  net().setSimulatedReplyMs(-1);
  // Occupies the probe with a request that gets no reply, so it is still busy when the button asks
  // and during the half second after.
  game::CheckInternetConnectionSpeed::_instance->CheckInternetConnection([](bool, const rt::Ping&) {});
  button->CallRewardedVideo();
  seconds(0.5);
  // The dropped request reports neither outcome, and no toast appears either, so the button stays
  // as silent as the probe.
  EXPECT_EQ(successes + failures, 0);
  EXPECT_EQ(count("toast", "Sorry,No Internet Connection") + count("toast", "Sorry,No Video Available"), 0);
}

TEST_F(Rewarded, TheRotationStartsWithNimbusAndCallsOneOrderEachTime) {
  build();
  auto* router = game::RewardedAd_Processor::instance;
  const char* orders[] = {"rewarded: nimbus, admob, applovin", "rewarded: applovin, nimbus, admob",
                          "rewarded: admob, facebook, nimbus, applovin", "rewarded: nimbus, admob, applovin"};
  // The fourth entry equals the first: the rotation has three orders and then begins again.
  for (const char* o : orders) {
    router->RewardedVideoChangingLoop();
    EXPECT_EQ(game::LastOrder::order, o);
  }
}

// ------------------------------------------------------------ banners

TEST_F(AdWorld, AHidingPopupKeepsTheBannerDownEvenWhenALoadCompletes) {
  // A second of loading means the banner arrives while the popup is already up, which is the case
  // under test.
  sim().behaviour(AdNetwork::AdMob, AdFormat::Banner).latency = 1;
  build();
  auto& screen = add<game::BannerHandler>("screen");
  step();
  EXPECT_TRUE(game::AdmobStarter::bannerView);  // the first Show requested one
  auto& popup = add<game::BannerHandler>("popup");
  popup.BannerOnEnable = game::BannerHandler::BannerView::Hide;
  popup.BannerOnDisable = game::BannerHandler::BannerView::Show;
  // The popup became active with its default settings when it was added; switching it off and on
  // makes the new ones take effect.
  popup.object().setOn(false);
  popup.object().setOn(true);
  seconds(2);  // the load completes and shows the banner; the popup hides it again
  EXPECT_EQ(display().visibleBanner(), nullptr);
  // Switching the popup off runs its Show setting, and the banner that loaded behind it appears
  // without another wait for a load.
  popup.object().setOn(false);
  step();
  ASSERT_NE(display().visibleBanner(), nullptr);
  (void)screen;
}

TEST_F(AdWorld, ShowBannerObeysTheStoredSwitchButShowMyBannerDoesNot) {
  prefs().setInt("show_banner", 0);
  build();
  seconds(3);
  EXPECT_FALSE(game::AdmobStarter::bannerView);  // nothing requested at start
  // With no view yet, ShowBanner requests one even though the stored switch is off. The switch is
  // obeyed only by the second call, which finds a view and destroys it.
  AdsManager::instance->ShowBanner();
  EXPECT_TRUE(logged("banner view is null "));
  seconds(2);
  ASSERT_NE(display().visibleBanner(), nullptr);
  AdsManager::instance->ShowBanner();  // exists, switch off: destroyed
  EXPECT_EQ(display().visibleBanner(), nullptr);
  AdsManager::instance->ShowMyBanner();  // asks for a new one
  seconds(2);
  EXPECT_NE(display().visibleBanner(), nullptr);
}


// ------------------------------------------------------------ pacing

// A Caller attempt that the pacing rules forbid is skipped with a line that
// says why; one that they allow shows as before.
TEST_F(AdWorld, PacingSkipsCallerAttemptsThatBreakTheRulesAndSaysWhy) {
  // Each skipped row breaks one rule and leaves the others met or off. The two gap rows differ in
  // the limit alone: an ad closed 4 s ago breaks a gap of 90 and keeps one of 3. The first row
  // keeps its quiet start of 2 s because the attempt comes after at least 3.
  const struct {
    const char* name;
    const char* breaksOnly;
    const char* gap;
    const char* quiet;
    bool atBreak, adBefore;
    const char* why;  // empty: the ad shows
  } cases[] = {
      {"all rules met", "true", "90", "2", true, false, ""},
      {"busy child", "true", "0", "0", false, false, "the child is busy, not at a break (ads.breaksOnly)"},
      {"quiet start", "false", "0", "600", false, false, "s into the session (ads.quietStartSeconds 600)"},
      {"soon after the last ad", "false", "90", "0", false, true, "s since the last ad closed (ads.minGapSeconds 90)"},
      {"gap kept", "false", "3", "0", false, true, ""},
  };
  for (const auto& c : cases) {
    // GoogleTest runs SetUp once per test, so each row calls it again before it sets its own
    // rules.
    SetUp();
    auto& sys = world->system<rt::SystemServices>();
    sys.setConfig("ads.breaksOnly", c.breaksOnly);
    sys.setConfig("ads.minGapSeconds", c.gap);
    sys.setConfig("ads.quietStartSeconds", c.quiet);
    build();
    if (c.atBreak) add<game::AdBreak>("menu break");
    seconds(3);
    if (c.adBefore) {
      // Asks the placement caller directly, so that an ad has been shown and closed before the
      // Caller under test makes its attempt.
      AdsManager::instance->adCaller->CallStaticAd();
      ASSERT_EQ(showing(), "admob interstitial") << c.name;
      display().closeFullScreen(false);
      seconds(4);
    }
    // Only lines after this mark count, so a skip logged earlier cannot pass for the one expected
    // here.
    const std::size_t from = world->log().lines().size();
    add<game::Caller>("menu");
    seconds(0.5);
    if (*c.why) {
      EXPECT_EQ(showing(), "none") << c.name;
      EXPECT_TRUE(logged("Caller (Menu) attempt skipped: ", from)) << c.name;
      EXPECT_TRUE(logged(c.why, from)) << c.name;
    } else {
      EXPECT_EQ(showing(), "admob interstitial") << c.name;
    }
    display().closeFullScreen(false);
    step(2);
  }
}

// A break lasts while none of its `until` objects is up: switched off or
// scaled to nothing (a popup waiting to pop in) does not end it.
TEST_F(AdWorld, ABreakEndsWhileOneOfItsPopupsIsUp) {
  auto& brk = add<game::AdBreak>("menu");
  rt::Object& popup = world->createObject("quitPopup", &brk.object());
  brk.until.push_back(&popup);
  step();
  // Scaled to nothing, the popup is switched on but does not count as up, so the break goes on.
  popup.setLocalScale({0, 0, 0});
  EXPECT_TRUE(game::AdBreak::anyIn(*world));
  popup.setLocalScale({1, 1, 1});
  EXPECT_FALSE(game::AdBreak::anyIn(*world));
  popup.setOn(false);
  EXPECT_TRUE(game::AdBreak::anyIn(*world));
  // The popup is off by now, so only the break's own object can end it.
  brk.object().setOn(false);
  EXPECT_FALSE(game::AdBreak::anyIn(*world));
}

// Under the rules the timed interstitial counts only at a break, and its
// countdown shows only when an ad will follow it; with an ad ready but
// the child busy it never shows.
TEST_F(AdWorld, TheTimedInterstitialCountsOnlyAtABreakAndNeverCountsDownToNothing) {
  auto& sys = world->system<rt::SystemServices>();
  sys.setConfig("ads.breaksOnly", "true");
  remoteShowAds(true);
  // No network has an ad yet, so the first half can check the waiting and the second half the stop
  // before the countdown.
  for (AdNetwork n : rt::kAllNetworks) everyFormat(n, 0);
  build();
  auto& timed = add<game::CallAdsAfterDelay>("CallAdsAfterDelay");
  auto& overlay = world->createObject("AdObject", &timed.object());
  auto& text = overlay.attach<rt::Text>();
  timed.AdObject = &overlay;
  timed.AdInText = &text;
  timed.AdTimer = 8;
  // More than twice the timer's 8 s, so a cycle that counted without a break would have ended long
  // ago.
  seconds(20);
  EXPECT_FALSE(overlay.isOn());
  EXPECT_TRUE(logged("the timed interstitial waits: the child is busy, not at a break (ads.breaksOnly)"));
  // Still at its idle value: without a break the cycle has not begun, and it is not merely paused.
  EXPECT_EQ(timed.remaining, -1) << "the cycle has not counted";

  // At a break, with nothing ready: the cycle stops short of its countdown.
  auto& pause = add<game::AdBreak>("break");
  // 720 steps are more than the cycle needs to reach its countdown, and the overlay is checked
  // after each one.
  for (int i = 0; i < 60 * 12; ++i) {
    step();
    ASSERT_FALSE(overlay.isOn()) << "a countdown with no ad to follow it";
  }
  EXPECT_EQ(showing(), "none");
  // The timer ran from 8 down to 5 and was held there, just before "AD in 4" would be the first
  // text to appear.
  EXPECT_NEAR(timed.remaining, 5, 0.01);
  EXPECT_TRUE(logged("the timed interstitial waits: no network has an ad ready"));

  behave(AdNetwork::Facebook, AdFormat::Interstitial, 1);
  game::InitializeFacebookAds_CB::instance->LoadInterstitial();
  // Starts from the held 5 s and not from a new cycle of 8, so the loop needs to cover only the
  // rest of the countdown.
  for (int i = 0; i < 60 * 8 && showing() == "none"; ++i) step();
  EXPECT_EQ(showing(), "facebook interstitial");
  (void)pause;
}

// However often the AdMob banner fails, one fallback object exists; a
// screen that hides the banner takes the fallback away, the next one that
// shows banners brings it back while AdMob still fails.
TEST_F(AdWorld, FailedBannerRetriesLeaveOneFallbackThatHidingScreensHide) {
  behave(AdNetwork::AdMob, AdFormat::Banner, 0);
  // A short refresh makes the failing banner try again by itself, so several failures fit into the
  // ten seconds below.
  sim().behaviour(AdNetwork::AdMob, AdFormat::Banner).refresh = 2;
  build();
  seconds(10);  // the first failure and three retries
  auto* fb = game::InitializeFacebookAds_CB::instance;
  // One child after several failures: a new failure must not add a second fallback beside the
  // first.
  EXPECT_EQ(fb->object().childCount(), 1u);
  ASSERT_NE(display().visibleBanner(), nullptr);
  EXPECT_EQ(display().visibleBanner()->network, AdNetwork::Facebook);

  AdsManager::instance->HideBanner();
  step();
  EXPECT_EQ(display().visibleBanner(), nullptr);
  // Hiding removes the fallback object itself and does not merely make its banner invisible.
  EXPECT_EQ(fb->object().childCount(), 0u);
  // Without this wait the test would miss a failing retry that puts the fallback back on a screen
  // that hides banners.
  seconds(3);  // a retry fails while the screen hides banners
  EXPECT_EQ(display().visibleBanner(), nullptr);
  AdsManager::instance->ShowMyBanner();
  seconds(1);
  ASSERT_NE(display().visibleBanner(), nullptr);
  EXPECT_EQ(display().visibleBanner()->network, AdNetwork::Facebook);

  behave(AdNetwork::AdMob, AdFormat::Banner, 1);
  // Longer than the refresh of 2 s, so at least one retry falls into it and finds AdMob with a
  // banner; its success must take the fallback away.
  seconds(3);
  EXPECT_EQ(fb->object().childCount(), 0u);
  ASSERT_NE(display().visibleBanner(), nullptr);
  EXPECT_EQ(display().visibleBanner()->network, AdNetwork::AdMob);
  EXPECT_EQ(display().banners().size(), 1u);
}

}  // namespace
}  // namespace game_test
