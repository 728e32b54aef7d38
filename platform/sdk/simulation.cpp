// The simulation settings, the ad display and toasts.
#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/net/net.h"
#include "platform/scene/journal.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/sdk/event_queue.h"
#include "platform/store/store.h"

namespace rt {

const char* toString(AdNetwork n) {
  switch (n) {
    case AdNetwork::AdMob: return "admob";
    case AdNetwork::Facebook: return "facebook";
    case AdNetwork::AppLovin: return "applovin";
    case AdNetwork::Nimbus: return "nimbus";
  }
  return "?";
}
const char* toString(AdFormat f) {
  switch (f) {
    case AdFormat::Init: return "init";
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
  }
  return "?";
}
const char* toString(RewardOutcome o) {
  switch (o) {
    case RewardOutcome::Watched: return "watched";
    case RewardOutcome::Skipped: return "skipped";
    case RewardOutcome::Failed: return "failed";
  }
  return "?";
}
std::optional<AdNetwork> parseAdNetwork(const std::string& s) {
  for (AdNetwork n : kAllNetworks)
    if (s == toString(n)) return n;
  return std::nullopt;
}
std::optional<AdFormat> parseAdFormat(const std::string& s) {
  for (AdFormat f : kAllFormats)
    if (s == toString(f)) return f;
  return std::nullopt;
}

// ------------------------------------------------------------ AdSimulation

AdSimulation::AdSimulation(World& world) : world_(world) {}

namespace {

void applyFields(AdBehaviour& b, const nlohmann::json& j) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const nlohmann::json& v = it.value();
    if (v.is_object() && parseAdFormat(k)) continue;  // {"all": {"banner": {...}}}: applied per format
    if (k == "fill") b.fill = std::clamp(v.get<double>(), 0.0, 1.0);
    else if (k == "latency") b.latency = std::max(0.0, v.get<double>());
    else if (k == "error") b.error = v.get<std::string>();
    else if (k == "hang") b.hang = v.get<bool>();
    else if (k == "throws") b.throws = v.get<bool>();
    else if (k == "showFails") b.showFails = v.get<bool>();
    else if (k == "duration") b.duration = std::max(0.0, v.get<double>());
    else if (k == "refresh") b.refresh = std::max(1.0, v.get<double>());
    else if (k == "reward") {
      const std::string r = v.get<std::string>();
      if (r == "watched") b.reward = RewardOutcome::Watched;
      else if (r == "skipped") b.reward = RewardOutcome::Skipped;
      else if (r == "failed") b.reward = RewardOutcome::Failed;
      else throw std::invalid_argument("reward must be watched, skipped or failed, not '" + r + "'");
    } else {
      throw std::invalid_argument("unknown behaviour field '" + k + "'");
    }
  }
}

// {"all": {...}, "admob": {"all": {...}, "banner": {...}}}: "all" first, then
// networks, each with its own "all" before its formats.
void applyTree(AdSimulation& sim, const nlohmann::json& j) {
  if (!j.is_object()) throw std::invalid_argument("expected a JSON object");
  if (j.contains("all") && j["all"].is_object())
    for (auto ft = j["all"].begin(); ft != j["all"].end(); ++ft)
      if (auto fmt = parseAdFormat(ft.key())) {
        for (AdNetwork n : kAllNetworks) applyFields(sim.behaviour(n, *fmt), ft.value());
      }
  auto applyTo = [&](std::optional<AdNetwork> net, std::optional<AdFormat> fmt, const nlohmann::json& v) {
    if (!v.is_object()) throw std::invalid_argument("expected an object of behaviour fields");
    for (AdNetwork n : kAllNetworks)
      for (AdFormat f : kAllFormats)
        if ((!net || *net == n) && (!fmt || *fmt == f)) applyFields(sim.behaviour(n, f), v);
  };
  if (j.contains("all")) applyTo(std::nullopt, std::nullopt, j["all"]);
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "all" || it.key() == "scenario" || it.key() == "comment" || it.key() == "network") continue;
    auto net = parseAdNetwork(it.key());
    if (!net) throw std::invalid_argument("unknown network '" + it.key() + "'");
    const nlohmann::json& nv = it.value();
    if (!nv.is_object()) throw std::invalid_argument(it.key() + ": expected an object");
    if (nv.contains("all")) applyTo(net, std::nullopt, nv["all"]);
    for (auto ft = nv.begin(); ft != nv.end(); ++ft) {
      if (ft.key() == "all") continue;
      auto fmt = parseAdFormat(ft.key());
      if (!fmt) throw std::invalid_argument(it.key() + ": unknown format '" + ft.key() + "'");
      applyTo(net, fmt, ft.value());
    }
  }
}

}  // namespace

