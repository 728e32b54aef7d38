// The plumbing the simulated networks share: the made-up creatives and the
// base that answers through the main-thread queue and shows through the ad display.
#pragma once

#include <functional>
#include <iterator>
#include <string>

#include "platform/scene/journal.h"
#include "platform/scene/ref.h"
#include "platform/scene/world.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/sdk/event_queue.h"

namespace rt::simulated {

struct Creative {
  const char* picture;
  const char* banner;
  const char* product;
};
// Made-up, child-safe products.
constexpr Creative kCreatives[] = {
    {"ad-crayons", "ad-banner-crayons", "Rainbow Crayons"},
    {"ad-puzzle", "ad-banner-puzzle", "Jungle Puzzle"},
    {"ad-juice", "ad-banner-juice", "Berry Splash Juice"},
    {"ad-blocks", "ad-banner-blocks", "Tower Blocks"},
};

inline const Creative& pickCreative(World& w) {
  return kCreatives[w.random().range(0, static_cast<int>(std::size(kCreatives)))];
}

// Shared plumbing of the four simulations.
struct SimBase {
  explicit SimBase(World& w) : world(w) {}
  World& world;
  AdSimulation& sim() { return world.system<AdSimulation>(); }
  AdDisplay& display() { return world.system<AdDisplay>(); }
  AdSdks& sdks() { return world.system<AdSdks>(); }
  void post(std::function<void()> fn) { world.system<MainThreadQueue>().post(std::move(fn)); }
  // Runs `answer(filled)` after the latency unless the format hangs.
  void answerLoad(AdNetwork n, AdFormat f, std::function<void(bool)> answer) {
    const AdBehaviour& b = sim().behaviour(n, f);
    if (b.hang) return;
    sim().after(b.latency, [this, n, f, answer = std::move(answer)] { answer(sim().draw(n, f)); });
  }
  std::string errorText(AdNetwork n, AdFormat f) { return sim().behaviour(n, f).error; }
  void event(AdNetwork n, const std::string& e) { sdks().noteEvent(n, e); }
  void error(AdNetwork n, const std::string& e) { sdks().noteError(n, e); }
  // Puts a full-screen ad up; `closed(watched)` when it closes. False when
  // another is up.
  bool showFull(AdNetwork n, AdFormat f, std::function<void(bool)> closed, std::function<void()> clicked = {}) {
    const Creative& c = pickCreative(world);
    FullScreenAd ad;
    ad.network = n;
    ad.format = f;
    ad.creative = c.picture;
    ad.product = c.product;
    // Videos (rewarded, and Nimbus's skippable video) play for their duration.
    ad.duration = f == AdFormat::Rewarded || n == AdNetwork::Nimbus ? sim().behaviour(n, f).duration : 0;
    ad.onClose = [this, closed = std::move(closed)](bool watched) {
      post([closed, watched] { closed(watched); });
    };
    if (clicked) ad.onClick = [this, clicked = std::move(clicked)] { post(clicked); };
    return display().showFullScreen(std::move(ad));
  }
};

// The simulated Nimbus network (simulated_nimbus.cpp).
std::unique_ptr<NimbusSdk> makeNimbus(World& w);

}  // namespace rt::simulated
