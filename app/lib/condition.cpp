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

namespace app {

namespace {

using Kind = Condition::Kind;
using VT = Condition::ValueType;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Reads a double that is the whole of `s`.
std::optional<double> toNumber(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [p, ec] = rt::fromChars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Space-separated numbers; empty when any word is not a number.
std::vector<double> toNumbers(std::string_view s) {
  std::vector<double> out;
  s = trim(s);
  while (!s.empty()) {
    std::size_t end = 0;
    while (end < s.size() && !isSpace(s[end])) ++end;
    auto n = toNumber(s.substr(0, end));
    if (!n) return {};
    out.push_back(*n);
    s = trim(s.substr(end));
  }
  return out;
}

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

// A word, or a double-quoted string (\" and \\ escape), from the front of
// `s`; a word ends at white space or at `stopAt` characters.
struct Word {
  std::string text;
  bool quoted = false;
  bool present = false;
};

Word takeWord(std::string_view& s, std::string_view stopAt = "") {
  Word w;
  s = trim(s);
  if (s.empty()) return w;
  w.present = true;
  if (s.front() == '"') {
    std::size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      w.text += s[i];
    }
    if (i >= s.size()) throw ConditionError("a quoted text is not closed");
    w.quoted = true;
    s.remove_prefix(i + 1);
    return w;
  }
  std::size_t i = 0;
  while (i < s.size() && !isSpace(s[i]) && stopAt.find(s[i]) == std::string_view::npos) ++i;
  w.text = std::string(s.substr(0, i));
  s.remove_prefix(i);
  return w;
}

// The rest of the text: one quoted string, or everything as written.
std::string restValue(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '"') {
    std::string_view copy = s;
    Word w = takeWord(copy);
    if (!trim(copy).empty()) throw ConditionError("unexpected text after the quoted value");
    return w.text;
  }
  return std::string(s);
}

std::optional<CompareOp> takeOp(std::string_view& s) {
  s = trim(s);
  static const std::pair<const char*, CompareOp> ops[] = {
      {"==", CompareOp::Eq}, {"!=", CompareOp::Ne}, {"<=", CompareOp::Le}, {">=", CompareOp::Ge},
      {"~=", CompareOp::Near}, {"<", CompareOp::Lt}, {">", CompareOp::Gt}};
  for (auto& [text, op] : ops) {
    const std::size_t n = std::char_traits<char>::length(text);
    if (s.substr(0, n) == text) {
      s.remove_prefix(n);
      return op;
    }
  }
  return std::nullopt;
}

bool ordering(CompareOp op) {
  return op == CompareOp::Lt || op == CompareOp::Le || op == CompareOp::Gt || op == CompareOp::Ge;
}

const char* opText(CompareOp op) {
  switch (op) {
    case CompareOp::Eq: return "==";
    case CompareOp::Ne: return "!=";
    case CompareOp::Lt: return "<";
    case CompareOp::Le: return "<=";
    case CompareOp::Gt: return ">";
    case CompareOp::Ge: return ">=";
    case CompareOp::Near: return "~=";
  }
  return "==";
}

// Reads "OP VALUE" (or nothing, for a boolean) into `c` and checks that the
// value fits the type.
void readComparison(Condition& c, std::string_view rest, const std::string& what) {
  rest = trim(rest);
  if (rest.empty()) {
    if (c.type != VT::Bool) throw ConditionError(what + " needs an operator and a value");
    c.op = CompareOp::Eq;
    c.expected = "true";
    return;
  }
  auto op = takeOp(rest);
  if (!op) throw ConditionError("expected an operator (== != < <= > >= ~=) after " + what);
  c.op = *op;
  std::string_view value = trim(rest);
  if (c.op == CompareOp::Near) {
    // "V tol T": the last "tol" word sets the tolerance.
    const auto pos = value.rfind(" tol ");
    if (pos != std::string_view::npos) {
      auto t = toNumber(value.substr(pos + 5));
      if (!t || *t < 0) throw ConditionError("expected a tolerance (0 or more) after 'tol'");
      c.tolerance = *t;
      value = trim(value.substr(0, pos));
    }
  }
  c.expected = restValue(value);
  c.numbers = toNumbers(c.expected);

  switch (c.type) {
    case VT::Bool:
      if (c.op != CompareOp::Eq && c.op != CompareOp::Ne)
        throw ConditionError(what + " is true or false: compare it with == or !=");
      if (c.expected != "true" && c.expected != "false")
        throw ConditionError(what + " is true or false, not '" + c.expected + "'");
      break;
    case VT::Text:
      if (c.op != CompareOp::Eq && c.op != CompareOp::Ne)
        throw ConditionError(what + " is a text: compare it with == or !=");
      break;
    case VT::Number:
      if (c.numbers.size() != 1) throw ConditionError(what + " is a number, not '" + c.expected + "'");
      break;
    case VT::Vector:
      if (ordering(c.op)) throw ConditionError(what + " is a vector: compare it with ==, != or ~=");
      if (c.numbers.size() < 2 || c.numbers.size() > 3)
        throw ConditionError(what + " is a vector: give 2 or 3 numbers, not '" + c.expected + "'");
      break;
    case VT::Any:
      if ((ordering(c.op) || c.op == CompareOp::Near) && c.numbers.empty())
        throw ConditionError(std::string(opText(c.op)) + " needs a number, not '" + c.expected + "'");
      break;
  }
  if (c.expected.empty() && c.type != VT::Text && c.type != VT::Any)
    throw ConditionError(what + " needs a value after " + opText(c.op));
}

const std::map<std::string, VT>& objectProperties() {
  static const std::map<std::string, VT> props = {
      {"on", VT::Bool},     {"visible", VT::Bool},   {"position", VT::Vector},
      {"scale", VT::Vector},    {"rotation", VT::Number}, {"alpha", VT::Number},
      {"fill", VT::Number},     {"children", VT::Number}, {"sprite", VT::Text},
      {"text", VT::Text},       {"tag", VT::Text},
  };
  return props;
}

// Part names that stand for the built-in components, as in templates.
std::string componentClass(const std::string& name) {
  static const std::map<std::string, std::string> parts = {
      {"image", "Image"},       {"text", "Text"},      {"button", "Button"},
      {"collider", "BoxCollider"}, {"body", "RigidBody"}, {"audio", "AudioSource"},
  };
  auto it = parts.find(name);
  return it == parts.end() ? name : it->second;
}

void parseObjectCondition(Condition& c, std::string_view s) {
  c.kind = Kind::Object;
  std::string_view lhs = trim(s);
  std::string objectName;
  if (!lhs.empty() && lhs.front() == '"') {
    Word w = takeWord(lhs);
    objectName = w.text;
    if (lhs.empty() || lhs.front() != '.') throw ConditionError("expected .PROPERTY after the object name");
  } else {
    std::size_t dot = lhs.find('.');
    std::size_t end = 0;
    while (end < lhs.size() && !isSpace(lhs[end]) && std::string_view("=!<>~").find(lhs[end]) == std::string_view::npos) ++end;
    if (dot == std::string_view::npos || dot >= end)
      throw ConditionError("unknown condition '" + std::string(lhs.substr(0, end)) + "'");
    objectName = std::string(lhs.substr(0, dot));
    lhs.remove_prefix(dot);
  }
  if (objectName.empty()) throw ConditionError("missing object name before '.'");
  lhs.remove_prefix(1);  // the dot
  Word chain = takeWord(lhs, "=!<>~");
  std::vector<std::string> parts;
  {
    std::string_view rest = chain.text;
    while (true) {
      auto dot = rest.find('.');
      parts.emplace_back(rest.substr(0, dot));
      if (dot == std::string_view::npos) break;
      rest.remove_prefix(dot + 1);
    }
  }
  for (auto& p : parts)
    if (p.empty()) throw ConditionError("missing property name in '" + objectName + "." + chain.text + "'");
  c.subject = objectName;
  const std::string what = objectName + "." + chain.text;
  if (parts.size() == 1) {
    auto it = objectProperties().find(parts[0]);
    if (it == objectProperties().end())
      throw ConditionError("unknown property '" + parts[0] + "' (on, visible, position, scale, "
                           "rotation, alpha, fill, sprite, text, tag, children, or COMPONENT.enabled)");
    c.property = parts[0];
    c.type = it->second;
  } else if (parts.size() == 2 && (parts[0] == "position" || parts[0] == "scale") &&
             (parts[1] == "x" || parts[1] == "y" || parts[1] == "z")) {
    c.property = parts[0] + "." + parts[1];
    c.type = VT::Number;
  } else if (parts.size() == 2) {
    c.component = componentClass(parts[0]);
    c.property = parts[1];
    c.type = parts[1] == "enabled" ? VT::Bool : VT::Any;
  } else {
    throw ConditionError("too many parts in '" + what + "' (object names with dots need quotes)");
  }
  readComparison(c, lhs, what);
}

}  // namespace

