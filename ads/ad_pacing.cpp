/*
 * Decides whether a full-screen ad may open and, if not, says why in words. read() takes the rules
 * from the configuration into a plain value; whyNot() checks them in turn against the display, the
 * AdBreak objects and the clock and returns the first reason it meets. An empty text is the
 * permission, so callers test for emptiness.
 */
#include "ads/ad_pacing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/parental_gate.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/system/system.h"

namespace game {

RT_TYPE_BEGIN(AdBreak)
  RT_FIELD(until)
RT_TYPE_END

namespace {

// A number setting; a text that is not a number keeps the default.
double number(const rt::SystemServices& sys, const char* key, double def) {
  const std::string v = sys.config(key);
  if (v.empty()) return def;
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  // Text after the number, as in "90s", keeps the default, and so do negative and infinite values.
  // "0" is accepted and switches the rule off.
  if (end == v.c_str() || *end != '\0' || !std::isfinite(d) || d < 0) return def;
  return d;
}

std::string whole(double seconds) {
  char buf[32];
  // Rounded down: 89.7 s reads as 89, where plain rounding would give a refusal of "only 90 s"
  // against a limit of 90.
  std::snprintf(buf, sizeof buf, "%.0f", std::floor(seconds));
  return buf;
}

}  // namespace

AdPacing AdPacing::read(const rt::World& world) {
  AdPacing p;
  if (const auto* sys = world.findSystem<rt::SystemServices>()) {
    p.breaksOnly = sys->config("ads.breaksOnly", "true") != "false";
    p.minGapSeconds = number(*sys, "ads.minGapSeconds", p.minGapSeconds);
    p.quietStartSeconds = number(*sys, "ads.quietStartSeconds", p.quietStartSeconds);
  }
  return p;
}

std::string AdPacing::whyNot(rt::World& world, double ahead, bool breakToo) const {
  if (!any()) return {};
  const auto* display = world.findSystem<rt::AdDisplay>();
  if (display && display->fullScreen()) return "a full-screen ad is on the screen";
  if (breakToo && breaksOnly && !AdBreak::anyIn(world)) return "the child is busy, not at a break (ads.breaksOnly)";
  // ahead moves only the two time rules: at 100 s with ahead 5 the quiet start is judged at 105,
  // below 120, and refuses. The screen and the break are judged as they are now.
  const double at = world.clock().realtime() + ahead;
  if (at + rt::Clock::kEpsilon < quietStartSeconds)
    return "only " + whole(at) + " s into the session (ads.quietStartSeconds " + whole(quietStartSeconds) + ")";
  // A negative time means that no full-screen ad has closed yet, so there is no gap to keep.
  if (display && display->lastClosedAt() >= 0) {
    const double since = at - display->lastClosedAt();
    if (since + rt::Clock::kEpsilon < minGapSeconds)
      return "only " + whole(since) + " s since the last ad closed (ads.minGapSeconds " + whole(minGapSeconds) + ")";
  }
  return {};
}

bool AdBreak::atBreak() const {
  if (!isLive() || object().isDestroyPending()) return false;
  for (const rt::Object* u : until)
    if (u && u->activeInTree() && u->worldScale().x > 0) return false;
  return true;
}

bool AdBreak::anyIn(rt::World& world) {
  if (ParentalGate::showing(world)) return false;
  bool found = false;
  world.forEachActiveObject([&](rt::Object& o) {
    if (auto* b = o.find<AdBreak>()) found = b->atBreak();
    return found;
  });
  return found;
}

}  // namespace game
