/*
 * Turns one line of a scenario script into a Condition, or throws ConditionError with the reason.
 * parseCondition() handles "not" and a quoted start, parseWordCondition() chooses by the first
 * word, and what matches no keyword is read as an object property. The helpers share a string_view
 * that takeWord() and takeOp() shorten from the front, so the order of calls is the order of the
 * grammar. readComparison() finishes conditions that have an operator and relies on the type
 * having been set before. conditionNumbers() also serves the evaluation, so both sides of a
 * comparison read numbers alike.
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
#include "app/lib/pause_script.h"
#include "core/game_manager.h"
#include "core/navigation_manager.h"
#include "platform/math/parse_number.h"
#include "platform/scene/journal.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

// Reading a condition: its words, its comparison and what it is about.
namespace app {

namespace {

using Kind = Condition::Kind;
using VT = Condition::ValueType;

// A fixed set of characters, independent of the locale and well defined for negative char values,
// which std::isspace is not.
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
  // A leading plus is dropped by hand because from_chars style parsing does not accept one.
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [p, ec] = rt::fromChars(s.data(), s.data() + s.size(), v);
  // Leftover characters make it no number, so "3px" stays a text. Infinity and NaN are refused as
  // well, which keeps them out of the comparisons.
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}


// A word, or a double-quoted string (\" and \\ escape), from the front of
// `s`; a word ends at white space or at `stopAt` characters.
struct Word {
  std::string text;
  bool quoted = false;
  bool present = false;
};

// Takes one word off the front of `s` and leaves `s` right behind it. `present` tells a missing
// word from an empty one: "" in quotes, or a stop character at the very start, gives a present
// word with empty text, so callers that need a name check both.
Word takeWord(std::string_view& s, std::string_view stopAt = "") {
  Word w;
  s = trim(s);
  if (s.empty()) return w;
  w.present = true;
  if (s.front() == '"') {
    std::size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
      // The character after a backslash is taken literally, so \n in quotes yields the letter n
      // and not a line break. It also keeps an escaped quote from ending the loop.
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      w.text += s[i];
    }
    if (i >= s.size()) throw ConditionError("a quoted text is not closed");
    w.quoted = true;
    // Stops directly behind the closing quote without skipping spaces, so a caller can see whether
    // a dot follows at once.
    s.remove_prefix(i + 1);
    return w;
  }
  // Stop characters let an operator touch the word: from "coins>=5" this takes "coins" and leaves
  // ">=5".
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
    // Unquoted text keeps its inner spaces, so "Cat View" needs no quotes. Once a quote opens the
    // value, it must close and nothing may follow it.
    std::string_view copy = s;
    Word w = takeWord(copy);
    if (!trim(copy).empty()) throw ConditionError("unexpected text after the quoted value");
    return w.text;
  }
  return std::string(s);
}

std::optional<CompareOp> takeOp(std::string_view& s) {
  s = trim(s);
  // The two-character operators come before < and >. In the other order "<= 5" would be read as <
  // with the value "= 5".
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
  // A single "=" ends up here too, and the caller then lists the operators it accepts.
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
  // A bare boolean such as "ball.visible" means "== true"; the other types need a comparison
  // written out.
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
    // "1 2 tol 0.5" becomes the value "1 2" with tolerance 0.5; the 5 is the length of " tol "
    // with its spaces. Without the word the default tolerance of the Condition stays.
    if (pos != std::string_view::npos) {
      auto t = toNumber(value.substr(pos + 5));
      if (!t || *t < 0) throw ConditionError("expected a tolerance (0 or more) after 'tol'");
      c.tolerance = *t;
      value = trim(value.substr(0, pos));
    }
  }
  c.expected = restValue(value);
  // Filled in for every type, texts included, because compare() uses numbers when both sides have
  // them.
  c.numbers = conditionNumbers(c.expected);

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
      // Exactly one number, so both "1 2" and an empty value are refused here.
      if (c.numbers.size() != 1) throw ConditionError(what + " is a number, not '" + c.expected + "'");
      break;
    case VT::Vector:
      // Two numbers are accepted for a three-part vector; the evaluation then leaves z out of the
      // comparison.
      if (ordering(c.op)) throw ConditionError(what + " is a vector: compare it with ==, != or ~=");
      if (c.numbers.size() < 2 || c.numbers.size() > 3)
        throw ConditionError(what + " is a vector: give 2 or 3 numbers, not '" + c.expected + "'");
      break;
    case VT::Any:
      // The type of a preference or field is not known while parsing, so == and != accept any
      // text, while the operators that need arithmetic insist on numbers.
      if ((ordering(c.op) || c.op == CompareOp::Near) && c.numbers.empty())
        throw ConditionError(std::string(opText(c.op)) + " needs a number, not '" + c.expected + "'");
      break;
  }
  if (c.expected.empty() && c.type != VT::Text && c.type != VT::Any)
    throw ConditionError(what + " needs a value after " + opText(c.op));
}

// Property names and the types their values are checked against. A name added here needs a branch
// in evaluateObject() as well; without one it would be compared as an empty text.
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
  // Other names pass through unchanged and are looked up as component type names during
  // evaluation.
  return it == parts.end() ? name : it->second;
}

// Reads NAME.PROPERTY, NAME.position.x, NAME.COMPONENT.enabled or NAME.COMPONENT.FIELD, followed
// by a comparison. An unquoted name ends at its first dot, so names with dots or spaces have to be
// quoted.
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
    // `end` marks where the first token stops, at white space or an operator. A dot beyond it
    // belongs to the value: "foo == 1.5" is reported as unknown condition 'foo', not as an object
    // named "foo == 1".
    std::size_t end = 0;
    while (end < lhs.size() && !isSpace(lhs[end]) && std::string_view("=!<>~").find(lhs[end]) == std::string_view::npos) ++end;
    if (dot == std::string_view::npos || dot >= end)
      throw ConditionError("unknown condition '" + std::string(lhs.substr(0, end)) + "'");
    objectName = std::string(lhs.substr(0, dot));
    lhs.remove_prefix(dot);
  }
  if (objectName.empty()) throw ConditionError("missing object name before '.'");
  // Both ways of reading the name leave the dot at the front, which makes this removal valid.
  lhs.remove_prefix(1);  // the dot
  Word chain = takeWord(lhs, "=!<>~");
  std::vector<std::string> parts;
  {
    std::string_view rest = chain.text;
    // Splits at every dot and keeps empty pieces: "position.x" gives two parts, and "a..b" gives
    // an empty one that is refused below.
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
    // This case is tested before the component case, so position.x means the coordinate and not
    // field x of a component called position. The evaluation picks the axis from the letter after
    // the dot.
    c.property = parts[0] + "." + parts[1];
    c.type = VT::Number;
  } else if (parts.size() == 2) {
    c.component = componentClass(parts[0]);
    c.property = parts[1];
    // A field's existence and kind are known only once the object is there, so the operator gets
    // the loose check of Any.
    c.type = parts[1] == "enabled" ? VT::Bool : VT::Any;
  } else {
    throw ConditionError("too many parts in '" + what + "' (object names with dots need quotes)");
  }
  readComparison(c, lhs, what);
}

}  // namespace

// Space-separated numbers; empty when any word is not a number.
std::vector<double> conditionNumbers(std::string_view s) {
  std::vector<double> out;
  s = trim(s);
  while (!s.empty()) {
    std::size_t end = 0;
    while (end < s.size() && !isSpace(s[end])) ++end;
    auto n = toNumber(s.substr(0, end));
    // One word that is no number discards those already read: "3 apples" gives an empty list, not
    // {3}.
    if (!n) return {};
    out.push_back(*n);
    s = trim(s.substr(end));
  }
  return out;
}

// ------------------------------------------------ reporting, photos, reminders

namespace {
// Returns false without touching the condition or the text when the keyword is none of its own, so
// the caller can go on to read an object. A recognised keyword with a wrong continuation throws
// instead.
bool parseServiceCondition(Condition& c, const std::string& kw, std::string_view& probe) {
  auto named = [&](const char* channel, const char* usage) {
    c.kind = Kind::Service;
    // The property carries the journal channel, which evaluateService() compares with the channel
    // of the entries.
    c.property = channel;
    Word w = takeWord(probe);
    // Rejects a missing name, an empty one in quotes, and anything left over behind it.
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
    // Without "after" the expected value stays empty, and the evaluation then accepts any delay.
    if (!trim(probe).empty()) {
      Word after = takeWord(probe);
      Word secs = takeWord(probe);
      char* end = nullptr;
      // Whole seconds of 0 or more: for "1.5" or "5s" strtoll stops early, *end is not the
      // terminator, and the condition is refused.
      const long long v = secs.present ? std::strtoll(secs.text.c_str(), &end, 10) : -1;
      if (after.text != "after" || !secs.present || !end || *end || v < 0 || !trim(probe).empty())
        throw ConditionError("expected: reminder \"TITLE\" [after SECONDS]");
      // Kept as written, since the evaluation compares the delay as text: "060" does not match a
      // recorded "60".
      c.expected = secs.text;
    }
  } else {
    return false;
  }
  return true;
}
}  // namespace

namespace {

// A condition that starts with a word (`kw`, taken from `probe`): view,
// stack, time, pref, remote, game, played, particle, loop, log, the pause,
// ad and service words, opened; anything else names an object (`s` is the
// whole condition).
void parseWordCondition(Condition& c, const std::string& kw, std::string_view& probe, std::string_view s) {
  // For KEYWORD KEY OP VALUE. The key ends at an operator character, so "pref coins>=5" works
  // without spaces, and the type is set before readComparison() checks the value against it.
  auto keyed = [&](Kind kind, VT type, const char* keyWhat) {
    c.kind = kind;
    c.type = type;
    Word key = takeWord(probe, "=!<>~");
    if (!key.present || key.text.empty()) throw ConditionError(kw + " needs " + keyWhat);
    c.subject = key.text;
    readComparison(c, probe, kw + " " + key.text);
  };
  // For keywords followed by exactly one name; a name with spaces must be quoted, or its second
  // word is reported as unexpected.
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
      // "Home, Cat" becomes "Home,Cat", the form in which evaluateStack() joins the scene names.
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
    // Takes the rest of the line, so the text may contain spaces without being quoted.
    c.subject = restValue(probe);
    if (c.subject.empty()) throw ConditionError("log contains needs a text");
  } else if (isPauseCondition(kw)) {
    // The pause parser receives what follows the keyword, whereas the ad parser below receives the
    // whole condition, keyword included.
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
    // Needs the whole condition, because the first word already contains the object name: for
    // "ball.alpha<0.5" the entire line was taken as `kw`.
    parseObjectCondition(c, s);
  }
}

}  // namespace

Condition parseCondition(std::string_view input) {
  Condition c;
  std::string_view s = trim(input);
  c.text = std::string(s);
  if (s.empty()) throw ConditionError("missing condition");
  std::string_view probe = s;
  // No stop characters here, so a keyword needs a space before its operator: "time>5" is one word,
  // matches no keyword and is refused as unknown condition 'time'.
  Word first = takeWord(probe);
  // In quotes, "not" is an ordinary object name.
  if (!first.quoted && first.text == "not") {
    // Checked before going in, so a line of many "not"s never recurses.
    std::string_view after = probe;
    if (Word second = takeWord(after); !second.quoted && second.text == "not")
      throw ConditionError("'not not' is not allowed");
    // Goes one level deep at most. A lone "not" passes an empty text on and fails there as a
    // missing condition.
    Condition inner = parseCondition(probe);
    inner.negated = true;
    // The inner parse saw the text without "not"; messages should show the line as it was written.
    inner.text = c.text;
    return inner;
  }
  // A quoted start can only be an object name, so keywords are not considered and the name may be
  // spelled like one.
  if (first.quoted) {
    parseObjectCondition(c, s);
    return c;
  }
  parseWordCondition(c, first.text, probe, s);
  return c;
}

}  // namespace app
