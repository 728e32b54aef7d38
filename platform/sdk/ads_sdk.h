// The ad-network SDK layer: one interface of our own per network, holding
// exactly the operations and events the game's adapters use, and a
// simulated implementation of all four that runs inside the game's process.
//
// The simulation answers loads after a configured latency with fill, no
// fill or an error text, shows what it has through the ad display (drawn
// by the ad overlay over everything), and sends the events an SDK would.
// Every answer goes through the main-thread event queue. Its behaviour per
// network and format comes from AdSimulation (config/ads_simulation.json,
// the data folder's ads_simulation.json, scenario commands) and draws its
// chances from the world's seeded random source, so runs replay exactly.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/world.h"

namespace rt {

enum class AdNetwork { AdMob = 0, Facebook = 1, AppLovin = 2, Nimbus = 3 };
enum class AdFormat { Init = 0, Banner = 1, Interstitial = 2, Rewarded = 3 };
enum class RewardOutcome { Watched = 0, Skipped = 1, Failed = 2 };
inline constexpr AdNetwork kAllNetworks[] = {AdNetwork::AdMob, AdNetwork::Facebook, AdNetwork::AppLovin,
                                             AdNetwork::Nimbus};
inline constexpr AdFormat kAllFormats[] = {AdFormat::Init, AdFormat::Banner, AdFormat::Interstitial,
                                           AdFormat::Rewarded};

const char* toString(AdNetwork n);
const char* toString(AdFormat f);
const char* toString(RewardOutcome o);
std::optional<AdNetwork> parseAdNetwork(const std::string& s);
std::optional<AdFormat> parseAdFormat(const std::string& s);

// ------------------------------------------------------------ simulation

// How one network answers for one format.
struct AdBehaviour {
  double fill = 1;                 // chance that a load fills, 0..1
  double latency = 0.5;            // seconds (real time) before a load (or init) answers
  std::string error = "No fill";   // text of a load that did not fill
  bool hang = false;               // loads and init never answer
  bool throws = false;             // every operation of this format throws
  bool showFails = false;          // a show answers with a failure instead
  RewardOutcome reward = RewardOutcome::Watched;  // how a finished video ends
  double duration = 5;             // seconds a video plays before it can be closed as watched
  double refresh = 30;             // banners: seconds before a failed banner tries again by itself
};

class AdSimulation : public WorldSystem {
 public:
  explicit AdSimulation(World& world);
  AdBehaviour& behaviour(AdNetwork n, AdFormat f) { return b_[static_cast<int>(n)][static_cast<int>(f)]; }
  const AdBehaviour& behaviour(AdNetwork n, AdFormat f) const { return b_[static_cast<int>(n)][static_cast<int>(f)]; }
  // Reads a settings file ({"all": {...}, "admob": {"all": {...}, "banner": {...}}, ...}, and an
  // optional "scenario" section of the same shape, applied by applyProfile("scenario")).
  // A missing file changes nothing. A broken one changes nothing either
  // and gives one line naming the file (and the line and field of a bad
  // value), for the caller to stop the start on; empty when it was read.
  std::string loadFile(const std::string& path);
  void applyProfile(const std::string& name);
  // Applies one JSON object of behaviour fields to the given targets.
  bool apply(const std::string& jsonText, std::string* error);

  // Schedules `fn` on the main-thread queue after `seconds` of real time, so
  // that the networks go on answering while the game stands still under an ad.
  void after(double seconds, std::function<void()> fn);
  // Throws the simulated fault when the behaviour asks for it.
  void maybeThrow(AdNetwork n, AdFormat f, const char* operation) const;
  // True with probability `fill` (from the seeded source).
  bool draw(AdNetwork n, AdFormat f);

  void step(World& world, FramePhase phase) override;

