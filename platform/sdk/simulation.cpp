// The simulation settings, the ad display and toasts.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json/json_read.h"
#include "platform/net/net.h"
#include "platform/scene/journal.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/sdk/event_queue.h"
#include "platform/store/store.h"

namespace rt {

// Holds how simulated ads behave for each network and format, delivers their delayed answers, and
// tracks the full-screen ad, banners and toast on screen. JSON goes through applyTree, which
// writes fields straight into the behaviour table; a FieldProblem carries the path of a bad value
// up to the error message. Callbacks given to after wait in timed_ until step hands them to
// MainThreadQueue. AdDisplay keeps at most one full-screen ad beside a list of banners, and
// journals full-screen ads and clicks. Due times, ad durations and toast expiry are measured on
// the world's realtime clock.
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
// Searches by comparing with toString, so each name is spelled in one place. The match is exact:
// "admob" is found, "AdMob" gives nullopt.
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

// A value that does not fit its field, and where it is.
struct FieldProblem : std::invalid_argument {
  FieldProblem(std::vector<std::string> at, const std::string& what)
      : std::invalid_argument(what), path(std::move(at)) {}
  // Keys from the document's root down to the bad value, such as {"admob", "banner", "fill"}.
  // what() holds only the rest of the sentence, so the location can be put in front of it.
  std::vector<std::string> path;
};

using Path = std::vector<std::string>;

Path operator+(Path p, const std::string& key) {
  p.push_back(key);
  return p;
}

// The unit is spliced into the message and starts with its own space: " of seconds" with 0 and
// 86400 gives "must be a number of seconds from 0 to 86400".
double numberIn(const nlohmann::json& v, const Path& at, double lo, double hi, const char* unit) {
  if (auto d = jsonNumberIn(v, lo, hi)) return *d;
  char range[64];
  std::snprintf(range, sizeof range, " from %g to %g", lo, hi);
  throw FieldProblem(at, std::string("must be a number") + unit + range);
}

bool boolean(const nlohmann::json& v, const Path& at) {
  if (!v.is_boolean()) throw FieldProblem(at, "must be true or false");
  return v.get<bool>();
}

std::string text(const nlohmann::json& v, const Path& at) {
  if (!v.is_string()) throw FieldProblem(at, "must be a text");
  return v.get<std::string>();
}

constexpr double kLongest = 86400;  // seconds: a day

// Writes each field into b as soon as it is read, so a throw at a later key leaves the earlier
// ones changed. loadFile relies on its saved copy to undo that.
void applyFields(AdBehaviour& b, const nlohmann::json& j, const Path& at) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const nlohmann::json& v = it.value();
    const Path here = at + k;
    if (v.is_object() && parseAdFormat(k)) continue;  // {"all": {"banner": {...}}}: applied per format
    // A chance beyond 0..1 means never or always.
    if (k == "fill") b.fill = std::clamp(numberIn(v, here, -1e9, 1e9, ""), 0.0, 1.0);
    else if (k == "latency") b.latency = numberIn(v, here, 0, kLongest, " of seconds");
    else if (k == "error") b.error = text(v, here);
    else if (k == "hang") b.hang = boolean(v, here);
    else if (k == "throws") b.throws = boolean(v, here);
    else if (k == "showFails") b.showFails = boolean(v, here);
    else if (k == "duration") b.duration = numberIn(v, here, 0, kLongest, " of seconds");
    else if (k == "refresh") b.refresh = numberIn(v, here, 1, kLongest, " of seconds");
    else if (k == "reward") {
      const std::string r = text(v, here);
      if (r == "watched") b.reward = RewardOutcome::Watched;
      else if (r == "skipped") b.reward = RewardOutcome::Skipped;
      else if (r == "failed") b.reward = RewardOutcome::Failed;
      else throw FieldProblem(here, "must be watched, skipped or failed, not '" + r + "'");
    } else {
      // Unknown keys are refused rather than skipped, so a misspelled "fil" is reported instead of
      // silently leaving fill as it was.
      throw FieldProblem(here, "is not a behaviour field");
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
        if (!ft.value().is_object()) throw FieldProblem({"all", ft.key()}, "must be an object of behaviour fields");
        for (AdNetwork n : kAllNetworks) applyFields(sim.behaviour(n, *fmt), ft.value(), {"all", ft.key()});
      }
  // An empty net or fmt matches everything: admob with no format reaches each admob entry, admob
  // with Banner exactly one. Only the fields present in v are written, so later calls refine
  // earlier ones.
  auto applyTo = [&](std::optional<AdNetwork> net, std::optional<AdFormat> fmt, const nlohmann::json& v,
                     const Path& at) {
    if (!v.is_object()) throw FieldProblem(at, "must be an object of behaviour fields");
    for (AdNetwork n : kAllNetworks)
      for (AdFormat f : kAllFormats)
        if ((!net || *net == n) && (!fmt || *fmt == f)) applyFields(sim.behaviour(n, f), v, at);
  };
  // Has to run before the loop below: the object iterates in key order, where "admob" comes before
  // "all", and the general values would overwrite that network's own.
  if (j.contains("all")) applyTo(std::nullopt, std::nullopt, j["all"], {"all"});
  for (auto it = j.begin(); it != j.end(); ++it) {
    // "all" is already applied. "network" and "scenario" are handled by loadFile, and "comment" is
    // free text; none of them may reach the network name check.
    if (it.key() == "all" || it.key() == "scenario" || it.key() == "comment" || it.key() == "network") continue;
    auto net = parseAdNetwork(it.key());
    if (!net) throw FieldProblem({it.key()}, "is not a network (admob, facebook, applovin, nimbus)");
    const nlohmann::json& nv = it.value();
    if (!nv.is_object()) throw FieldProblem({it.key()}, "must be an object");
    // With {"all": {"fill": 0}, "banner": {"fill": 1}} under a network, every format first gets 0,
    // then the loop raises banner to 1.
    if (nv.contains("all")) applyTo(net, std::nullopt, nv["all"], {it.key(), "all"});
    for (auto ft = nv.begin(); ft != nv.end(); ++ft) {
      if (ft.key() == "all") continue;
      auto fmt = parseAdFormat(ft.key());
      if (!fmt) throw FieldProblem({it.key(), ft.key()}, "is not a format (banner, interstitial, rewarded, init)");
      applyTo(net, fmt, ft.value(), {it.key(), ft.key()});
    }
  }
}

