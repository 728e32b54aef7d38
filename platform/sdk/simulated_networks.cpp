// The simulated networks. Each answers through the main-thread queue after
// the configured latency; shows go through the ad display.
#include <memory>

#include "platform/scene/journal.h"
#include "platform/scene/ref.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/sdk/event_queue.h"
#include "platform/sdk/simulated_base.h"

namespace rt {

namespace {

using simulated::SimBase;
using simulated::Creative;
using simulated::pickCreative;


// ---------------------------------------------------------------- AdMob

class SimAdMob;

// The display holds the banner that is on screen; this object keeps only its slot number. Pending
// loads, retries and clicks hold weak pointers, so they don't keep a dropped banner alive, and
// each tests destroyed_ again because destroy() may have run since they were set up.
class SimAdMobBanner : public AdMobBanner, public std::enable_shared_from_this<SimAdMobBanner> {
 public:
  SimAdMobBanner(SimBase& base, Vec2 size, int position) : base_(base), size_(size), position_(position) {}
  void load(const AdRequest&) override {
    base_.sim().maybeThrow(AdNetwork::AdMob, AdFormat::Banner, "banner load");
    if (destroyed_) return;
    std::weak_ptr<SimAdMobBanner> self = weak_from_this();
    base_.answerLoad(AdNetwork::AdMob, AdFormat::Banner, [self](bool filled) {
      auto me = self.lock();
      if (!me || me->destroyed_) return;
      if (filled) {
        // Only the first fill adds a banner. A later load finds the slot taken and keeps the
        // creative already there.
        if (!me->slot_) {
          const Creative& c = pickCreative(me->base_.world);
          BannerAd b;
          b.network = AdNetwork::AdMob;
          b.creative = c.banner;
          b.product = c.product;
          b.size = me->size_;
          b.position = me->position_;
          // A click opens the ad's page (simulated: nothing opens) and the
          // player comes back: opened, left the application, closed.
          b.onClick = [self] {
            auto banner = self.lock();
            if (!banner || banner->destroyed_) return;
            banner->base_.event(AdNetwork::AdMob, "banner clicked");
            // The handlers wait for a drain instead of running inside the display's click
            // callback. The banner may be destroyed in between, hence the second lock and test.
            banner->base_.post([self] {
              auto again = self.lock();
              if (!again || again->destroyed_) return;
              if (again->events.opened) again->events.opened();
              if (again->events.leftApp) again->events.leftApp();
              if (again->events.closed) again->events.closed();
            });
          };
          me->slot_ = me->base_.display().addBanner(b);
        }
        me->base_.event(AdNetwork::AdMob, "banner loaded");
        // This comes before the loaded handler, so a handler that calls hide() has the last word.
        // It also means that a new fill brings back a banner hidden earlier.
        me->setVisible(true);  // a loaded banner shows itself
        if (me->events.loaded) me->events.loaded();
      } else {
        const std::string e = me->base_.errorText(AdNetwork::AdMob, AdFormat::Banner);
        me->base_.error(AdNetwork::AdMob, "banner: " + e);
        if (me->events.failedToLoad) me->events.failedToLoad(e);
        // Like a real banner view, a failed one tries again by itself.
        me->base_.sim().after(me->base_.sim().behaviour(AdNetwork::AdMob, AdFormat::Banner).refresh, [self] {
          auto again = self.lock();
          if (again && !again->destroyed_ && !again->slot_) {
            try {
              // This load has no caller waiting for it, so whatever it throws is dropped here
              // instead of escaping into the code that runs delayed work.
              again->load({});
            } catch (...) {
            }
          }
        });
      }
    });
  }
  void show() override {
    base_.sim().maybeThrow(AdNetwork::AdMob, AdFormat::Banner, "banner show");
    setVisible(true);
  }
  void hide() override { setVisible(false); }
  // Final: destroyed_ is never cleared, so later loads return early and answers still on their way
  // are dropped. Zeroing the slot keeps a second call from removing it twice.
  void destroy() override {
    if (slot_) base_.display().removeBanner(slot_);
    slot_ = 0;
    destroyed_ = true;
  }
  bool destroyed() const override { return destroyed_; }