 private:
  World& world_;
  AdBehaviour b_[4][4];
  std::map<std::string, std::string> profiles_;  // name -> JSON text
  struct Timed {
    double due;
    std::uint64_t seq;
    std::function<void()> fn;
  };
  std::vector<Timed> timed_;
  std::uint64_t seq_ = 0;
};

// What the simulated networks have on the screen; the ad overlay draws it
// and closes it.
struct FullScreenAd {
  std::uint64_t id = 0;
  AdNetwork network = AdNetwork::AdMob;
  AdFormat format = AdFormat::Interstitial;
  std::string creative;   // picture name
  std::string product;    // the made-up product's name
  double started = 0;     // real time (the game may stand still under the ad)
  double duration = 0;    // rewarded: countdown seconds; 0 for interstitials
  // Called once when it closes: true when watched to the end (or an
  // interstitial closed), false when skipped.
  std::function<void(bool watched)> onClose;
  // Called when the ad is clicked (the network's click events).
  std::function<void()> onClick;
};

struct BannerAd {
  std::uint64_t id = 0;
  AdNetwork network = AdNetwork::AdMob;
  std::string creative;
  std::string product;
  Vec2 size{468, 60};
  // AdMob positions: Top 0, Bottom 1, TopLeft 2, TopRight 3, BottomLeft 4,
  // BottomRight 5, Center 6.
  int position = 0;
  bool visible = false;
  std::function<void()> onClick;
};

class AdDisplay : public WorldSystem {
 public:
  explicit AdDisplay(World& world) : world_(world) {}
  // Puts a full-screen ad up; false when one is already showing.
  bool showFullScreen(FullScreenAd ad);
  const std::optional<FullScreenAd>& fullScreen() const { return full_; }
  // Closes the full-screen ad. `finished`: as after its countdown (a script's
  // `ad close`, or the close button once the countdown is over).
  void closeFullScreen(bool finished);
  // When the last full-screen ad closed (real time), or -1: none has yet.
  double lastClosedAt() const { return closedAt_; }

  std::uint64_t addBanner(BannerAd b);
  BannerAd* banner(std::uint64_t id);
  void removeBanner(std::uint64_t id);
  const std::vector<BannerAd>& banners() const { return banners_; }
  // The banner a player sees (the last made visible), or null.
  const BannerAd* visibleBanner() const;

  // A click on the full-screen ad, or else on the visible banner: the
  // network sends its click events (nothing is opened). False when there
  // is nothing to click.
  bool click();

  std::uint64_t nextId() { return ++ids_; }
  // Called when a full-screen ad goes up or down (the overlay follows at
  // once, so no press reaches the game under a new ad or hits an old one).
  std::function<void()> changed;

 private:
  World& world_;
  std::optional<FullScreenAd> full_;
  double closedAt_ = -1;
  std::vector<BannerAd> banners_;
  std::uint64_t ids_ = 0;
};

// Toast messages: recorded (journal channel "toast") and shown for their
// duration by the ad overlay.
class Toasts : public WorldSystem {
 public:
  explicit Toasts(World& world) : world_(world) {}
  void show(const std::string& text, double seconds = 3.5);
  struct Toast {
    std::string text;
    double until;
  };
  const std::optional<Toast>& current() const;
  void step(World& world, FramePhase phase) override;