// "a.b.c must ..." for a problem without its file.
std::string describe(const std::exception& e) {
  // Joins the path with dots: {"admob", "hang"} and "must be true or false" become "admob.hang
  // must be true or false". Other exceptions already hold a whole message.
  if (const auto* f = dynamic_cast<const FieldProblem*>(&e)) {
    std::string name;
    for (const auto& p : f->path) name += (name.empty() ? "" : ".") + p;
    return name + " " + f->what();
  }
  return e.what();
}

}  // namespace

bool AdSimulation::apply(const std::string& jsonText, std::string* error) {
  const JsonRead read = readJson(jsonText);
  if (!read.ok()) {
    if (error) *error = read.problem;
    return false;
  }
  try {
    applyTree(*this, read.value);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = describe(e);
    return false;
  }
}

// Returns an empty string on success and otherwise one line naming the file. A missing file counts
// as success and changes nothing, so the settings file is optional.
std::string AdSimulation::loadFile(const std::string& path) {
  std::string text, why;
  const ReadResult r = readFile(path, text, &why);
  if (r == ReadResult::Missing) return {};
  if (r == ReadResult::Failed) return path + ": cannot be read (" + why + ")";
  const JsonRead read = readJson(text);
  if (!read.ok()) return path + ": " + read.problem;
  const nlohmann::json& j = read.value;
  // Checked whole before anything is changed: a broken file leaves the
  // behaviours as they were.
  AdBehaviour saved[4][4];
  // Treats the 4 by 4 table as 16 consecutive entries. The dimensions of saved and both counts
  // must change together with b_ if a network or format is added.
  std::copy(&b_[0][0], &b_[0][0] + 16, &saved[0][0]);
  auto restore = [&] { std::copy(&saved[0][0], &saved[0][0] + 16, &b_[0][0]); };
  try {
    applyTree(*this, j);
    if (j.contains("network")) {
      const nlohmann::json& n = j["network"];
      if (!n.is_object()) throw FieldProblem({"network"}, "must be an object");
      for (auto it = n.begin(); it != n.end(); ++it)
        if (it.key() != "reachable" && it.key() != "replyMs" && it.key() != "realPing")
          throw FieldProblem({"network", it.key()}, "is not a network field (reachable, replyMs, realPing)");
      // The three values are read and checked before the first setter runs, so a bad replyMs
      // cannot leave reachable already switched.
      std::optional<bool> reachable, realPing;
      std::optional<int> replyMs;
      if (n.contains("reachable")) reachable = boolean(n["reachable"], {"network", "reachable"});
      if (n.contains("realPing")) realPing = boolean(n["realPing"], {"network", "realPing"});
      if (n.contains("replyMs")) {
        replyMs = jsonIntegerIn<int>(n["replyMs"], -1, 60000);
        if (!replyMs) throw FieldProblem({"network", "replyMs"}, "must be a whole number of milliseconds from 0 to 60000, or -1 for no answer");
      }
      auto& net = world_.system<Network>();
      if (reachable) net.setReachable(*reachable);
      if (replyMs) net.setSimulatedReplyMs(*replyMs);
      if (realPing) net.useRealPing(*realPing);
    }
    if (j.contains("scenario")) {
      if (!j["scenario"].is_object()) throw FieldProblem({"scenario"}, "must be an object");
      // Kept as text under the profile name "scenario" and parsed again by applyProfile. Its
      // fields are therefore not checked here; a bad one shows up as a warning when the profile is
      // applied.
      profiles_["scenario"] = j["scenario"].dump();
    }
  } catch (const FieldProblem& e) {
    // This handler must stay ahead of the std::exception one, which would also match a
    // FieldProblem and lose its path.
    restore();
    return jsonFieldProblem(path, text, e.path, e.what());
  } catch (const std::exception& e) {
    restore();
    return path + ": " + e.what();
  }
  return {};
}

