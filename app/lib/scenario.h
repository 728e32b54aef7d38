// Scenario scripts: a tester's hands and eyes, one command a line. The whole
// script is parsed before the run; the runner then drives the world frame
// by frame through rt::Input's world-space feeding, exactly as a hand on
// the screen would, and checks conditions on what the player sees and
// hears. The language is documented for testers in docs/scenarios.md.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/lib/condition.h"
#include "app/lib/loop.h"
#include "platform/math/math.h"

namespace rt {
class Input;
class Renderer;
}

namespace app {

// A script that cannot be run; the text is "FILE:LINE: what is wrong".
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Command {
  enum class Kind {
    Wait, Until, Tap, Drag, Press, MoveTo, MoveBy, Release, KeyBack, Focus,
    TapAt, PressAt,  // at a point in reference pixels (delta holds it)
    SetPref, Remote, Setting, Mark, Screenshot, Expect, Quit,
    Capture, SetClock,  // photo album: a capture now; the local date and time
    Ads,  // ad ..., network on|off, ping MS|none (app/lib/ad_script.h)
    Gate,  // gate pass|fail|close (app/lib/pause_script.h)
    GateType,  // gate type right|wrong: taps the keys of an answer
  };
  Kind kind = Kind::Wait;
  int line = 0;
  std::string text;         // the command as written, without its comment
  double seconds = 0;       // wait S, until ... within S
  Condition condition;      // until, expect
  std::string target;       // tap, drag, press: the object; move-to: the goal
  std::string target2;      // drag: the goal
  int steps = 10;           // drag, move-to, move-by
  rt::Vec2 delta;           // move-by; tap-at, press-at: the point
  bool flag = false;        // focus gained, remote value
  std::string key, value;   // set-pref, remote, setting; screenshot: value is the file; gate: the answer
  std::vector<std::string> words;  // ad commands: the words after the command
};

struct Script {
  std::string file;  // as given, for messages
  std::string folder;  // relative screenshot paths start here
  std::vector<Command> commands;
};

// Parses a whole script; throws ScriptError at the first bad line.
Script parseScript(const std::string& text, const std::string& file);
// Reads and parses a file; throws ScriptError (also when it cannot be read).
Script loadScript(const std::string& path);
// A whole number as a script writes it (a leading '+' allowed); empty when
// the text is not one. set-pref stores such a value as an integer.
std::optional<int> scriptInteger(const std::string& s);

class ScenarioRunner : public FrameDriver {
 public:
  // The renderer takes screenshots; may be null (screenshots then fail).
  ScenarioRunner(Script script, rt::Renderer* renderer);

  // Runs the `set-pref` and `remote` lines at the top of the script, before
  // the game opens its first scene, so that they act like settings saved
  // by an earlier run.
  void runPrelude(rt::World& world);
  bool beforeFrame(rt::World& world) override;

  bool finished() const { return done_; }
  // 0 while running and after a clean end, 1 after a failed expectation or
  // an `until` that timed out, 2 after an error (unknown object, ...).
  int exitCode() const { return exitCode_; }
  // The failure line, "FILE:LINE: ...", when exitCode() is not 0.
  const std::string& message() const { return message_; }

 private:
  // Runs the current command as far as it goes this frame; true when it
  // wants a frame to run before it goes on.
  bool stepCommand(rt::World& world, const Command& c);
  // One function per command family, called by stepCommand with the same
  // answer: wait, until and expect;
  bool stepWaitOrCheck(rt::World& world, const Command& c);
  // tap and tap-at; press and press-at; release and key back;
  bool stepTap(rt::World& world, const Command& c, rt::Input& input);
  bool stepPress(rt::World& world, const Command& c, rt::Input& input);
  bool stepRelease(const Command& c, rt::Input& input);
  // drag, move-to and move-by;
  bool stepMove(rt::World& world, const Command& c, rt::Input& input);
  // gate type: the keys of an answer;
  bool stepGateType(rt::World& world, const Command& c, rt::Input& input);
  // focus, set-pref, setting, remote and clock;
  bool stepSetting(rt::World& world, const Command& c);
  // mark, screenshot and capture;
  bool stepRecord(rt::World& world, const Command& c);
  // gate pass|fail|close and the ad commands, each run by its own module.
  bool stepGateOrAds(rt::World& world, const Command& c);
  void next();
  void fail(int code, const Command& c, const std::string& text);
  bool resolve(rt::World& world, const Command& c, const std::string& name, rt::Vec2& out);
  // A point on the screen, or a script error naming the command.
  bool onScreen(rt::World& world, const Command& c, rt::Vec2 point);

  Script script_;
  rt::Renderer* renderer_;
  std::size_t pc_ = 0;
  int phase_ = 0;
  int step_ = 0;
  double startTime_ = 0;
  rt::Vec2 from_, to_;
  rt::Vec2 pointer_;
  bool held_ = false;
  std::vector<std::string> keys_;  // gate type: the keys still to tap
  Marks marks_;
  bool done_ = false;
  int exitCode_ = 0;
  std::string message_;
};

}  // namespace app