 private:
  World& world_;
  mutable std::optional<Toast> current_;
};

// ------------------------------------------------------------ interfaces

// Whether a request carries the child-directed-treatment tag, and its value;
// and whether the ad is to be chosen without the player's data (the
// grown-up declined the privacy consent).
struct AdRequest {
  std::optional<bool> childDirected;
  bool nonPersonalised = false;
};

struct AdMobEvents {
  std::function<void()> loaded, opened, closed, leftApp;
  std::function<void(const std::string&)> failedToLoad;
};

class AdMobBanner {
 public:
  virtual ~AdMobBanner() = default;
  virtual void load(const AdRequest& r) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void destroy() = 0;
  virtual bool destroyed() const = 0;
  AdMobEvents events;
};

class AdMobInterstitial {
 public:
  virtual ~AdMobInterstitial() = default;
  virtual void load(const AdRequest& r) = 0;
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
  virtual void destroy() = 0;
  AdMobEvents events;
};

class AdMobRewarded {
 public:
  virtual ~AdMobRewarded() = default;
  virtual void load(const AdRequest& r, const std::string& unitId) = 0;
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
  AdMobEvents events;
  std::function<void()> started;
  std::function<void(double amount, const std::string& type)> rewarded;
};

class AdMobSdk {
 public:
  virtual ~AdMobSdk() = default;
  virtual void initialize(std::function<void()> done) = 0;
  virtual std::shared_ptr<AdMobBanner> createBanner(const std::string& unitId, Vec2 size, int position) = 0;
  virtual std::shared_ptr<AdMobInterstitial> createInterstitial(const std::string& unitId) = 0;
  // The SDK's single rewarded-video object.
  virtual std::shared_ptr<AdMobRewarded> rewardedVideo() = 0;
  // Requests seen, for checks: unit id and the request.
  std::vector<std::pair<std::string, AdRequest>> requests;
};

struct FacebookEvents {
  // `completed`: a rewarded video was watched to its end.
  std::function<void()> loaded, impression, click, completed;
  std::function<void(const std::string&)> failed;
  std::vector<std::function<void()>> closed;  // run in order
};

// Banners, interstitials and rewarded videos of the Facebook network share
// one shape; banners are shown at a position (CUSTOM 0, TOP 1, BOTTOM 2).
class FacebookAd {
 public:
  virtual ~FacebookAd() = default;
  // Events go to the ad only while the object it is registered with lives.
  virtual void registerWith(const Object& owner) = 0;
  virtual void load() = 0;
  virtual bool show(int position = 1) = 0;
  virtual void dispose() = 0;
  virtual bool isValid() const = 0;
  FacebookEvents events;
};

class FacebookSdk {
 public:
  virtual ~FacebookSdk() = default;
  virtual void initialize() = 0;
  virtual std::shared_ptr<FacebookAd> createBanner(const std::string& placementId, int height) = 0;
  virtual std::shared_ptr<FacebookAd> createInterstitial(const std::string& placementId) = 0;
  virtual std::shared_ptr<FacebookAd> createRewarded(const std::string& placementId) = 0;
};

class AppLovinSdk {
 public:
  virtual ~AppLovinSdk() = default;
  virtual void setSdkKey(const std::string& key) = 0;
  virtual void initialize() = 0;
  // Events go by message name ("onAppLovinEventReceived", one text) to the
  // object of this name.
  virtual void setEventReceiver(const std::string& objectName) = 0;
  virtual void preloadInterstitial() = 0;
  virtual bool hasPreloadedInterstitial() = 0;
  virtual void showInterstitial() = 0;
  virtual void loadRewardedInterstitial() = 0;
  virtual bool isRewardedInterstitialReady() = 0;
  virtual void showRewardedInterstitial() = 0;
  std::string sdkKey;
  // The object that receives the SDK's event texts (setEventReceiver).
  std::string eventReceiver;
};

enum class NimbusResult { Failed = 0, Skipped = 1, Finished = 2 };

class NimbusListener {
 public:
  virtual ~NimbusListener() = default;
  virtual void onNimbusReady(const std::string& placementId) = 0;
  virtual void onNimbusError(const std::string& message) = 0;
  virtual void onNimbusStart(const std::string& placementId) = 0;
  virtual void onNimbusFinish(const std::string& placementId, NimbusResult result) = 0;
};

class NimbusSdk {
 public:
  virtual ~NimbusSdk() = default;
  virtual void addListener(NimbusListener* l) = 0;
  virtual void removeListener(NimbusListener* l) = 0;
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  virtual void load(const std::string& placementId) = 0;
  virtual bool isReady() = 0;  // the default placement ("video")
  virtual bool isReady(const std::string& placementId) = 0;
  virtual void show() = 0;
  virtual void show(const std::string& placementId) = 0;
  virtual void show(const std::string& placementId, std::function<void(NimbusResult)> result) = 0;
  std::string gameId;
  bool testMode = false;
};

// The four SDKs of a world; simulated unless replaced. Replace one before
// anything has used it: answers it has pending refer to it.
class AdSdks : public WorldSystem {
 public:
  explicit AdSdks(World& world);
  ~AdSdks() override;
  AdMobSdk& admob() { return *admob_; }
  FacebookSdk& facebook() { return *facebook_; }
  AppLovinSdk& applovin() { return *applovin_; }
  NimbusSdk& nimbus() { return *nimbus_; }
  void replace(std::unique_ptr<AdMobSdk> a) { admob_ = std::move(a); }
  void replace(std::unique_ptr<FacebookSdk> f) { facebook_ = std::move(f); }
  void replace(std::unique_ptr<AppLovinSdk> a) { applovin_ = std::move(a); }
  void replace(std::unique_ptr<NimbusSdk> n) { nimbus_ = std::move(n); }

  // What the inspector shows per network: last event and last error.
  struct Status {
    bool initialised = false;
    std::string lastEvent;
    std::string lastError;
  };
  Status& status(AdNetwork n) { return status_[static_cast<int>(n)]; }
  void noteEvent(AdNetwork n, const std::string& e) { status(n).lastEvent = e; }
  void noteError(AdNetwork n, const std::string& e) { status(n).lastError = e; }

 private:
  std::unique_ptr<AdMobSdk> admob_;
  std::unique_ptr<FacebookSdk> facebook_;
  std::unique_ptr<AppLovinSdk> applovin_;
  std::unique_ptr<NimbusSdk> nimbus_;
  Status status_[4];
};

}  // namespace rt
