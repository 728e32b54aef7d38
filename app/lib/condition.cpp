/*
 * Checks one parsed condition against the running world and reports both the verdict and a
 * readable account of what was found. evaluate() picks a helper by kind; many of them put what
 * they read into a Value, which compare() judges by its type and show() turns into text.
 * Conditions about past events look at the journal, the log or the opened addresses from the
 * positions in Marks onward, while the others read the present state. A non-empty problem means
 * the condition could not be checked at all. Object conditions first resolve their name through
 * findScenarioObject, which prefers the running view.
 */
#include "app/lib/condition.h"

#include <fnmatch.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "app/lib/ad_script.h"
#include "app/lib/drawn.h"
#include "app/lib/pause_script.h"
#include "core/game_manager.h"
#include "core/navigation_manager.h"
#include "platform/math/parse_number.h"
#include "platform/scene/journal.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

// Checking a condition against the world as it is now.
namespace app {

namespace {

using Kind = Condition::Kind;
using VT = Condition::ValueType;

// Six significant digits, with anything closer to zero than 5e-7 printed as 0, so rounding noise
// and -0 do not reach a message. 1234.567 becomes "1234.57", so a printed value can look equal to
// the expected one when the comparison failed.
std::string formatNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 5e-7 ? 0.0 : v);
  return buf;
}

std::string formatNumbers(const std::vector<double>& v) {
  std::string out;
  for (double d : v) out += (out.empty() ? "" : " ") + formatNumber(d);
  return out;
}

// ------------------------------------------------ reporting, photos, reminders

// Photos and opened files match a shell-style pattern (* ? [..]); event
// names and reminder titles match exactly.
Evaluation evaluateService(const Condition& c, const rt::Journal* journal, std::size_t from) {
  Evaluation e;
  // These two channels get the pattern match below; the remaining ones need the whole value to be
  // equal.
  const bool pattern = c.property == "photo" || c.property == "share.file";
  std::vector<std::string> seen;
  if (journal)
    for (std::size_t i = from; i < journal->entries().size(); ++i) {
      const auto& entry = journal->entries()[i];
      if (entry.channel != c.property) continue;
      std::string value = entry.value, delay;
      if (c.property == "reminder") {
        // A reminder entry holds the title, a newline and the delay. Cutting at the last newline
        // keeps a title that has line breaks of its own in one piece.
        const auto cut = value.rfind('\n');
        if (cut != std::string::npos) {
          delay = value.substr(cut + 1);
          value = value.substr(0, cut);
        }
        seen.push_back("\"" + value + "\" after " + delay);
      } else {
        seen.push_back(value);
      }
      // With no flags set, * also matches across '/', so "*.png" accepts "a/b.png".
      const bool match = pattern ? ::fnmatch(c.subject.c_str(), value.c_str(), 0) == 0 : value == c.subject;
      // The delay is compared as text, and an empty expected value accepts whatever delay was
      // recorded. The loop goes on after a match so that the message can list the later entries
      // too.
      if (match && (c.expected.empty() || delay == c.expected)) e.ok = true;
    }
  if (seen.empty()) {
    e.actual = "none";
  } else {
    // The message keeps the last 12 values: with 15 seen, first is 3 and the text starts with
    // "..., " before the fourth.
    const std::size_t first = seen.size() > 12 ? seen.size() - 12 : 0;
    for (std::size_t i = first; i < seen.size(); ++i) e.actual += (i > first ? ", " : first ? "..., " : "") + seen[i];
  }
  return e;
}

}  // namespace

// ------------------------------------------------------------ evaluation