// ------------------------------------------------ reporting, photos, reminders

namespace {
bool parseServiceCondition(Condition& c, const std::string& kw, std::string_view& probe) {
  auto named = [&](const char* channel, const char* usage) {
    c.kind = Kind::Service;
    c.property = channel;
    Word w = takeWord(probe);
    if (!w.present || w.text.empty() || !trim(probe).empty()) throw ConditionError(std::string("expected: ") + usage);
    c.subject = w.text;
  };
  if (kw == "analytics") {
    Word which = takeWord(probe);
    if (which.text != "sent" && which.text != "queued") throw ConditionError("expected: analytics sent|queued \"NAME\"");
    named(which.text == "sent" ? "analytics.sent" : "analytics.queued", "analytics sent|queued \"NAME\"");
  } else if (kw == "photo") {
    if (takeWord(probe).text != "saved") throw ConditionError("expected: photo saved \"PATTERN\"");
    named("photo", "photo saved \"PATTERN\"");
  } else if (kw == "file") {
    if (takeWord(probe).text != "opened") throw ConditionError("expected: file opened \"PATTERN\"");
    named("share.file", "file opened \"PATTERN\"");
  } else if (kw == "reminder") {
    c.kind = Kind::Service;
    c.property = "reminder";
    Word title = takeWord(probe);
    if (!title.present || title.text.empty()) throw ConditionError("expected: reminder \"TITLE\" [after SECONDS]");
    c.subject = title.text;
    if (!trim(probe).empty()) {
      Word after = takeWord(probe);
      Word secs = takeWord(probe);
      char* end = nullptr;
      const long long v = secs.present ? std::strtoll(secs.text.c_str(), &end, 10) : -1;
      if (after.text != "after" || !secs.present || !end || *end || v < 0 || !trim(probe).empty())
        throw ConditionError("expected: reminder \"TITLE\" [after SECONDS]");
      c.expected = secs.text;
    }
  } else {
    return false;
  }
  return true;
}

// Photos and opened files match a shell-style pattern (* ? [..]); event
// names and reminder titles match exactly.
Evaluation evaluateService(const Condition& c, const rt::Journal* journal, std::size_t from) {
  Evaluation e;
  const bool pattern = c.property == "photo" || c.property == "share.file";
  std::vector<std::string> seen;
  if (journal)
    for (std::size_t i = from; i < journal->entries().size(); ++i) {
      const auto& entry = journal->entries()[i];
      if (entry.channel != c.property) continue;
      std::string value = entry.value, delay;
      if (c.property == "reminder") {
        const auto cut = value.rfind('\n');
        if (cut != std::string::npos) {
          delay = value.substr(cut + 1);
          value = value.substr(0, cut);
        }
        seen.push_back("\"" + value + "\" after " + delay);
      } else {
        seen.push_back(value);
      }
      const bool match = pattern ? ::fnmatch(c.subject.c_str(), value.c_str(), 0) == 0 : value == c.subject;
      if (match && (c.expected.empty() || delay == c.expected)) e.ok = true;
    }
  if (seen.empty()) {
    e.actual = "none";
  } else {
    const std::size_t first = seen.size() > 12 ? seen.size() - 12 : 0;
    for (std::size_t i = first; i < seen.size(); ++i) e.actual += (i > first ? ", " : first ? "..., " : "") + seen[i];
  }
  return e;
}
}  // namespace

