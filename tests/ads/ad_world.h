// A world with the ad layer built in code: the sink, the manager with its
// forwarding caller, the probe, the four adapters and the rewarded router,
// on the simulated networks with short, fixed latencies.
#pragma once

#include <string>

#include "ads/ads_manager.h"
#include "ads/banner_handler.h"
#include "ads/connectivity.h"
#include "ads/networks.h"
#include "ads/placements.h"
#include "ads/rewarded.h"
#include "platform/net/net.h"
#include "platform/scene/journal.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/sdk/event_queue.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "tests/game_world.h"

namespace game_test {

class AdWorld : public GameWorld {
 protected:
  rt::Object* managerObject = nullptr;

  void SetUp() override {
    GameWorld::SetUp();
    game::GameAds::loaded = false;
    game::LastOrder::order.clear();
    game::LastOrder::served.clear();
    game::IntitializeNimbusAds_CB::OnRewardedAdFinished.clear();
    game::IntitializeNimbusAds_CB::OnVideoAdFinished.clear();
    auto& sys = world->system<rt::SystemServices>();
    sys.loadConfig(std::string(TEST_SOURCE_DIR) + "/assets/config/ads.json");
    // The placements as they are without the pacing rules and with the one
    // fixed order; the tests of those additions switch them on.
    sys.setConfig("ads.breaksOnly", "false");
    sys.setConfig("ads.minGapSeconds", "0");
    sys.setConfig("ads.quietStartSeconds", "0");
    sys.setConfig("ads.placementSequences", "false");
    for (rt::AdNetwork n : rt::kAllNetworks)
      for (rt::AdFormat f : rt::kAllFormats) {
        sim().behaviour(n, f) = rt::AdBehaviour{};
        sim().behaviour(n, f).latency = 0.1;
      }
  }

  rt::AdSimulation& sim() { return world->system<rt::AdSimulation>(); }
  rt::AdDisplay& display() { return world->system<rt::AdDisplay>(); }
  rt::Network& net() { return world->system<rt::Network>(); }
  rt::Journal& journal() { return world->system<rt::Journal>(); }
  rt::Preferences& prefs() { return world->system<rt::Preferences>(); }
  void remoteShowAds(bool on) { world->system<rt::RemoteSettings>().set("showAds", on); }
  void behave(rt::AdNetwork n, rt::AdFormat f, double fill) { sim().behaviour(n, f).fill = fill; }
  // Init keeps its own setting, so a fill of 0 here stops the ads without touching the
  // initialisation of the network.
  void everyFormat(rt::AdNetwork n, double fill) {
    for (rt::AdFormat f : rt::kAllFormats)
      if (f != rt::AdFormat::Init) behave(n, f, fill);
  }

  template <class T>
  T& add(const std::string& name, rt::Object* parent = nullptr) {
    rt::Object& o = world->createObject(name, parent);
    return o.attach<T>();
  }

  // The whole layer; `adapters` false leaves out the four networks.
  void build(bool adapters = true) {
    add<game::ExceptionHandler>("ExceptionHandler");
    auto& m = add<game::AdsManager>("AdsManager");
    managerObject = &m.object();
    rt::Object& forward = world->createObject("AdCaller", managerObject);
    forward.setOn(false);
    auto& caller = forward.attach<game::Caller>();
    caller.isSplash = true;  // makes no attempt of its own
    forward.setOn(true);
    m.adCaller = &caller;
    add<game::CheckInternetConnectionSpeed>("CheckInternetConnectionSpeed");
    if (adapters) {
      add<game::AdmobStarter>("AdmobStarter");
      auto& fb = add<game::InitializeFacebookAds_CB>("InitializeFacebookAds_CB");
      fb.bannerObject = rt::TemplateRef{"FacebookBanner"};
      add<game::ApplovinInitializer>("ApplovinInitializer");
      add<game::IntitializeNimbusAds_CB>("IntitializeNimbusAds_CB");
    }
    add<game::RewardedAd_Processor>("RewardedAd_Processor");
    step();
  }

  bool logged(const std::string& text, std::size_t from = 0) { return world->log().contains(text, from); }
  // Counts exact matches of both channel and value from index `from` on. Take
  // journal().entries().size() before an action and pass it here to count only what the action
  // added; an index at or past the end gives 0.
  int count(const std::string& channel, const std::string& value, std::size_t from = 0) {
    int n = 0;
    const auto& e = journal().entries();
    for (std::size_t i = from; i < e.size(); ++i)
      if (e[i].channel == channel && e[i].value == value) ++n;
    return n;
  }
  // Only full-screen ads count, so a visible banner alone still reads "none".
  std::string showing() {
    const auto& f = display().fullScreen();
    return f ? std::string(rt::toString(f->network)) + " " + rt::toString(f->format) : "none";
  }
};

}  // namespace game_test