namespace {

// A value read from the world. The type decides which member counts: flag for Bool, numbers for
// Number and Vector, text for Text and Any.
struct Value {
  VT type = VT::Text;
  bool flag = false;
  std::vector<double> numbers;
  std::string text;
  bool absent = false;  // a preference that is not there
};

std::string show(const Value& v) {
  switch (v.type) {
    case VT::Bool: return v.flag ? "true" : "false";
    case VT::Number:
    case VT::Vector: return formatNumbers(v.numbers);
    default:
      if (v.absent) return "(absent)";
      return v.text.empty() ? "\"\"" : v.text;
  }
}

// The margin is 1e-6 up to a magnitude of 1 and grows with b beyond that: against 2000 it is
// 0.002.
bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

// Judges as many leading numbers as the condition gives, so a position compared with two numbers
// ignores z. With no wanted numbers, or fewer actual ones than wanted, the result is false for
// every operator, != included.
bool compareNumbers(const std::vector<double>& actual, const Condition& c, bool angle) {
  const auto& want = c.numbers;
  if (want.empty() || actual.size() < want.size()) return false;
  auto diff = [&](std::size_t i) {
    double d = actual[i] - want[i];
    // Takes the shortest way round the circle, so 359 and -1 differ by 0 and not by 360.
    if (angle) d = std::remainder(d, 360.0);
    return d;
  };
  switch (c.op) {
    case CompareOp::Eq:
    case CompareOp::Ne: {
      bool eq = true;
      for (std::size_t i = 0; i < want.size(); ++i)
        eq = eq && (angle ? std::fabs(diff(i)) <= 1e-6 : nearlyEqual(actual[i], want[i]));
      // One differing component is enough for != to hold; == needs all of them to agree.
      return c.op == CompareOp::Eq ? eq : !eq;
    }
    // The extra 1e-9 keeps a difference that sits right on the tolerance inside it: 0.4 - 0.3
    // comes out slightly above 0.1 in binary.
    case CompareOp::Near:
      for (std::size_t i = 0; i < want.size(); ++i)
        if (std::fabs(diff(i)) > c.tolerance + 1e-9) return false;
      return true;
    default: {
      if (actual.size() != 1 || want.size() != 1) return false;
      // Ordering uses the plain numbers, also for angles. A rotation arrives here within (-180,
      // 180], so "rotation > 180" cannot hold.
      const double a = actual[0], b = want[0];
      switch (c.op) {
        case CompareOp::Lt: return a < b;
        case CompareOp::Le: return a <= b;
        case CompareOp::Gt: return a > b;
        case CompareOp::Ge: return a >= b;
        default: return false;
      }
    }
  }
}

bool compare(const Value& v, const Condition& c, bool angle = false) {
  switch (v.type) {
    case VT::Bool: {
      // The parser lets only "true" and "false" through for this type, so anything that is not
      // "true" means false.
      const bool eq = v.flag == (c.expected == "true");
      return c.op == CompareOp::Ne ? !eq : eq;
    }
    case VT::Number:
    case VT::Vector: return compareNumbers(v.numbers, c, angle);
    default: {
      // Texts (and values of unknown kind) compare as numbers when both
      // sides are numbers, else as texts.
      auto nums = conditionNumbers(v.text);
      // Numeric reading wins over spelling, so a text "10" equals an expected "10.0". If either
      // side has a word that is not a number, the texts must match exactly, and an ordering
      // operator gives false.
      if (!c.numbers.empty() && !nums.empty() && !v.absent) return compareNumbers(nums, c, false);
      if (c.op == CompareOp::Eq) return v.text == c.expected;
      if (c.op == CompareOp::Ne) return v.text != c.expected;
      return false;
    }
  }
}

Value boolValue(bool b) {
  Value v;
  v.type = VT::Bool;
  v.flag = b;
  return v;
}
Value numberValue(std::vector<double> n, VT type = VT::Number) {
  Value v;
  v.type = type;
  v.numbers = std::move(n);
  return v;
}
Value textValue(std::string s) {
  Value v;
  v.type = VT::Text;
  v.text = std::move(s);
  return v;
}

// Entries of one journal channel since the mark, as "a, b, c" (the last
// few), or "nothing".
std::string channelSummary(const rt::Journal* j, const std::string& channel, std::size_t from,
                           const char* noun) {
  std::vector<std::string> seen;
  // Older entries than the kept ones are summarised as "...".
  const bool dropped = j && from < j->entries().first();
  if (j)
    for (auto it = j->entries().from(from); it != j->entries().end(); ++it)
      if (it->channel == channel) seen.push_back(it->value);
  if (seen.empty()) return std::string("no ") + noun + (dropped ? " among the kept entries" : "");
  std::string out = std::string(noun) + "s: ";
  const std::size_t first = seen.size() > 12 ? seen.size() - 12 : 0;
  if (first > 0 || dropped) out += "..., ";
  for (std::size_t i = first; i < seen.size(); ++i) out += (i > first ? ", " : "") + seen[i];
  return out;
}

// Brings an angle into (-180, 180], so a half turn has one spelling: 270 gives -90, and 540 gives
// -180 from the remainder and then 180.
double normalAngle(double deg) {
  double a = std::remainder(deg, 360.0);  // [-180, 180]
  if (a <= -180) a += 360;
  return a;
}

// Reads one property, component switch or component field of an object. An unknown object,
// component or field, or a missing image or text, sets problem and returns before any comparison,
// so the caller can tell "cannot be checked" from "false".
Evaluation evaluateObject(const Condition& c, rt::World& world) {
  Evaluation e;
  rt::Object* o = findScenarioObject(world, c.subject);
  if (!o) {
    e.problem = "unknown object '" + c.subject + "'";
    return e;
  }
  auto* image = o->find<rt::Image>();
  auto* text = o->find<rt::Text>();
  Value v;
  bool angle = false;
  const std::string& p = c.property;
  // A component name takes the property away from the built-in ones below: it is then either
  // "enabled" or a field of that component.
  if (!c.component.empty()) {
    rt::Component* comp = o->findByTypeName(c.component);
    if (!comp) {
      e.problem = "object '" + o->path() + "' has no " + c.component;
      return e;
    }
    if (p == "enabled") {
      v = boolValue(comp->enabled());
    } else {
      const rt::FieldEntry* f = comp->type().findField(p);
      if (!f || !f->describe) {
        e.problem = c.component + " has no readable field '" + p + "'";
        return e;
      }
      // The field describes itself as text. Marking it Any keeps the message from being tied to
      // one type and lets compare() try numbers first, then the spelling.
      v = textValue(f->describe(*comp));
      v.type = VT::Any;
    }
  } else if (p == "on") {
    v = boolValue(o->isOn());
  } else if (p == "visible") {
    // True when the object is active in the hierarchy; whether its picture really shows in the
    // frame is the question of the Drawn kind.
    v = boolValue(o->activeInTree());
  } else if (p.rfind("position", 0) == 0 || p.rfind("scale", 0) == 0) {
    // Position is taken in world space but scale is the object's own, without its parents. The
    // first letter is enough to tell the two apart here.
    const bool pos = p[0] == 'p';
    const rt::Vec3 x = pos ? o->worldPosition() : o->localScale();
    std::vector<double> n{x.x, x.y, x.z};
    // The parser admits only x, y or z after the dot, which keeps the index below within 0 to 2:
    // "position.y" gives 'y' - 'x' = 1.
    const auto dot = p.find('.');
    if (dot == std::string::npos) v = numberValue(n, VT::Vector);
    else v = numberValue({n[static_cast<std::size_t>(p[dot + 1] - 'x')]});
  } else if (p == "rotation") {
    v = numberValue({normalAngle(o->worldEuler().z)});
    // Makes == and ~= measure round the circle, so an expected 350 matches a normalised -10.
    angle = true;
  } else if (p == "alpha") {
    if (!image && !text) {
      e.problem = "object '" + o->path() + "' has no image or text";
      return e;
    }
    // When an object has both, the image's alpha is the one reported.
    v = numberValue({image ? image->color.a : text->color.a});
  } else if (p == "fill" || p == "sprite") {
    if (!image) {
      e.problem = "object '" + o->path() + "' has no image";
      return e;
    }
    v = p == "fill" ? numberValue({image->fillAmount}) : textValue(image->sprite.name);
  } else if (p == "text") {
    if (!text) {
      e.problem = "object '" + o->path() + "' has no text";
      return e;
    }
    v = textValue(text->text);
  } else if (p == "tag") {
    v = textValue(o->tag());
  } else if (p == "children") {
    v = numberValue({static_cast<double>(o->childCount())});
  }
  e.ok = compare(v, c, angle);
  e.actual = show(v);
  return e;
}

}  // namespace

