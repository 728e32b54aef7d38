/*
 * Parses and runs the scenario commands for simulated ads, and parses and evaluates the conditions
 * on what the player got. Parsing is separate from running: parseAdCommand and parseAdCondition
 * check the words without a world and throw on bad input, and runAdCommand and evaluateAdCondition
 * then rely on those checks. Commands change the simulation, the network state or the ad on
 * display. Conditions look either at what the display shows now or at the journal entries written
 * since a mark.
 */
#include "app/lib/ad_script.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "platform/math/parse_number.h"
#include "platform/net/net.h"
#include "platform/scene/journal.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/scene/world.h"

namespace app {

namespace {

constexpr const char* kAdUsage =
    "expected: ad NETWORK FORMAT fill|nofill|error \"TEXT\"|latency S|watched|skipped|failed|showfails|throws|hangs|ok, "
    "or ad close|skip|click, or ad applovin event \"TEXT\" (NETWORK: admob, facebook, applovin, nimbus or all; FORMAT: init, banner, interstitial, "
    "rewarded or all)";

// Accepts the text only when all of it is one finite number: "2.5" passes, while "2.5s", an empty
// text and an infinite value do not. On false, out may already hold a partly read value, so it
// must not be used.
bool number(const std::string& s, double& out) {
  auto [p, ec] = rt::fromChars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// "all" passes whatever the flag says; "any" passes only where the caller allows it, which the
// conditions do and the commands do not.
bool knownNetwork(const std::string& s, bool any) {
  return s == "all" || (any && s == "any") || rt::parseAdNetwork(s).has_value();
}
bool knownFormat(const std::string& s, bool any) {
  return s == "all" || (any && s == "any") || rt::parseAdFormat(s).has_value();
}

// Calls f for each network and format pair that fits, handing over the stored behaviour itself so
// that f edits it in place. "admob all" visits all of AdMob's formats, "all all" the whole table.
template <class F>
void forTargets(rt::AdSimulation& sim, const std::string& net, const std::string& fmt, F&& f) {
  for (rt::AdNetwork n : rt::kAllNetworks)
    for (rt::AdFormat ft : rt::kAllFormats)
      if ((net == "all" || net == rt::toString(n)) && (fmt == "all" || fmt == rt::toString(ft)))
        f(sim.behaviour(n, ft));
}

// Splits on white space, joins quoted words into one token without the quotes, and returns an
// error text or an empty one. Since the words are rejoined with single spaces, a run of spaces
// inside quotes shrinks to one.
std::string tokens(const std::string& s, std::vector<std::string>& out) {
  std::istringstream in(s);
  std::string w;
  while (in >> w) {
    if (w.front() == '"') {
      std::string rest = w.substr(1);
      // The emptiness test must come first, because back() may not be called on an empty string.
      // For "No fill" in quotes, rest starts as No, grows to No fill with the closing quote, and
      // then loses that quote. A pair of quotes with nothing between gives an empty token.
      while (rest.empty() || rest.back() != '"') {
        std::string more;
        if (!(in >> more)) return "a quoted text is not closed";
        rest += " " + more;
      }
      rest.pop_back();
      out.push_back(rest);
    } else {
      out.push_back(w);
    }
  }
  return "";
}

// The wildcard counts only on the wanted side.
bool matches(const std::string& want, const std::string& have) { return want == "any" || want == have; }

}  // namespace

bool isAdCommand(const std::string& word) { return word == "ad" || word == "network" || word == "ping"; }

AdCommand parseAdCommand(const std::string& verb, const std::vector<std::string>& w) {
  AdCommand c{verb, w};
  if (verb == "network") {
    if (w.size() != 1 || (w[0] != "on" && w[0] != "off")) throw std::invalid_argument("expected: network on|off");
    return c;
  }
  if (verb == "ping") {
    double ms = 0;
    // "none" is accepted before the number is looked at; otherwise the value must lie from 0 to
    // 60000, both ends included.
    if (w.size() != 1 || (w[0] != "none" && (!number(w[0], ms) || ms < 0 || ms > 60000)))
      throw std::invalid_argument("expected: ping MILLISECONDS|none");
    return c;
  }
  if (w.size() == 1 && (w[0] == "close" || w[0] == "skip" || w[0] == "click")) return c;
  // Has to come before the general form, where "event" would be refused as an unknown format.
  if (w.size() >= 2 && w[0] == "applovin" && w[1] == "event") {
    if (w.size() != 3) throw std::invalid_argument("expected: ad applovin event \"TEXT\"");
    return c;
  }
  if (w.size() < 3 || !knownNetwork(w[0], false) || !knownFormat(w[1], false))
    throw std::invalid_argument(kAdUsage);
  const std::string& what = w[2];
  if (what == "error") {
    if (w.size() != 4) throw std::invalid_argument("expected: ad NETWORK FORMAT error \"TEXT\"");
  } else if (what == "latency") {
    double s = 0;
    if (w.size() != 4 || !number(w[3], s) || s < 0) throw std::invalid_argument("expected: ad NETWORK FORMAT latency SECONDS");
  } else if (what == "fill" && w.size() == 4) {
    // Reached by fill with a chance. A bare fill has three words, passes through the last branch
    // and is run as a chance of 1.
    double f = 0;
    if (!number(w[3], f) || f < 0 || f > 1) throw std::invalid_argument("expected: ad NETWORK FORMAT fill [CHANCE], a chance from 0 to 1");
  } else if (w.size() != 3 ||
             (what != "fill" && what != "nofill" && what != "watched" && what != "skipped" && what != "failed" &&
              what != "showfails" && what != "throws" && what != "hangs" && what != "ok")) {
    throw std::invalid_argument(kAdUsage);
  }
  return c;
}

// Expects a command that parseAdCommand has accepted: words are indexed and numbers read here
// without testing them again. The error texts returned are for things known only at run time, such
// as no ad showing.
std::string runAdCommand(rt::World& world, const AdCommand& c) {
  const auto& w = c.words;
  if (c.verb == "network") {
    world.system<rt::Network>().setReachable(w[0] == "on");
    return "";
  }
  if (c.verb == "ping") {
    double ms = -1;
    if (w[0] != "none") number(w[0], ms);
    // -1 stands for no simulated time. A fraction is cut off, so 120.9 becomes 120.
    world.system<rt::Network>().setSimulatedReplyMs(w[0] == "none" ? -1 : static_cast<int>(ms));
    return "";
  }
  if (w[0] == "close" || w[0] == "skip") {
    auto& display = world.system<rt::AdDisplay>();
    if (!display.fullScreen()) return "ad " + w[0] + ": no ad is showing";
    display.closeFullScreen(w[0] == "close");
    return "";
  }
  if (w[0] == "click") {
    if (!world.system<rt::AdDisplay>().click()) return "ad click: no ad or banner is on the screen";
    return "";
  }
  if (w[0] == "applovin" && w[1] == "event") {
    // Delivered as the SDK delivers its own events: by message name to the
    // object it was told, on the main thread.
    const std::string receiver = world.system<rt::AdSdks>().applovin().eventReceiver;
    // An empty receiver name is not looked up; it ends in the same error as a name that no object
    // has.
    rt::Object* o = receiver.empty() ? nullptr : world.findObject(receiver);
    if (!o) return "ad applovin event: the AppLovin adapter has not started (no event receiver)";
    o->callByName("onAppLovinEventReceived", w[2]);
    return "";
  }
  auto& sim = world.system<rt::AdSimulation>();
  const std::string& what = w[2];
  forTargets(sim, w[0], w[1], [&](rt::AdBehaviour& b) {
    if (what == "fill") {
      double f = 1;
      if (w.size() == 4) number(w[3], f);
      b.fill = f;
    } else if (what == "nofill") {
      // Has the same effect as the error command with the text "No fill".
      b.fill = 0;
      b.error = "No fill";
    } else if (what == "error") {
      b.fill = 0;
      b.error = w[3];
    } else if (what == "latency") {
      number(w[3], b.latency);
    } else if (what == "watched") {
      b.reward = rt::RewardOutcome::Watched;
    } else if (what == "skipped") {
      b.reward = rt::RewardOutcome::Skipped;
    } else if (what == "failed") {
      b.reward = rt::RewardOutcome::Failed;
    } else if (what == "showfails") {
      // This flag, throws and hang stay set through later commands on the same pair until ok
      // clears them.
      b.showFails = true;
    } else if (what == "throws") {
      b.throws = true;
    } else if (what == "hangs") {
      b.hang = true;
    } else if (what == "ok") {
      // Resets the chance, the three flags and the reward outcome. Latency and the error text keep
      // their last values.
      b.fill = 1;
      b.throws = b.hang = b.showFails = false;
      b.reward = rt::RewardOutcome::Watched;
    }
  });
  return "";
}

bool isAdCondition(const std::string& k) { return k == "ad" || k == "banner" || k == "toast" || k == "message"; }

// c.property holds the form: "showing", "shown", "banner", "toast", "message";
// c.subject and c.component its two words; c.expected a text.
void parseAdCondition(Condition& c, const std::string& text) {
  std::vector<std::string> w;
  if (std::string e = tokens(text, w); !e.empty()) throw ConditionError(e);
  c.kind = Condition::Kind::Ads;
  // The text must hold at least one word and begin with a keyword that isAdCondition knows, since
  // whatever is not ad, banner or toast is read as a message condition.
  const std::string& kw = w[0];
  if (kw == "ad") {
    if (w.size() >= 2 && w[1] == "request") {
      if (w.size() != 4 || w[2] != "tagged" || w[3] != "child") throw ConditionError("expected: ad request tagged child");
      c.property = "request";
      return;
    }
    // Tested before the general form, which wants four words and would not know "none" as a
    // network.
    if (w.size() == 3 && w[1] == "showing" && w[2] == "none") {
      c.property = "showing";
      c.subject = "none";
      return;
    }
    // knownNetwork and knownFormat let "all" through, so it is ruled out separately: a condition
    // uses "any" instead.
    if (w.size() != 4 || (w[1] != "showing" && w[1] != "shown") || !knownNetwork(w[2], true) || !knownFormat(w[3], true) ||
        w[2] == "all" || w[3] == "all")
      throw ConditionError("expected: ad showing|shown NETWORK|any FORMAT|any, or ad showing none");
    c.property = w[1];
    c.subject = w[2];
    c.component = w[3];
  } else if (kw == "banner") {
    c.property = "banner";
    if (w.size() == 2 && w[1] == "visible") {
      // Stored as the wildcard, so that evaluation treats it like a comparison with a named
      // network.
      c.subject = "any";
    } else if (w.size() == 3 && w[1] == "==" && (w[2] == "none" || knownNetwork(w[2], false)) && w[2] != "all") {
      c.subject = w[2];
    } else {
      throw ConditionError("expected: banner visible, or banner == admob|facebook|applovin|nimbus|none");
    }
  } else if (kw == "toast") {
    if (w.size() != 2) throw ConditionError("expected: toast \"TEXT\"");
    c.property = "toast";
    c.expected = w[1];
  } else {
    if (w.size() != 3) throw ConditionError("expected: message OBJECT METHOD");
    c.property = "message";
    c.subject = w[1];
    c.expected = w[2];
  }
}

Evaluation evaluateAdCondition(const Condition& c, rt::World& world, const Marks& marks) {
  Evaluation e;
  const rt::Journal* journal = world.findSystem<rt::Journal>();
  // Collects one channel's values, oldest first, from the marked journal position on. Without a
  // journal the list is empty, as if nothing had happened.
  auto since = [&](const std::string& channel) {
    std::vector<std::string> out;
    if (journal)
      for (std::size_t i = marks.journal; i < journal->entries().size(); ++i)
        if (journal->entries()[i].channel == channel) out.push_back(journal->entries()[i].value);
    return out;
  };
  auto list = [](const std::vector<std::string>& v, const char* none) {
    if (v.empty()) return std::string(none);
    std::string s;
    // Keeps the last ten entries so that the report stays short: with 13 entries, first is 3 and
    // entries 3 to 12 are listed.
    const std::size_t first = v.size() > 10 ? v.size() - 10 : 0;
    for (std::size_t i = first; i < v.size(); ++i) s += (i > first ? ", " : "") + v[i];
    return s;
  };
  if (c.property == "showing") {
    const auto& full = world.system<rt::AdDisplay>().fullScreen();
    e.actual = full ? std::string(rt::toString(full->network)) + " " + rt::toString(full->format) : "no ad showing";
    if (c.subject == "none") e.ok = !full;
    else e.ok = full && matches(c.subject, rt::toString(full->network)) && matches(c.component, rt::toString(full->format));
  } else if (c.property == "shown") {
    const auto seen = since("ad.shown");
    e.actual = "shown: " + list(seen, "nothing");
    for (const auto& s : seen) {
      // An entry is the network, a space and the format. "admob rewarded" has its space at 5,
      // which gives "admob" and "rewarded" to compare. One fitting entry is enough.
      const auto sp = s.find(' ');
      if (matches(c.subject, s.substr(0, sp)) && matches(c.component, s.substr(sp + 1))) e.ok = true;
    }
  } else if (c.property == "request") {
    // Every ad request since the start or the mark carries the tag (and
    // there was at least one).
    const auto seen = since("ad.request");
    e.actual = "requests: " + list(seen, "none");
    e.ok = !seen.empty();
    // The tag with its leading space is 13 characters long, so an entry must have something in
    // front of it to count. A single untagged request makes the whole condition false.
    for (const auto& s : seen) e.ok = e.ok && s.size() > 13 && s.ends_with(" tagged child");
  } else if (c.property == "banner") {
    const rt::BannerAd* b = world.system<rt::AdDisplay>().visibleBanner();
    e.actual = b ? std::string(rt::toString(b->network)) + " banner visible" : "no banner visible";
    if (c.subject == "none") e.ok = !b;
    else e.ok = b && matches(c.subject, rt::toString(b->network));
  } else if (c.property == "toast") {
    const auto seen = since("toast");
    e.actual = "toasts: " + list(seen, "none");
    for (const auto& s : seen) e.ok = e.ok || s == c.expected;
  } else {
    const auto seen = since("message");
    e.actual = "messages: " + list(seen, "none");
    // Compares the whole entry with the object name, one space and the method, the way
    // sendToCallback writes it.
    for (const auto& s : seen) e.ok = e.ok || s == c.subject + " " + c.expected;
  }
  // The branches above work out the plain meaning and the negation is applied once, here. A
  // negated toast condition therefore holds when no such toast has appeared since the mark.
  if (c.negated && e.problem.empty()) e.ok = !e.ok;
  return e;
}

}  // namespace app
