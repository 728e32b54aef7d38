// Conditions of scenario scripts ("view == CatView", "ball.alpha < 0.5",
// "played bubbles"): parsed once, evaluated against a running world. The
// grammar is documented for testers in docs/scenarios.md.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rt {
class World;
class Object;
class Renderer;
}  // namespace rt

namespace app {

// A malformed condition; the text says what is wrong.
class ConditionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge, Near };

struct Condition {
  enum class Kind {
    View,      // view OP NAME
    Stack,     // stack OP A,B,C
    Time,      // time OP S (game seconds)
    Pref,      // pref KEY OP VALUE
    Remote,    // remote KEY OP true|false
    Game,      // game FIELD OP VALUE
    Object,    // OBJ.PROPERTY OP VALUE, OBJ.COMPONENT.enabled, OBJ.COMPONENT.FIELD
    Played,    // played CUE
    Loop,      // loop SOURCE on|off
    Particle,  // particle KIND
    LogContains,  // log contains "TEXT"
    Opened,    // opened "URL"
    // Reporting, photos and reminders, from the journal: property names
    // the channel (analytics.sent, analytics.queued, photo, share.file,
    // reminder); subject is the name, pattern or title; expected the delay.
    Service,   // analytics sent|queued "NAME", photo saved "PATTERN",
               // file opened "PATTERN", reminder "TITLE" [after S]
    Ads,       // ad showing|shown ..., banner ..., toast "TEXT", message OBJECT METHOD
    Pause,     // gate showing, clock paused, audio paused, music on|off, sound on|off
    Drawn,     // drawn OBJ: its picture shows in the drawn frame (app/lib/drawn.h)
  };
  // What an object property (or a field) holds, for checking the operator.
  enum class ValueType { Any, Bool, Number, Vector, Text };

  Kind kind = Kind::View;
  bool negated = false;     // "not ..."
  std::string text;         // as written, for messages
  std::string subject;      // object path, key, field, cue, source, kind, text or URL
  std::string property;     // object: active, visible, position, ..., enabled, field
  std::string component;    // object: the component for "enabled" or a field
  CompareOp op = CompareOp::Eq;
  std::string expected;     // the right-hand side as written (unquoted)
  std::vector<double> numbers;  // the right-hand side as numbers, when it is numeric
  double tolerance = 0.01;  // for ~=
  ValueType type = ValueType::Any;
};

// Parses one condition; throws ConditionError.
Condition parseCondition(std::string_view text);

// Space-separated numbers as a condition reads them; empty when any word
// is not a number.
std::vector<double> conditionNumbers(std::string_view text);

// Where "since the start or the last mark" begins.
struct Marks {
  std::size_t journal = 0;
  std::size_t log = 0;
  std::size_t opened = 0;
};

struct Evaluation {
  bool ok = false;
  std::string actual;        // what was found, for "expected ..., got ACTUAL"
  std::string problem;       // non-empty: the condition cannot be checked (unknown object, ...)
};

// `drawn` draws the frame with the renderer; without one it cannot be
// checked.
Evaluation evaluate(const Condition& c, rt::World& world, const Marks& marks,
                    rt::Renderer* renderer = nullptr);

// Finds an object by name or "A/B/C" path: first in the running view (depth
// first, the view's root included), then anywhere in the world.
rt::Object* findScenarioObject(rt::World& world, std::string_view path);

// The name of the running view ("" when there is none).
std::string runningViewName();

}  // namespace app