namespace {

// Where an object stands in the depth-first drawing order: its top-level
// object's index, then each sibling index down to it.
std::vector<int> treePosition(rt::World& world, rt::Object* o) {
  std::vector<int> at;
  // Climbs from the object to its root, so the indices come out deepest first and are reversed at
  // the end. A drawOrder() of 2 under the root at index 1 gives {1, 2}.
  for (; o->parent(); o = o->parent()) at.push_back(o->drawOrder());
  const auto roots = world.roots();
  at.push_back(static_cast<int>(std::find(roots.begin(), roots.end(), o) - roots.begin()));
  std::reverse(at.begin(), at.end());
  return at;
}

// An object counts as gone as soon as it or any ancestor is waiting to be destroyed, since it goes
// away together with that ancestor.
bool inPlay(const rt::Object* o) {
  for (; o; o = o->parent())
    if (o->isDestroyPending()) return false;
  return true;
}

// A preference, absent or not.
Evaluation evaluatePref(const Condition& c, rt::World& world) {
  Evaluation e;
  // Starts out as absent, which also covers a world without a Preferences system.
  Value v = textValue("");
  v.type = VT::Any;
  v.absent = true;
  if (auto* prefs = world.findSystem<rt::Preferences>()) {
    auto it = prefs->all().find(c.subject);
    if (it != prefs->all().end()) {
      v.absent = false;
      // Whatever is not an int must be a string here: std::get throws on another alternative.
      if (auto* i = std::get_if<int>(&it->second)) v.text = std::to_string(*i);
      else v.text = std::get<std::string>(it->second);
    }
  }
  // A missing preference reads as the game reads it: 0 as a number,
  // "" as a text.
  const bool missingNumber = v.absent && !c.numbers.empty();
  // With nothing stored, "pref coins == 0" holds and reports "0 (absent)", while "pref name ==
  // Bob" compares with an empty text and reports "(absent)".
  if (missingNumber) {
    v.text = "0";
    v.absent = false;
  }
  e.ok = compare(v, c);
  e.actual = missingNumber ? "0 (absent)" : show(v);
  return e;
}

// A field of the game's state.
Evaluation evaluateGame(const Condition& c) {
  Evaluation e;
  auto* gm = game::GameManager::instance();
  if (!gm) {
    e.problem = "there is no GameManager";
    return e;
  }
  Value v;
  v.type = VT::Any;
  if (c.subject == "contact") {
    // The contact point goes through text like the other fields, so it is compared at the six
    // digits formatNumber keeps.
    v.text = formatNumbers({gm->contact.x, gm->contact.y});
  } else {
    const rt::FieldEntry* f = gm->type().findField(c.subject);
    if (!f || !f->describe) {
      e.problem = "GameManager has no readable field '" + c.subject + "'";
      return e;
    }
    v.text = f->describe(*gm);
  }
  e.ok = compare(v, c);
  e.actual = show(v);
  return e;
}

// A text in the log since the mark.
Evaluation evaluateLog(const Condition& c, rt::World& world, const Marks& marks) {
  Evaluation e;
  e.ok = world.log().contains(c.subject, marks.log);
  const auto& lines = world.log().lines();
  // The min keeps the unsigned subtraction from wrapping round when the mark lies beyond the
  // current total.
  const std::size_t n = lines.total() - std::min(marks.log, lines.total());
  e.actual = std::string(e.ok ? "found in " : "no such text in ") + std::to_string(n) + " log line" +
             (n == 1 ? "" : "s");
  // Lines older than the kept window cannot be searched: say so.
  if (!e.ok && marks.log < lines.first())
    e.actual += " (the oldest " + std::to_string(lines.first() - marks.log) + " no longer kept)";
  return e;
}

// An address opened since the mark.
Evaluation evaluateOpened(const Condition& c, rt::World& world, const Marks& marks) {
  Evaluation e;
  std::vector<std::string> urls;
  // Without system services the list stays empty and the answer is "nothing opened".
  if (auto* sys = world.findSystem<rt::SystemServices>())
    for (std::size_t i = marks.opened; i < sys->openedURLs().size(); ++i) urls.push_back(sys->openedURLs()[i]);
  e.ok = std::find(urls.begin(), urls.end(), c.subject) != urls.end();
  if (urls.empty()) e.actual = "nothing opened";
  else {
    e.actual = "opened: ";
    for (std::size_t i = 0; i < urls.size(); ++i) e.actual += (i ? ", " : "") + urls[i];
  }
  return e;
}

// The navigation stack, as "A,B".
Evaluation evaluateStack(const Condition& c) {
  Evaluation e;
  // Joined with bare commas because the parser strips white space from the expected list. No
  // navigation manager reads as an empty stack.
  std::string s;
  if (auto* nav = game::NavigationManager::instance())
    for (auto scene : nav->navigationStack) s += (s.empty() ? "" : ",") + std::string(game::toString(scene));
  Value v = textValue(s);
  e.ok = compare(v, c);
  e.actual = show(v);
  return e;
}

}  // namespace