 private:
  // Acts only on a change of state, so the journal gets one entry for each change from hidden to
  // visible; show() on a visible banner adds none. The banner is looked up by slot on each call,
  // and a null result is simply ignored.
  void setVisible(bool v) {
    if (destroyed_ || !slot_) return;
    BannerAd* b = base_.display().banner(slot_);
    if (!b || b->visible == v) return;
    b->visible = v;
    if (v) base_.world.system<Journal>().add("ad.shown", "admob banner");
  }
  SimBase& base_;
  Vec2 size_;
  int position_;
  // Slot number given by the display; 0 means that no banner has been added.
  std::uint64_t slot_ = 0;
  bool destroyed_ = false;
};

// One fill pays for one show: the load's answer sets loaded_, and a show that goes up or is made
// to fail clears it. Pending loads hold the object weakly, while an ad on screen holds it
// strongly, so the game may drop its pointer while the ad is up.
class SimAdMobInterstitial : public AdMobInterstitial, public std::enable_shared_from_this<SimAdMobInterstitial> {
 public:
  explicit SimAdMobInterstitial(SimBase& base) : base_(base) {}
  void load(const AdRequest&) override {
    base_.sim().maybeThrow(AdNetwork::AdMob, AdFormat::Interstitial, "interstitial load");
    std::weak_ptr<SimAdMobInterstitial> self = weak_from_this();
    base_.answerLoad(AdNetwork::AdMob, AdFormat::Interstitial, [self](bool filled) {
      auto me = self.lock();
      if (!me || me->destroyed_) return;
      if (filled) {
        me->loaded_ = true;
        me->base_.event(AdNetwork::AdMob, "interstitial loaded");
        if (me->events.loaded) me->events.loaded();
      } else {
        const std::string e = me->base_.errorText(AdNetwork::AdMob, AdFormat::Interstitial);
        me->base_.error(AdNetwork::AdMob, "interstitial: " + e);
        if (me->events.failedToLoad) me->events.failedToLoad(e);
      }
    });
  }
  bool isLoaded() const override {
    base_.sim().maybeThrow(AdNetwork::AdMob, AdFormat::Interstitial, "interstitial ready test");
    return loaded_ && !destroyed_;
  }
  void show() override {
    base_.sim().maybeThrow(AdNetwork::AdMob, AdFormat::Interstitial, "interstitial show");
    if (!loaded_ || destroyed_) return;
    // A show that is set to fail still uses up the load, so the game has to load again before the
    // next try.
    if (base_.sim().behaviour(AdNetwork::AdMob, AdFormat::Interstitial).showFails) {
      loaded_ = false;
      base_.error(AdNetwork::AdMob, "interstitial: show failed");
      return;
    }
    std::shared_ptr<SimAdMobInterstitial> me = shared_from_this();  // kept alive while on screen
    if (!base_.showFull(AdNetwork::AdMob, AdFormat::Interstitial, [me](bool) {
          me->base_.event(AdNetwork::AdMob, "interstitial closed");
          if (me->events.closed) me->events.closed();
        }, [me] {
          me->base_.event(AdNetwork::AdMob, "interstitial clicked");
          if (me->events.leftApp) me->events.leftApp();
        }))
      return;
    // Reached only when the display took the ad. If another ad is up, the return above leaves
    // loaded_ set, and the same load can be shown later.
    loaded_ = false;
    base_.event(AdNetwork::AdMob, "interstitial opened");
    // Posted so that the opened handler never runs inside show(). The queue keeps its order, so
    // opened arrives ahead of the closed event posted when the ad goes away.
    base_.post([me] {
      if (me->events.opened) me->events.opened();
    });
  }
  // Stops later answers and shows but doesn't take down an ad that is already up; its closing is
  // still reported, because those callbacks don't test destroyed_.
  void destroy() override { destroyed_ = true; }