// A name without a profile is ignored without a warning; only a profile that fails to apply is
// logged.
void AdSimulation::applyProfile(const std::string& name) {
  auto it = profiles_.find(name);
  if (it == profiles_.end()) return;
  std::string error;
  if (!apply(it->second, &error)) world_.log().warning("ad simulation profile '" + name + "': " + error);
}

void AdSimulation::after(double seconds, std::function<void()> fn) {
  // The rising seq_ keeps callbacks with equal due times in the order they were requested. Even
  // with zero seconds, fn is not called here but waits for step.
  timed_.push_back({world_.clock().realtime() + seconds, ++seq_, std::move(fn)});
}

void AdSimulation::maybeThrow(AdNetwork n, AdFormat f, const char* operation) const {
  if (behaviour(n, f).throws)
    throw std::runtime_error(std::string(toString(n)) + " " + operation + ": simulated SDK fault");
}

bool AdSimulation::draw(AdNetwork n, AdFormat f) {
  const double fill = behaviour(n, f).fill;
  // The certain cases return before a random number is drawn, so they do not advance the world's
  // random sequence. For a fill of 0.3, a roll of 0.25 fills and 0.5 does not.
  if (fill >= 1) return true;
  if (fill <= 0) return false;
  return world_.random().rangef(0, 1) < static_cast<float>(fill);
}

void AdSimulation::step(World& world, FramePhase phase) {
  if (phase != FramePhase::Input || timed_.empty()) return;
  // Due answers go to the queue, oldest first; the queue runs them at this
  // frame's EveryFrame phase.
  const double now = world.clock().realtime();
  // Due entries leave timed_ before being posted, in whatever order they were stored; the sort
  // below restores time order. The epsilon lets an answer through when rounding puts its due time
  // just after now.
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
  // A second ad is refused while one is up, and its callbacks are not called; the caller learns of
  // it only from the return value.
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
  // The ad is moved out and full_ cleared before any callback runs, so changed sees no ad and
  // onClose may show the next one at once.
  FullScreenAd ad = std::move(*full_);
  full_.reset();
  closedAt_ = world_.clock().realtime();
  if (changed) changed();
  world_.system<Journal>().add("ad.closed", std::string(toString(ad.network)) + " " + toString(ad.format));
  // An ad started at 100 with a duration of 5 counts as watched when closed at 105, but at 103
  // only if finished is set.
  const bool watched = finished || world_.clock().realtime() + Clock::kEpsilon >= ad.started + ad.duration;
  if (ad.onClose) ad.onClose(watched);
}

bool AdDisplay::click() {
  // The callback is copied out of the ad because running it may close that ad or remove the
  // banner, destroying the original mid-call. A full-screen ad takes the click ahead of any
  // banner.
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

// The pointer refers into banners_, so look it up again after removeBanner, which shifts the
// remaining entries.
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
  // Searches from the newest end, so the last added visible banner wins when several are visible.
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
  // Expiry happens on reading, which is why step has nothing to do. A toast shown at 10 for 2
  // seconds is gone at exactly 12.
  if (current_ && world_.clock().realtime() >= current_->until) current_.reset();
  return current_;
}

void Toasts::step(World&, FramePhase) {}

}  // namespace rt