bool AdSimulation::apply(const std::string& jsonText, std::string* error) {
  try {
    applyTree(*this, nlohmann::json::parse(jsonText));
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

void AdSimulation::loadFile(const std::string& path) {
  std::string text, why;
  const ReadResult r = readFile(path, text, &why);
  if (r == ReadResult::Missing) return;
  if (r == ReadResult::Failed) {
    world_.log().warning(path + ": cannot read the ad simulation settings: " + why);
    return;
  }
  try {
    const nlohmann::json j = nlohmann::json::parse(text);
    applyTree(*this, j);
    if (j.contains("scenario")) profiles_["scenario"] = j["scenario"].dump();
    if (j.contains("network")) {
      const nlohmann::json& n = j["network"];
      auto& net = world_.system<Network>();
      if (n.contains("reachable")) net.setReachable(n["reachable"].get<bool>());
      if (n.contains("replyMs")) net.setSimulatedReplyMs(n["replyMs"].get<int>());
      if (n.contains("realPing")) net.useRealPing(n["realPing"].get<bool>());
    }
  } catch (const std::exception& e) {
    world_.log().warning(path + ": ad simulation settings ignored: " + e.what());
  }
}

void AdSimulation::applyProfile(const std::string& name) {
  auto it = profiles_.find(name);
  if (it == profiles_.end()) return;
  std::string error;
  if (!apply(it->second, &error)) world_.log().warning("ad simulation profile '" + name + "': " + error);
}

void AdSimulation::after(double seconds, std::function<void()> fn) {
  timed_.push_back({world_.clock().realtime() + seconds, ++seq_, std::move(fn)});
}

void AdSimulation::maybeThrow(AdNetwork n, AdFormat f, const char* operation) const {
  if (behaviour(n, f).throws)
    throw std::runtime_error(std::string(toString(n)) + " " + operation + ": simulated SDK fault");
}

bool AdSimulation::draw(AdNetwork n, AdFormat f) {
  const double fill = behaviour(n, f).fill;
  if (fill >= 1) return true;
  if (fill <= 0) return false;
  return world_.random().rangef(0, 1) < static_cast<float>(fill);
}

void AdSimulation::step(World& world, FramePhase phase) {
  if (phase != FramePhase::Input || timed_.empty()) return;
  // Due answers go to the queue, oldest first; the queue runs them at this
  // frame's EveryFrame phase.
  const double now = world.clock().realtime();
  std::vector<Timed> due;
  for (auto it = timed_.begin(); it != timed_.end();) {
    if (now + Clock::kEpsilon >= it->due) {
      due.push_back(std::move(*it));
      it = timed_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(due.begin(), due.end(), [](const Timed& a, const Timed& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  auto& q = world.system<MainThreadQueue>();
  for (auto& t : due) q.post(std::move(t.fn));
}

// ------------------------------------------------------------ AdDisplay

bool AdDisplay::showFullScreen(FullScreenAd ad) {
  if (full_) return false;
  ad.started = world_.clock().realtime();
  if (!ad.id) ad.id = nextId();
  world_.system<Journal>().add("ad.shown", std::string(toString(ad.network)) + " " + toString(ad.format));
  full_ = std::move(ad);
  if (changed) changed();
  return true;
}

void AdDisplay::closeFullScreen(bool finished) {
  if (!full_) return;
  FullScreenAd ad = std::move(*full_);
  full_.reset();
  closedAt_ = world_.clock().realtime();
  if (changed) changed();
  world_.system<Journal>().add("ad.closed", std::string(toString(ad.network)) + " " + toString(ad.format));
  const bool watched = finished || world_.clock().realtime() + Clock::kEpsilon >= ad.started + ad.duration;
  if (ad.onClose) ad.onClose(watched);
}

bool AdDisplay::click() {
  std::function<void()> fn;
  std::string what;
  if (full_) {
    fn = full_->onClick;
    what = std::string(toString(full_->network)) + " " + toString(full_->format);
  } else if (const BannerAd* b = visibleBanner()) {
    fn = b->onClick;
    what = std::string(toString(b->network)) + " banner";
  } else {
    return false;
  }
  world_.system<Journal>().add("ad.clicked", what);
  if (fn) fn();
  return true;
}

std::uint64_t AdDisplay::addBanner(BannerAd b) {
  if (!b.id) b.id = nextId();
  banners_.push_back(b);
  return b.id;
}

BannerAd* AdDisplay::banner(std::uint64_t id) {
  for (auto& b : banners_)
    if (b.id == id) return &b;
  return nullptr;
}

void AdDisplay::removeBanner(std::uint64_t id) {
  banners_.erase(std::remove_if(banners_.begin(), banners_.end(), [&](const BannerAd& b) { return b.id == id; }),
                 banners_.end());
}

const BannerAd* AdDisplay::visibleBanner() const {
  for (auto it = banners_.rbegin(); it != banners_.rend(); ++it)
    if (it->visible) return &*it;
  return nullptr;
}

// ------------------------------------------------------------ Toasts

void Toasts::show(const std::string& text, double seconds) {
  world_.system<Journal>().add("toast", text);
  world_.log().info("toast: " + text);
  current_ = Toast{text, world_.clock().realtime() + seconds};
}

const std::optional<Toasts::Toast>& Toasts::current() const {
  if (current_ && world_.clock().realtime() >= current_->until) current_.reset();
  return current_;
}

void Toasts::step(World&, FramePhase) {}

}  // namespace rt