 private:
  SimBase& base_;
  bool loaded_ = false;
  bool destroyed_ = false;
};

// Unlike the banner and interstitial, this is one object reused for every rewarded ad, so it has
// no destroy() and must guard against overlapping loads itself. Its life runs in a circle:
// loading_, then loaded_, then a show that clears it for the next load.
class SimAdMobRewarded : public AdMobRewarded, public std::enable_shared_from_this<SimAdMobRewarded> {
 public:
  explicit SimAdMobRewarded(SimBase& base) : base_(base) {}
  void load(const AdRequest&, const std::string&) override {
    base_.sim().maybeThrow(AdNetwork::AdMob, AdFormat::Rewarded, "rewarded load");
    // A load asked for while another is pending or unused is ignored without any event. For a
    // format set to hang no answer comes, so loading_ stays set and later loads return here.
    if (loading_ || loaded_) return;
    loading_ = true;
    std::weak_ptr<SimAdMobRewarded> self = weak_from_this();
    base_.answerLoad(AdNetwork::AdMob, AdFormat::Rewarded, [self](bool filled) {
      auto me = self.lock();
      if (!me) return;
      me->loading_ = false;
      if (filled) {
        me->loaded_ = true;
        me->base_.event(AdNetwork::AdMob, "rewarded loaded");
        if (me->events.loaded) me->events.loaded();
      } else {
        const std::string e = me->base_.errorText(AdNetwork::AdMob, AdFormat::Rewarded);
        me->base_.error(AdNetwork::AdMob, "rewarded: " + e);
        if (me->events.failedToLoad) me->events.failedToLoad(e);
      }
    });
  }
  bool isLoaded() const override {
    base_.sim().maybeThrow(AdNetwork::AdMob, AdFormat::Rewarded, "rewarded ready test");
    return loaded_;
  }
  void show() override {
    base_.sim().maybeThrow(AdNetwork::AdMob, AdFormat::Rewarded, "rewarded show");
    if (!loaded_) return;
    const AdBehaviour b = base_.sim().behaviour(AdNetwork::AdMob, AdFormat::Rewarded);
    if (b.showFails) {
      loaded_ = false;
      base_.error(AdNetwork::AdMob, "rewarded: show failed");
      return;
    }
    std::shared_ptr<SimAdMobRewarded> me = shared_from_this();
    if (!base_.showFull(AdNetwork::AdMob, AdFormat::Rewarded, [me](bool watched) {
          // The outcome is read when the ad closes, not when it opens. Coins need both a full
          // watch and the Watched outcome: watched = true with the outcome Skipped gives closed
          // but no reward. The reward goes out before closed, so a closed handler can already tell
          // whether it was earned.
          const RewardOutcome o = me->base_.sim().behaviour(AdNetwork::AdMob, AdFormat::Rewarded).reward;
          if (watched && o == RewardOutcome::Watched && me->rewarded) me->rewarded(10, "coins");
          me->base_.event(AdNetwork::AdMob, "rewarded closed");
          if (me->events.closed) me->events.closed();
        }, [me] {
          me->base_.event(AdNetwork::AdMob, "rewarded clicked");
          if (me->events.leftApp) me->events.leftApp();
        }))
      return;
    // As with the interstitial, a refused show returns above and keeps the load.
    loaded_ = false;
    base_.event(AdNetwork::AdMob, "rewarded opened");
    base_.post([me] {
      if (me->events.opened) me->events.opened();
      if (me->started) me->started();
    });
  }