// The first path part may name an object at any depth. Namesakes are ranked, and the first one
// under which the rest of the path exists is taken, so "A/B" can resolve through a second A when
// the first has no B.
rt::Object* findScenarioObject(rt::World& world, std::string_view path) {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  std::vector<rt::Object*> found;
  for (rt::Object* o : world.objectsNamed(first))
    if (inPlay(o)) found.push_back(o);
  // The running view's objects come first, then the rest in drawing order.
  if (found.size() > 1) {
    rt::Object* view = nullptr;
    if (auto* nav = game::NavigationManager::instance()) view = nav->runningScene;
    // A view on its way out gives its objects no precedence over the others.
    if (view && view->isDestroyPending()) view = nullptr;
    std::vector<std::pair<std::vector<int>, rt::Object*>> order;
    for (rt::Object* o : found) {
      std::vector<int> at = treePosition(world, o);
      // The leading 0 or 1 puts the running view's objects ahead. Vectors compare element by
      // element and a prefix sorts first, so a parent comes before its descendants: {0, 1} before
      // {0, 1, 2}.
      at.insert(at.begin(), view && (o == view || o->isDescendantOf(view)) ? 0 : 1);
      order.emplace_back(std::move(at), o);
    }
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i) found[i] = order[i].second;
  }
  for (rt::Object* o : found) {
    if (rest.empty()) return o;
    if (rt::Object* r = o->findPath(rest); r && !r->isDestroyPending()) return r;
  }
  return nullptr;
}