Condition parseCondition(std::string_view input) {
  Condition c;
  std::string_view s = trim(input);
  c.text = std::string(s);
  if (s.empty()) throw ConditionError("missing condition");
  std::string_view probe = s;
  Word first = takeWord(probe);
  if (!first.quoted && first.text == "not") {
    // Checked before going in, so a line of many "not"s never recurses.
    std::string_view after = probe;
    if (Word second = takeWord(after); !second.quoted && second.text == "not")
      throw ConditionError("'not not' is not allowed");
    Condition inner = parseCondition(probe);
    inner.negated = true;
    inner.text = c.text;
    return inner;
  }
  if (first.quoted) {
    parseObjectCondition(c, s);
    return c;
  }
  const std::string& kw = first.text;
  auto keyed = [&](Kind kind, VT type, const char* keyWhat) {
    c.kind = kind;
    c.type = type;
    Word key = takeWord(probe, "=!<>~");
    if (!key.present || key.text.empty()) throw ConditionError(kw + " needs " + keyWhat);
    c.subject = key.text;
    readComparison(c, probe, kw + " " + key.text);
  };
  auto single = [&](Kind kind, const char* what) {
    c.kind = kind;
    Word w = takeWord(probe);
    if (!w.present || w.text.empty()) throw ConditionError(kw + " needs " + what);
    if (!trim(probe).empty())
      throw ConditionError("unexpected '" + std::string(trim(probe)) + "' after " + kw + " " + w.text);
    c.subject = w.text;
  };
  if (kw == "view" || kw == "stack" || kw == "time") {
    c.kind = kw == "view" ? Kind::View : kw == "stack" ? Kind::Stack : Kind::Time;
    c.type = kw == "time" ? VT::Number : VT::Text;
    readComparison(c, probe, kw);
    if (c.kind == Kind::Stack) {  // "A, B" and "A,B" mean the same
      std::string norm;
      for (char ch : c.expected)
        if (!isSpace(ch)) norm += ch;
      c.expected = norm;
    }
  } else if (kw == "pref") {
    keyed(Kind::Pref, VT::Any, "a key");
  } else if (kw == "remote") {
    keyed(Kind::Remote, VT::Bool, "a key");
  } else if (kw == "game") {
    keyed(Kind::Game, VT::Any, "a field name");
  } else if (kw == "played") {
    single(Kind::Played, "a cue name");
  } else if (kw == "particle") {
    single(Kind::Particle, "a particle kind");
  } else if (kw == "loop") {
    c.kind = Kind::Loop;
    Word src = takeWord(probe);
    Word state = takeWord(probe);
    if (!src.present || !state.present || (state.text != "on" && state.text != "off") ||
        !trim(probe).empty())
      throw ConditionError("expected: loop SOURCE on|off");
    c.subject = src.text;
    c.expected = state.text;
  } else if (kw == "log") {
    Word contains = takeWord(probe);
    if (contains.text != "contains") throw ConditionError("expected: log contains \"TEXT\"");
    c.kind = Kind::LogContains;
    c.subject = restValue(probe);
    if (c.subject.empty()) throw ConditionError("log contains needs a text");
  } else if (isPauseCondition(kw)) {
    parsePauseCondition(c, kw, std::string(trim(probe)));
  } else if (isAdCondition(kw)) {
    parseAdCondition(c, std::string(trim(s)));
  } else if (kw == "drawn") {
    single(Kind::Drawn, "an object");
  } else if (kw == "opened") {
    c.kind = Kind::Opened;
    c.subject = restValue(probe);
    if (c.subject.empty()) throw ConditionError("opened needs an address");
  } else if (parseServiceCondition(c, kw, probe)) {
  } else {
    parseObjectCondition(c, s);
  }
  return c;
}