 private:
  SimBase& base_;
  bool loaded_ = false;
  bool loading_ = false;
};

// Serves both as the SDK and as the plumbing its ads use: each ad keeps a reference to this object
// as its SimBase, and pending answers capture `this`, so it must outlive both.
class SimAdMob : public AdMobSdk, public SimBase {
 public:
  explicit SimAdMob(World& w) : SimBase(w) {}
  void initialize(std::function<void()> done) override {
    sim().maybeThrow(AdNetwork::AdMob, AdFormat::Init, "initialize");
    // The result comes only after the latency, and `done` is called only on success; a failure is
    // just noted. AdMob loads don't look at the initialised state, unlike those of Facebook and
    // AppLovin.
    answerLoad(AdNetwork::AdMob, AdFormat::Init, [this, done = std::move(done)](bool ok) {
      if (!ok) {
        error(AdNetwork::AdMob, "init: " + errorText(AdNetwork::AdMob, AdFormat::Init));
        return;
      }
      sdks().status(AdNetwork::AdMob).initialised = true;
      event(AdNetwork::AdMob, "initialised");
      if (done) done();
    });
  }
  std::shared_ptr<AdMobBanner> createBanner(const std::string& unitId, Vec2 size, int position) override {
    sim().maybeThrow(AdNetwork::AdMob, AdFormat::Banner, "banner create");
    // The ads must be owned by a shared_ptr, because their load() takes weak_from_this(), which
    // would be empty otherwise and every answer would be dropped.
    return std::make_shared<SimAdMobBanner>(*this, size, position);
  }
  std::shared_ptr<AdMobInterstitial> createInterstitial(const std::string&) override {
    sim().maybeThrow(AdNetwork::AdMob, AdFormat::Interstitial, "interstitial create");
    return std::make_shared<SimAdMobInterstitial>(*this);
  }
  // Made on the first call and returned from then on, so handlers set by one caller are seen by
  // all the others.
  std::shared_ptr<AdMobRewarded> rewardedVideo() override {
    if (!rewarded_) rewarded_ = std::make_shared<SimAdMobRewarded>(*this);
    return rewarded_;
  }