std::string runningViewName() {
  auto* nav = game::NavigationManager::instance();
  if (!nav || !nav->runningScene || nav->runningScene->isDestroyPending()) return "";
  return nav->runningScene->name();
}

Evaluation evaluate(const Condition& c, rt::World& world, const Marks& marks, rt::Renderer* renderer) {
  Evaluation e;
  // May be null when the world has no journal; the branches below that use it then report that
  // nothing was recorded.
  const rt::Journal* journal = world.findSystem<rt::Journal>();
  switch (c.kind) {
    case Kind::View: {
      Value v = textValue(runningViewName());
      e.ok = compare(v, c);
      e.actual = show(v);
      break;
    }
    case Kind::Stack: e = evaluateStack(c); break;
    case Kind::Time: {
      Value v = numberValue({world.clock().time()});
      e.ok = compare(v, c);
      e.actual = show(v);
      break;
    }
    case Kind::Pref: e = evaluatePref(c, world); break;
    case Kind::Remote: {
      auto* remote = world.findSystem<rt::RemoteSettings>();
      // Without remote settings a key reads as false, so "remote KEY == false" holds.
      Value v = boolValue(remote && remote->getBool(c.subject));
      e.ok = compare(v, c);
      e.actual = show(v);
      break;
    }
    case Kind::Game: e = evaluateGame(c); break;
    case Kind::Object: e = evaluateObject(c, world); break;
    case Kind::Played:
    case Kind::Particle: {
      // The channel name doubles as the noun of the message, as in "cues: a, b" or "no particle".
      const std::string channel = c.kind == Kind::Played ? "cue" : "particle";
      e.ok = journal && journal->has(channel, c.subject, marks.journal);
      e.actual = channelSummary(journal, channel, marks.journal, channel.c_str());
      break;
    }
    case Kind::Loop: {
      // A loop is a present state, so the marks play no part; a source without a recorded state
      // counts as off.
      const std::string state = journal ? journal->state("loop." + c.subject, "off") : "off";
      e.ok = state == c.expected;
      e.actual = state;
      break;
    }
    case Kind::LogContains: e = evaluateLog(c, world, marks); break;
    case Kind::Service: e = evaluateService(c, journal, marks.journal); break;
    case Kind::Ads:
      return evaluateAdCondition(c, world, marks);
    case Kind::Pause: e = evaluatePauseCondition(c, world); break;
    case Kind::Drawn: e = evaluateDrawn(c, world, renderer); break;
    case Kind::Opened: e = evaluateOpened(c, world, marks); break;
  }
  // With a problem set the result stays as it is: "not" applied to an unknown object must not turn
  // into a pass.
  if (c.negated && e.problem.empty()) e.ok = !e.ok;
  return e;
}

}  // namespace app
