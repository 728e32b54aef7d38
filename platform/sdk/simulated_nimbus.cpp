// The simulated Nimbus network: its placements, their loads and shows.
#include <map>
#include <memory>
#include <vector>

#include "platform/sdk/simulated_base.h"

namespace rt::simulated {

namespace {

// Ads are named by placement strings instead of objects, so readiness is kept in a map by
// placement. Results go to every listener and to an optional callback for the single show.
// Listeners are not owned and must be removed before they are destroyed.
class SimNimbus : public NimbusSdk, public SimBase {
 public:
  explicit SimNimbus(World& w) : SimBase(w) {}
  // Duplicates are not filtered: a listener added twice is called twice, and one removeListener()
  // drops both entries.
  void addListener(NimbusListener* l) override { listeners_.push_back(l); }
  void removeListener(NimbusListener* l) override { std::erase(listeners_, l); }
  void initialize(const std::string& id, bool test) override {
    sim().maybeThrow(AdNetwork::Nimbus, AdFormat::Init, "initialize");
    gameId = id;
    testMode = test;
    initialised_ = sim().behaviour(AdNetwork::Nimbus, AdFormat::Init).fill > 0;
    sdks().status(AdNetwork::Nimbus).initialised = initialised_;
    if (initialised_) event(AdNetwork::Nimbus, "initialised");
    else error(AdNetwork::Nimbus, "init: " + errorText(AdNetwork::Nimbus, AdFormat::Init));
  }
  void load(const std::string& placement) override {
    const AdFormat f = formatOf(placement);
    sim().maybeThrow(AdNetwork::Nimbus, f, "load");
    // A new load withdraws the placement's readiness until its answer arrives, even if it was
    // ready before.
    ready_[placement] = false;
    const bool ok = initialised_;
    answerLoad(AdNetwork::Nimbus, f, [this, placement, f, ok](bool filled) {
      if (filled && ok) {
        ready_[placement] = true;
        event(AdNetwork::Nimbus, placement + " ready");
        for (auto* l : copy()) l->onNimbusReady(placement);
      } else {
        const std::string e = ok ? errorText(AdNetwork::Nimbus, f) : "SDK not initialised";
        error(AdNetwork::Nimbus, placement + ": " + e);
        for (auto* l : copy()) l->onNimbusError(e);
      }
    });
  }
  bool isReady() override { return isReady("video"); }
  bool isReady(const std::string& placement) override {
    sim().maybeThrow(AdNetwork::Nimbus, formatOf(placement), "ready test");
    auto it = ready_.find(placement);
    // A placement that was never loaded is simply not ready; using find() avoids adding an entry
    // for it.
    return it != ready_.end() && it->second;
  }
  void show() override { show("video"); }
  void show(const std::string& placement) override { show(placement, nullptr); }
  void show(const std::string& placement, std::function<void(NimbusResult)> result) override {
    const AdFormat f = formatOf(placement);
    sim().maybeThrow(AdNetwork::Nimbus, f, "show");
    if (!isReady(placement)) {
      post([this] { for (auto* l : copy()) l->onNimbusError("placement not ready"); });
      return;
    }
    // Shared by the failed and the completed show. It captures copies because it runs from the
    // queue after show() has returned, and it calls the show's own callback before the listeners.
    auto finish = [this, placement, result](NimbusResult r) {
      event(AdNetwork::Nimbus, placement + " finished: " +
                                   (r == NimbusResult::Finished ? "finished" : r == NimbusResult::Skipped ? "skipped" : "failed"));
      if (result) result(r);
      for (auto* l : copy()) l->onNimbusFinish(placement, r);
    };
    if (sim().behaviour(AdNetwork::Nimbus, f).showFails) {
      error(AdNetwork::Nimbus, placement + ": show failed");
      post([finish] { finish(NimbusResult::Failed); });
      return;
    }
    const AdFormat shown = f;
    // The "video" placement is a skippable video: it plays with a countdown too.
    auto closed = [this, f, finish](bool watched) {
      const RewardOutcome o = sim().behaviour(AdNetwork::Nimbus, f).reward;
      // An early close is Skipped whatever the outcome setting. After a full watch the setting
      // decides: Watched gives Finished, Skipped gives Skipped, and anything else gives Failed.
      NimbusResult r = !watched ? NimbusResult::Skipped
                       : o == RewardOutcome::Watched ? NimbusResult::Finished
                       : o == RewardOutcome::Skipped ? NimbusResult::Skipped
                                                     : NimbusResult::Failed;
      finish(r);
    };
    if (showFull(AdNetwork::Nimbus, shown, closed))
      post([this, placement] { for (auto* l : copy()) l->onNimbusStart(placement); });
  }

 private:
  // Picks whose behaviour settings apply. Every name other than "rewardedVideo", "video" and
  // unknown ones included, counts as an interstitial.
  static AdFormat formatOf(const std::string& placement) {
    return placement == "rewardedVideo" ? AdFormat::Rewarded : AdFormat::Interstitial;
  }
  // Callers loop over a copy, so a listener may add or remove listeners from its callback without
  // invalidating the loop; the change counts from the next event.
  std::vector<NimbusListener*> copy() const { return listeners_; }
  std::vector<NimbusListener*> listeners_;
  std::map<std::string, bool> ready_;
  bool initialised_ = false;
};

}  // namespace

std::unique_ptr<NimbusSdk> makeNimbus(World& w) { return std::make_unique<SimNimbus>(w); }

}  // namespace rt::simulated