 private:
  std::shared_ptr<SimAdMobRewarded> rewarded_;
};

// ---------------------------------------------------------------- Facebook

class SimFacebook;

// One class for three formats. A banner takes a slot in the display and stays loaded, while
// interstitial and rewarded ads go full screen and use up their load. The height matters only for
// banners; the other factories pass 0.
class SimFacebookAd : public FacebookAd, public std::enable_shared_from_this<SimFacebookAd> {
 public:
  SimFacebookAd(SimBase& base, AdFormat format, int height, const bool& initialised)
      : base_(base), format_(format), height_(height), initialised_(initialised) {}
  void registerWith(const Object& owner) override { owner_ = const_cast<Object*>(&owner); }
  void load() override {
    base_.sim().maybeThrow(AdNetwork::Facebook, format_, "load");
    if (!valid_) return;
    std::weak_ptr<SimFacebookAd> self = weak_from_this();
    // Taken when the load is asked for, not when it is answered. A load made before initialize()
    // therefore fails with "SDK not initialised" even if initialisation succeeds during the
    // latency.
    const bool ready = initialised_;
    base_.answerLoad(AdNetwork::Facebook, format_, [self, ready](bool filled) {
      auto me = self.lock();
      if (!me || !me->valid_ || !me->ownerAlive()) return;
      if (filled && ready) {
        me->loaded_ = true;
        me->base_.event(AdNetwork::Facebook, std::string(toString(me->format_)) + " loaded");
        if (me->events.loaded) me->events.loaded();
      } else {
        const std::string e = ready ? me->base_.errorText(AdNetwork::Facebook, me->format_) : "SDK not initialised";
        me->base_.error(AdNetwork::Facebook, std::string(toString(me->format_)) + ": " + e);
        if (me->events.failed) me->events.failed(e);
      }
    });
  }
  // True means the ad is up or, for a banner, was up already. A second show of a banner finds its
  // slot taken, so it adds nothing to the display and ignores the new position.
  bool show(int position) override {
    base_.sim().maybeThrow(AdNetwork::Facebook, format_, "show");
    if (!valid_ || !loaded_) return false;
    if (base_.sim().behaviour(AdNetwork::Facebook, format_).showFails) {
      loaded_ = false;
      base_.error(AdNetwork::Facebook, std::string(toString(format_)) + ": show failed");
      return false;
    }
    std::shared_ptr<SimFacebookAd> me = shared_from_this();
    if (format_ == AdFormat::Banner) {
      if (!slot_) {
        const Creative& c = pickCreative(base_.world);
        BannerAd b;
        b.network = AdNetwork::Facebook;
        b.creative = c.banner;
        b.product = c.product;
        b.size = {468, static_cast<float>(height_)};
        b.position = position == 2 ? 1 : 0;  // BOTTOM, else TOP
        b.visible = true;
        // The display keeps this callback with the banner, so a strong pointer here would keep the
        // ad alive until dispose(). The full-screen branch below holds a strong one on purpose, to
        // last until the ad closes.
        std::weak_ptr<SimFacebookAd> weak = me;
        b.onClick = [weak] {
          if (auto ad = weak.lock()) ad->clicked();
        };
        slot_ = base_.display().addBanner(b);
        base_.world.system<Journal>().add("ad.shown", "facebook banner");
      }
    } else {
      if (!base_.showFull(AdNetwork::Facebook, format_, [me](bool watched) {
            me->base_.event(AdNetwork::Facebook, std::string(toString(me->format_)) + " closed");
            if (!me->ownerAlive()) return;
            // Completion needs the rewarded format, a full watch and the Watched outcome together,
            // and it is reported before the closed subscribers are called.
            const bool completed = me->format_ == AdFormat::Rewarded && watched &&
                                   me->base_.sim().behaviour(AdNetwork::Facebook, AdFormat::Rewarded).reward ==
                                       RewardOutcome::Watched;
            if (completed && me->events.completed) me->events.completed();
            // The loop runs over a copy, so a handler may add or remove subscribers without
            // disturbing it; such changes count from the next closing.
            const auto subscribers = me->events.closed;
            for (auto& fn : subscribers)
              if (fn) fn();
          }, [me] { me->clickedLater(); }))
        return false;
      loaded_ = false;
    }
    // The ad may be disposed of before the drain, so validity and owner are tested again when the
    // event runs.
    base_.post([me] {
      if (me->valid_ && me->ownerAlive() && me->events.impression) me->events.impression();
    });
    return true;
  }
  // Takes down a banner but leaves a full-screen ad up. valid_ is never set again, so later loads,
  // shows, clicks and pending answers have no effect.
  void dispose() override {
    valid_ = false;
    loaded_ = false;
    if (slot_) base_.display().removeBanner(slot_);
    slot_ = 0;
  }
  bool isValid() const override { return valid_; }
  // Banner clicks come here straight from the display's callback, so the click handler runs inside
  // it; full-screen clicks come through the queue.
  void clicked() {
    if (!valid_ || !ownerAlive()) return;
    base_.event(AdNetwork::Facebook, std::string(toString(format_)) + " clicked");
    if (events.click) events.click();
  }
  // Already runs from a queued event, as showFull posts its click callback. Posting once more
  // means that the game hears of the click one drain later.
  void clickedLater() {
    std::shared_ptr<SimFacebookAd> me = shared_from_this();
    base_.post([me] { me->clicked(); });
  }

