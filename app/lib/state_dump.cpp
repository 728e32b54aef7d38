/*
 * Turns the running world into one ordered JSON document and writes it to disk, for reading a
 * run's outcome afterwards. MotionTrace gathers samples frame by frame while the world runs;
 * stateDump reads everything else at the moment of the call and appends those samples when given a
 * trace. Systems and managers are looked up on each call and may be absent, in which case their
 * section stays empty or null, so the top-level keys other than "motion" are present in every
 * dump. writeStateDump serializes the result and hands it to the atomic file writer.
 */
#include "app/lib/state_dump.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "app/lib/condition.h"
#include "core/game_manager.h"
#include "core/navigation_manager.h"
#include "platform/scene/journal.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace app {

using json = nlohmann::ordered_json;

namespace {
// Texts from the game may hold any bytes; the dump must stay valid JSON.
json text(const std::string& s) { return json(s); }

// A described field as the JSON value of its kind (texts otherwise).
json typedValue(rt::FieldKind kind, const std::string& s) {
  // stoll and stod throw on text that is not a number or is out of range; the catch lets such a
  // value fall through and be kept as text, so one odd field cannot abort the dump.
  try {
    switch (kind) {
      case rt::FieldKind::Bool: return s == "true";
      case rt::FieldKind::Int:
      case rt::FieldKind::Enum: return std::stoll(s);
      case rt::FieldKind::Float: return std::stod(s);
      default: break;
    }
  } catch (const std::exception&) {
  }
  return text(s);
}
// A coordinate rounded to a thousandth, so a trace reads the same on
// compilers that round the last bit of a float differently.
double rounded(float v) { return std::round(static_cast<double>(v) * 1000) / 1000; }
}  // namespace

void MotionTrace::afterFrame(rt::World& world) {
  // The test for every_ <= 0 comes first because it also keeps the modulo from dividing by zero.
  // With every_ at 3, frames 3, 6 and 9 are sampled.
  if (every_ <= 0 || world.clock().frame() % static_cast<std::uint64_t>(every_) != 0) return;
  std::unordered_set<const rt::Object*> tweened;
  if (auto* tweens = world.findSystem<rt::TweenSystem>())
    for (const rt::Object* o : tweens->tweenedObjects()) tweened.insert(o);
  // In drawing order, which is the same in every run (object paths repeat:
  // particles all have one name).
  std::vector<rt::Object*> moving;
  world.forEachActiveObject([&](rt::Object& o) {
    const auto [img, txt] = o.firstComponents<rt::Image, rt::Text>();
    const float a = img ? img->color.a : txt ? txt->color.a : 1.f;
    // Both alpha bounds are strict: an object at 0.5 is listed even without a tween, one at 0 or 1
    // only while tweened. An object with neither image nor text counts as 1.
    if (tweened.count(&o) || (a > 0 && a < 1)) moving.push_back(&o);
  });
  json objects = json::array();
  for (rt::Object* o : moving) {
    const auto [img, txt] = o->firstComponents<rt::Image, rt::Text>();
    const rt::Vec3 p = o->worldPosition();
    const rt::Vec3 s = o->localScale();
    json entry = {{"object", text(o->path())},
                  {"position", {rounded(p.x), rounded(p.y)}},
                  {"scale", {rounded(s.x), rounded(s.y)}}};
    if (img || txt) entry["alpha"] = rounded(img ? img->color.a : txt->color.a);
    objects.push_back(std::move(entry));
  }
  // A sampled frame with nothing moving still adds an entry, with an empty objects array.
  samples_.push_back({{"frame", world.clock().frame()}, {"objects", std::move(objects)}});
}

json stateDump(rt::World& world, const MotionTrace* motion) {
  json out;
  out["time"] = world.clock().time();
  out["frame"] = world.clock().frame();
  out["view"] = runningViewName();

  json stack = json::array();
  if (auto* nav = game::NavigationManager::instance())
    for (auto scene : nav->navigationStack) stack.push_back(game::toString(scene));
  out["stack"] = stack;

  // Stays null without a game manager, which readers can tell apart from a manager with no
  // described fields.
  json gm = nullptr;
  if (auto* g = game::GameManager::instance()) {
    gm = json::object();
    for (const auto& f : g->type().fields)
      if (f.describe) gm[f.name] = typedValue(f.kind, f.describe(*g));
    gm["contact"] = {g->contact.x, g->contact.y};
  }
  out["game"] = gm;

  json prefs = json::object();
  if (auto* p = world.findSystem<rt::Preferences>())
    for (const auto& [k, v] : p->all()) {
      if (auto* i = std::get_if<int>(&v)) prefs[k] = *i;
      else prefs[k] = text(std::get<std::string>(v));
    }
  out["preferences"] = prefs;

  json remote = json::object();
  if (auto* r = world.findSystem<rt::RemoteSettings>())
    for (const auto& [k, v] : r->all()) remote[k] = v;
  out["remote"] = remote;

  json cues = json::array(), particles = json::array(), other = json::array(), states = json::object();
  if (auto* j = world.findSystem<rt::Journal>()) {
    // Entries keep their journal order within each list; across the three lists only "time"
    // relates them.
    for (const auto& e : j->entries()) {
      if (e.channel == "cue") cues.push_back({{"time", e.time}, {"cue", text(e.value)}});
      else if (e.channel == "particle") particles.push_back({{"time", e.time}, {"kind", text(e.value)}});
      else other.push_back({{"time", e.time}, {"channel", text(e.channel)}, {"value", text(e.value)}});
    }
    for (const auto& [k, v] : j->states()) states[k] = text(v);
  }
  out["cues"] = cues;
  out["particles"] = particles;
  out["journal"] = other;
  out["states"] = states;

  json opened = json::array();
  if (auto* s = world.findSystem<rt::SystemServices>())
    for (const auto& u : s->openedURLs()) opened.push_back(text(u));
  out["opened"] = opened;

  json log = json::array();
  for (const auto& l : world.log().lines())
    log.push_back({{"time", l.time}, {"level", rt::toString(l.level)}, {"text", text(l.text)}});
  out["log"] = log;

  // How many older entries the bounded histories no longer keep.
  json dropped = json::object();
  if (auto* j = world.findSystem<rt::Journal>()) dropped["journal"] = j->entries().dropped();
  dropped["log"] = world.log().lines().dropped();
  out["dropped"] = dropped;
  if (motion) out["motion"] = motion->samples();
  return out;
}

bool writeStateDump(rt::World& world, const std::string& path, std::string* error,
                    const MotionTrace* motion) {
  // The replace handler substitutes bytes that are not valid UTF-8; the default strict handler
  // would throw on them.
  const std::string body =
      stateDump(world, motion).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  return rt::writeFileAtomic(path, body, error);
}

}  // namespace app
