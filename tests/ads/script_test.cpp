// The ad commands and conditions of scenario scripts, and the inspector's
// key.
#include <gtest/gtest.h>

#include "ads/ad_inspector.h"
#include "app/lib/ad_script.h"
#include "app/lib/scenario.h"
#include "platform/ui/ui.h"
#include "tests/ads/ad_world.h"

namespace game_test {
namespace {

// Script text is checked at three stages: the parser must refuse malformed lines, conditions must
// read the journal and display of a running ad world, and commands must change the simulation. The
// last test drives the inspector through its key and reads its text. Apart from the parsing test,
// each one builds the ad layer first, because the commands and conditions act on a live world.
TEST(AdScript, BadLinesAreRefusedWithTheirUsage) {
  const char* bad[] = {
      "ad admob",                          "ad adcolony banner fill",  "ad admob video fill",
      "ad admob banner fill 2",            "ad admob banner latency",  "ad admob banner error",
      "ad admob banner sometimes",         "network maybe",            "ping fast",
      "ping -5",                           "ad close now",
  };
  // Each entry is parsed as a script of its own, which is why the position is "s.txt:1" for all of
  // them. A line that is accepted gets a failure recorded and the loop goes on, so one run names
  // every bad line that slipped through.
  for (const char* line : bad) {
    try {
      app::parseScript(line, "s.txt");
      ADD_FAILURE() << line;
    } catch (const app::ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find("s.txt:1: expected"), std::string::npos) << e.what();
    }
  }
  const char* badConditions[] = {"ad showing admob", "ad shown all banner", "banner == somebody", "toast", "message videoButton"};
  for (const char* c : badConditions) EXPECT_THROW(app::parseCondition(c), app::ConditionError) << c;
  EXPECT_NO_THROW(app::parseScript("ad all all throws\nad nimbus rewarded skipped\nping none\nnetwork off\n"
                                   "expect not ad showing any any\nexpect banner == none\nexpect toast \"Sorry,No Video Available\"\n",
                                   "s.txt"));
}

using AdConditions = AdWorld;

TEST_F(AdConditions, ReadWhatThePlayerSawSinceTheMark) {
  build();
  // Two seconds are ample for loads with a latency of 0.1 seconds, so the interstitial requested
  // below can show at once, without another step.
  seconds(2);
  app::Marks marks;
  // A condition that cannot be evaluated also fails the test through `problem`. Without that
  // check, an EXPECT_FALSE on the result could pass for the wrong reason.
  auto holds = [&](const char* text) {
    const app::Evaluation e = app::evaluate(app::parseCondition(text), *world, marks);
    EXPECT_TRUE(e.problem.empty()) << e.problem;
    return e.ok;
  };
  game::AdmobStarter::_instance->ShowAdmobInterstialAd();
  game::RewardedAd_Processor::toast("Rewarded Ad Failed");
  EXPECT_TRUE(holds("ad showing admob interstitial"));
  EXPECT_TRUE(holds("ad showing any any"));
  EXPECT_FALSE(holds("ad showing none"));
  EXPECT_TRUE(holds("ad shown admob any"));
  EXPECT_TRUE(holds("toast \"Rewarded Ad Failed\""));
  app::AdCommand close = app::parseAdCommand("ad", {"close"});
  EXPECT_EQ(app::runAdCommand(*world, close), "");
  // An empty string means success. The first close removed the ad, so the second has nothing to
  // act on and answers with a message instead of throwing.
  EXPECT_EQ(app::runAdCommand(*world, close), "ad close: no ad is showing");
  // Moving the mark to the end of the journal hides the earlier show and toast from "ad shown" and
  // "toast". "ad showing" reads the present state instead, so it holds for none because the ad was
  // closed, not because of the mark.
  marks.journal = journal().entries().size();
  EXPECT_FALSE(holds("ad shown admob interstitial"));
  EXPECT_FALSE(holds("toast \"Rewarded Ad Failed\""));
  EXPECT_TRUE(holds("ad showing none"));
}

TEST_F(AdConditions, CommandsSetTheAnswersOfTheChosenNetworksAndFormats) {
  build();
  // Setting an error also drops the fill to 0, here for the rewarded format of all networks. The
  // Facebook banner keeps its fill of 1, and the latency of 3 reaches only Nimbus, so AdMob stays
  // at the 0.1 from SetUp.
  app::runAdCommand(*world, app::parseAdCommand("ad", {"all", "rewarded", "error", "Out of videos"}));
  app::runAdCommand(*world, app::parseAdCommand("ad", {"nimbus", "all", "latency", "3"}));
  app::runAdCommand(*world, app::parseAdCommand("ping", {"150"}));
  app::runAdCommand(*world, app::parseAdCommand("network", {"off"}));
  EXPECT_EQ(sim().behaviour(rt::AdNetwork::Facebook, rt::AdFormat::Rewarded).error, "Out of videos");
  EXPECT_EQ(sim().behaviour(rt::AdNetwork::Facebook, rt::AdFormat::Rewarded).fill, 0);
  EXPECT_EQ(sim().behaviour(rt::AdNetwork::Facebook, rt::AdFormat::Banner).fill, 1);
  EXPECT_EQ(sim().behaviour(rt::AdNetwork::Nimbus, rt::AdFormat::Banner).latency, 3);
  EXPECT_EQ(sim().behaviour(rt::AdNetwork::AdMob, rt::AdFormat::Banner).latency, 0.1);
  EXPECT_EQ(net().simulatedReplyMs(), 150);
  EXPECT_FALSE(net().reachable());
}

TEST_F(AdWorld, TheInspectorOpensWithItsKeyAndNamesWhyNothingShowed) {
  remoteShowAds(true);
  for (rt::AdNetwork n : rt::kAllNetworks) everyFormat(n, 0);
  build();
  auto& inspector = add<game::AdInspector>("AdInspector");
  // Unlike the caller made in build(), this one keeps the default isSplash and makes the single
  // attempt behind "adsCounter 1". With no network filling, the order is walked to its end and
  // nobody serves.
  add<game::Caller>("menu");
  seconds(1);
  EXPECT_FALSE(inspector.open);
  world->system<rt::Input>().keyPress("F9");
  step(2);
  EXPECT_TRUE(inspector.open);
  std::string all;
  // The lines are joined so that the checks depend on the text alone, not on which line holds it.
  for (auto& l : inspector.lines()) all += l + "\n";
  EXPECT_NE(all.find("Last order  admob, facebook, applovin, nimbus"), std::string::npos) << all;
  EXPECT_NE(all.find("served by nobody"), std::string::npos) << all;
  EXPECT_NE(all.find("error: interstitial: No fill"), std::string::npos) << all;
  EXPECT_NE(all.find("adsCounter 1"), std::string::npos) << all;
  EXPECT_NE(all.find("last answer fast | reply 30 ms"), std::string::npos) << all;
}

}  // namespace
}  // namespace game_test