 private:
  // An ad that was never registered with an owner counts as having a live one, so registerWith()
  // is optional.
  bool ownerAlive() const { return !owner_ || !owner_.gone(); }
  SimBase& base_;
  AdFormat format_;
  int height_;
  // A reference to the SDK's own flag, not a copy: an ad created before initialize() sees the
  // change, and the SDK object must outlive the ad.
  const bool& initialised_;
  Ref<Object> owner_;
  std::uint64_t slot_ = 0;
  bool valid_ = true;
  bool loaded_ = false;
};

class SimFacebook : public FacebookSdk, public SimBase {
 public:
  explicit SimFacebook(World& w) : SimBase(w) {}
  void initialize() override {
    sim().maybeThrow(AdNetwork::Facebook, AdFormat::Init, "initialize");
    // Settled at once, without latency or a draw: a fill above 0 succeeds every time, and 0 fails.
    // A failed call returns before touching initialised_, so an earlier success stands.
    if (sim().behaviour(AdNetwork::Facebook, AdFormat::Init).fill <= 0) {
      error(AdNetwork::Facebook, "init: " + errorText(AdNetwork::Facebook, AdFormat::Init));
      return;
    }
    initialised_ = true;
    sdks().status(AdNetwork::Facebook).initialised = true;
    event(AdNetwork::Facebook, "initialised");
  }
  std::shared_ptr<FacebookAd> createBanner(const std::string&, int height) override {
    sim().maybeThrow(AdNetwork::Facebook, AdFormat::Banner, "banner create");
    return std::make_shared<SimFacebookAd>(*this, AdFormat::Banner, height, initialised_);
  }
  std::shared_ptr<FacebookAd> createInterstitial(const std::string&) override {
    sim().maybeThrow(AdNetwork::Facebook, AdFormat::Interstitial, "interstitial create");
    return std::make_shared<SimFacebookAd>(*this, AdFormat::Interstitial, 0, initialised_);
  }
  std::shared_ptr<FacebookAd> createRewarded(const std::string&) override {
    sim().maybeThrow(AdNetwork::Facebook, AdFormat::Rewarded, "rewarded create");
    return std::make_shared<SimFacebookAd>(*this, AdFormat::Rewarded, 0, initialised_);
  }