// ------------------------------------------------------------ evaluation

namespace {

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

bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

bool compareNumbers(const std::vector<double>& actual, const Condition& c, bool angle) {
  const auto& want = c.numbers;
  if (want.empty() || actual.size() < want.size()) return false;
  auto diff = [&](std::size_t i) {
    double d = actual[i] - want[i];
    if (angle) d = std::remainder(d, 360.0);
    return d;
  };
  switch (c.op) {
    case CompareOp::Eq:
    case CompareOp::Ne: {
      bool eq = true;
      for (std::size_t i = 0; i < want.size(); ++i)
        eq = eq && (angle ? std::fabs(diff(i)) <= 1e-6 : nearlyEqual(actual[i], want[i]));
      return c.op == CompareOp::Eq ? eq : !eq;
    }
    case CompareOp::Near:
      for (std::size_t i = 0; i < want.size(); ++i)
        if (std::fabs(diff(i)) > c.tolerance + 1e-9) return false;
      return true;
    default: {
      if (actual.size() != 1 || want.size() != 1) return false;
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
      const bool eq = v.flag == (c.expected == "true");
      return c.op == CompareOp::Ne ? !eq : eq;
    }
    case VT::Number:
    case VT::Vector: return compareNumbers(v.numbers, c, angle);
    default: {
      // Texts (and values of unknown kind) compare as numbers when both
      // sides are numbers, else as texts.
      auto nums = toNumbers(v.text);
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

double normalAngle(double deg) {
  double a = std::remainder(deg, 360.0);  // [-180, 180]
  if (a <= -180) a += 360;
  return a;
}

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
      v = textValue(f->describe(*comp));
      v.type = VT::Any;
    }
  } else if (p == "on") {
    v = boolValue(o->isOn());
  } else if (p == "visible") {
    v = boolValue(o->activeInTree());
  } else if (p.rfind("position", 0) == 0 || p.rfind("scale", 0) == 0) {
    const bool pos = p[0] == 'p';
    const rt::Vec3 x = pos ? o->worldPosition() : o->localScale();
    std::vector<double> n{x.x, x.y, x.z};
    const auto dot = p.find('.');
    if (dot == std::string::npos) v = numberValue(n, VT::Vector);
    else v = numberValue({n[static_cast<std::size_t>(p[dot + 1] - 'x')]});
  } else if (p == "rotation") {
    v = numberValue({normalAngle(o->worldEuler().z)});
    angle = true;
  } else if (p == "alpha") {
    if (!image && !text) {
      e.problem = "object '" + o->path() + "' has no image or text";
      return e;
    }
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
  for (; o->parent(); o = o->parent()) at.push_back(o->drawOrder());
  const auto roots = world.roots();
  at.push_back(static_cast<int>(std::find(roots.begin(), roots.end(), o) - roots.begin()));
  std::reverse(at.begin(), at.end());
  return at;
}

bool inPlay(const rt::Object* o) {
  for (; o; o = o->parent())
    if (o->isDestroyPending()) return false;
  return true;
}

}  // namespace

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
    if (view && view->isDestroyPending()) view = nullptr;
    std::vector<std::pair<std::vector<int>, rt::Object*>> order;
    for (rt::Object* o : found) {
      std::vector<int> at = treePosition(world, o);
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
  const rt::Journal* journal = world.findSystem<rt::Journal>();
  switch (c.kind) {
    case Kind::View: {
      Value v = textValue(runningViewName());
      e.ok = compare(v, c);
      e.actual = show(v);
      break;
    }
    case Kind::Stack: {
      std::string s;
      if (auto* nav = game::NavigationManager::instance())
        for (auto scene : nav->navigationStack) s += (s.empty() ? "" : ",") + std::string(game::toString(scene));
      Value v = textValue(s);
      e.ok = compare(v, c);
      e.actual = show(v);
      break;
    }
    case Kind::Time: {
      Value v = numberValue({world.clock().time()});
      e.ok = compare(v, c);
      e.actual = show(v);
      break;
    }
    case Kind::Pref: {
      Value v = textValue("");
      v.type = VT::Any;
      v.absent = true;
      if (auto* prefs = world.findSystem<rt::Preferences>()) {
        auto it = prefs->all().find(c.subject);
        if (it != prefs->all().end()) {
          v.absent = false;
          if (auto* i = std::get_if<int>(&it->second)) v.text = std::to_string(*i);
          else v.text = std::get<std::string>(it->second);
        }
      }
      // A missing preference reads as the game reads it: 0 as a number,
      // "" as a text.
      const bool missingNumber = v.absent && !c.numbers.empty();
      if (missingNumber) {
        v.text = "0";
        v.absent = false;
      }
      e.ok = compare(v, c);
      e.actual = missingNumber ? "0 (absent)" : show(v);
      break;
    }
    case Kind::Remote: {
      auto* remote = world.findSystem<rt::RemoteSettings>();
      Value v = boolValue(remote && remote->getBool(c.subject));
      e.ok = compare(v, c);
      e.actual = show(v);
      break;
    }
    case Kind::Game: {
      auto* gm = game::GameManager::instance();
      if (!gm) {
        e.problem = "there is no GameManager";
        break;
      }
      Value v;
      v.type = VT::Any;
      if (c.subject == "contact") {
        v.text = formatNumbers({gm->contact.x, gm->contact.y});
      } else {
        const rt::FieldEntry* f = gm->type().findField(c.subject);
        if (!f || !f->describe) {
          e.problem = "GameManager has no readable field '" + c.subject + "'";
          break;
        }
        v.text = f->describe(*gm);
      }
      e.ok = compare(v, c);
      e.actual = show(v);
      break;
    }
    case Kind::Object: e = evaluateObject(c, world); break;
    case Kind::Played:
    case Kind::Particle: {
      const std::string channel = c.kind == Kind::Played ? "cue" : "particle";
      e.ok = journal && journal->has(channel, c.subject, marks.journal);
      e.actual = channelSummary(journal, channel, marks.journal, channel.c_str());
      break;
    }
    case Kind::Loop: {
      const std::string state = journal ? journal->state("loop." + c.subject, "off") : "off";
      e.ok = state == c.expected;
      e.actual = state;
      break;
    }
    case Kind::LogContains: {
      e.ok = world.log().contains(c.subject, marks.log);
      const auto& lines = world.log().lines();
      const std::size_t n = lines.total() - std::min(marks.log, lines.total());
      e.actual = std::string(e.ok ? "found in " : "no such text in ") + std::to_string(n) + " log line" +
                 (n == 1 ? "" : "s");
      // Lines older than the kept window cannot be searched: say so.
      if (!e.ok && marks.log < lines.first())
        e.actual += " (the oldest " + std::to_string(lines.first() - marks.log) + " no longer kept)";
      break;
    }
    case Kind::Service: e = evaluateService(c, journal, marks.journal); break;
    case Kind::Ads:
      return evaluateAdCondition(c, world, marks);
    case Kind::Pause: e = evaluatePauseCondition(c, world); break;
    case Kind::Drawn: e = evaluateDrawn(c, world, renderer); break;
    case Kind::Opened: {
      std::vector<std::string> urls;
      if (auto* sys = world.findSystem<rt::SystemServices>())
        for (std::size_t i = marks.opened; i < sys->openedURLs().size(); ++i) urls.push_back(sys->openedURLs()[i]);
      e.ok = std::find(urls.begin(), urls.end(), c.subject) != urls.end();
      if (urls.empty()) e.actual = "nothing opened";
      else {
        e.actual = "opened: ";
        for (std::size_t i = 0; i < urls.size(); ++i) e.actual += (i ? ", " : "") + urls[i];
      }
      break;
    }
  }
  if (c.negated && e.problem.empty()) e.ok = !e.ok;
  return e;
}

}  // namespace app