 private:
  bool initialised_ = false;
};

// ---------------------------------------------------------------- AppLovin

class SimAppLovin : public AppLovinSdk, public SimBase {
 public:
  explicit SimAppLovin(World& w) : SimBase(w) {}
  void setSdkKey(const std::string& key) override { sdkKey = key; }
  void initialize() override {
    sim().maybeThrow(AdNetwork::AppLovin, AdFormat::Init, "initialize");
    // Decided on the spot like Facebook's, but the result overwrites the flag, so a failing repeat
    // call withdraws an earlier success.
    initialised_ = sim().behaviour(AdNetwork::AppLovin, AdFormat::Init).fill > 0;
    sdks().status(AdNetwork::AppLovin).initialised = initialised_;
    if (initialised_) event(AdNetwork::AppLovin, "initialised");
    else error(AdNetwork::AppLovin, "init: " + errorText(AdNetwork::AppLovin, AdFormat::Init));
  }
  void setEventReceiver(const std::string& objectName) override { eventReceiver = objectName; }
  void preloadInterstitial() override {
    sim().maybeThrow(AdNetwork::AppLovin, AdFormat::Interstitial, "preload");
    // A repeated call while an ad is loading or waiting sends no event of its own; a caller should
    // test hasPreloadedInterstitial() before waiting for LOADEDINTER.
    if (interLoading_ || interLoaded_) return;
    interLoading_ = true;
    // Fixed at the time of the request, so a preload made before initialize() ends in
    // LOADINTERFAILED even when the draw fills it.
    const bool ready = initialised_;
    answerLoad(AdNetwork::AppLovin, AdFormat::Interstitial, [this, ready](bool filled) {
      interLoading_ = false;
      interLoaded_ = filled && ready;
      if (!interLoaded_) error(AdNetwork::AppLovin, "interstitial: " + errorText(AdNetwork::AppLovin, AdFormat::Interstitial));
      send(interLoaded_ ? "LOADEDINTER" : "LOADINTERFAILED");
    });
  }
  bool hasPreloadedInterstitial() override {
    sim().maybeThrow(AdNetwork::AppLovin, AdFormat::Interstitial, "ready test");
    return interLoaded_;
  }
  void showInterstitial() override {
    sim().maybeThrow(AdNetwork::AppLovin, AdFormat::Interstitial, "show");
    if (!interLoaded_) return;
    // Cleared before the outcome is known, so each attempt that gets this far needs a new preload,
    // whether or not the ad goes up.
    interLoaded_ = false;
    if (sim().behaviour(AdNetwork::AppLovin, AdFormat::Interstitial).showFails) {
      error(AdNetwork::AppLovin, "interstitial: show failed");
      // A failed show sends the same event that ends a successful one, so a game waiting for the
      // ad to go away can carry on.
      post([this] { send("HIDDENINTER"); });
      return;
    }
    if (showFull(AdNetwork::AppLovin, AdFormat::Interstitial, [this](bool) { send("HIDDENINTER"); },
                 [this] { send("CLICKED"); }))
      post([this] { send("DISPLAYEDINTER"); });
  }
  void loadRewardedInterstitial() override {
    sim().maybeThrow(AdNetwork::AppLovin, AdFormat::Rewarded, "rewarded load");
    if (rewardLoading_ || rewardLoaded_) return;
    rewardLoading_ = true;
    const bool ready = initialised_;
    answerLoad(AdNetwork::AppLovin, AdFormat::Rewarded, [this, ready](bool filled) {
      rewardLoading_ = false;
      rewardLoaded_ = filled && ready;
      if (!rewardLoaded_) error(AdNetwork::AppLovin, "rewarded: " + errorText(AdNetwork::AppLovin, AdFormat::Rewarded));
      send(rewardLoaded_ ? "LOADEDREWARDED" : "LOADFAILED");
    });
  }
  bool isRewardedInterstitialReady() override {
    sim().maybeThrow(AdNetwork::AppLovin, AdFormat::Rewarded, "rewarded ready test");
    return rewardLoaded_;
  }
  void showRewardedInterstitial() override {
    sim().maybeThrow(AdNetwork::AppLovin, AdFormat::Rewarded, "rewarded show");
    if (!rewardLoaded_) return;
    rewardLoaded_ = false;
    if (sim().behaviour(AdNetwork::AppLovin, AdFormat::Rewarded).showFails) {
      error(AdNetwork::AppLovin, "rewarded: show failed");
      post([this] { send("VIDEOSTOPPED"); });
      return;
    }
    showFull(AdNetwork::AppLovin, AdFormat::Rewarded, [this](bool watched) {
      const RewardOutcome o = sim().behaviour(AdNetwork::AppLovin, AdFormat::Rewarded).reward;
      // Two events end each rewarded ad. A full watch with the Watched outcome sends
      // REWARDAPPROVEDINFO|10|coins, then HIDDENREWARDED; closing early, or another outcome, sends
      // VIDEOSTOPPED, then HIDDENREWARDED. The verdict on the reward thus comes before the ad is
      // reported hidden.
      if (watched && o == RewardOutcome::Watched) send("REWARDAPPROVEDINFO|10|coins");
      else send("VIDEOSTOPPED");
      send("HIDDENREWARDED");
    }, [this] { send("CLICKED"); });
  }

 private:
  // Notes the event first, then calls the receiver by name. The object is looked up for each
  // event, so it may be created or replaced between two of them; with no name set, or no object
  // found, the event is only noted.
  void send(const std::string& ev) {
    event(AdNetwork::AppLovin, ev);
    if (eventReceiver.empty()) return;
    if (Object* o = world.findObject(eventReceiver)) o->callByName("onAppLovinEventReceived", ev);
  }
  bool initialised_ = false;
  // There are no ad objects here, so these flags are the whole state: one interstitial and one
  // rewarded ad at a time, each either idle, loading or loaded.
  bool interLoaded_ = false, interLoading_ = false;
  bool rewardLoaded_ = false, rewardLoading_ = false;
};

}  // namespace

// The constructors only store the world. Its systems, AdSdks among them, are fetched when an SDK
// is used, so none is asked for while this object is still being built. Nimbus comes from a
// factory because its class is local to its own source file.
AdSdks::AdSdks(World& world)
    : admob_(std::make_unique<SimAdMob>(world)),
      facebook_(std::make_unique<SimFacebook>(world)),
      applovin_(std::make_unique<SimAppLovin>(world)),
      nimbus_(simulated::makeNimbus(world)) {}

AdSdks::~AdSdks() = default;

}  // namespace rt
