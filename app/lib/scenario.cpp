/*
 * Plays a parsed script against the running game, one command at a time. Before each frame
 * beforeFrame steps the command at pc_: a step method returns true when it has used the frame and
 * false when its command is over, and the next command then starts in the same frame. phase_ and
 * step_ hold how far the current command has come and next() resets them, while pointer_ and held_
 * live on, so a press, some moves and a release act as one gesture. A failure records its exit
 * code and message and ends the run.
 */
#include "app/lib/scenario.h"

#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/lib/ad_script.h"
#include "app/lib/pause_script.h"
#include "ads/ads_manager.h"
#include "core/language_choice.h"
#include "core/parental_gate.h"
#include "platform/capture/capture.h"
#include "platform/lang/languages.h"
#include "platform/render/render.h"
#include "platform/scene/journal.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "services/screenshot_share.h"

// The scenario runner: each command, frame by frame, through the world's
// input, systems and the renderer. Reading the script: scenario_parse.cpp.
namespace app {

// The renderer is borrowed and may be null; a screenshot command then fails the run.
ScenarioRunner::ScenarioRunner(Script script, rt::Renderer* renderer)
    : script_(std::move(script)), renderer_(renderer) {}

void ScenarioRunner::next() {
  ++pc_;
  phase_ = 0;
  step_ = 0;
}

// Code 1 is an expectation that was not met in time; code 2 covers the other failures, such as an
// unknown object or a failed screenshot.
void ScenarioRunner::fail(int code, const Command& c, const std::string& text) {
  exitCode_ = code;
  message_ = script_.file + ":" + std::to_string(c.line) + ": " + text;
  done_ = true;
}

bool ScenarioRunner::resolve(rt::World& world, const Command& c, const std::string& name, rt::Vec2& out) {
  rt::Object* o = findScenarioObject(world, name);
  if (!o) {
    fail(2, c, "unknown object '" + name + "'");
    return false;
  }
  out = o->worldPosition().xy();
  return true;
}

// Leaves half a pixel for rounding: with 1920 x 1080 visible, x = 960.5 passes and 961 fails. A
// point off the screen ends the run with a message naming the visible range.
bool ScenarioRunner::onScreen(rt::World& world, const Command& c, rt::Vec2 p) {
  const rt::Vec2 half = world.system<rt::Input>().camera().visibleSize() * 0.5f;
  if (std::fabs(p.x) <= half.x + 0.5f && std::fabs(p.y) <= half.y + 0.5f) return true;
  std::ostringstream s;
  s << "the point " << p.x << " " << p.y << " is off the screen, which shows x from " << -half.x << " to "
    << half.x << " and y from " << -half.y << " to " << half.y << " (reference pixels, y up)";
  fail(2, c, s.str());
  return false;
}

// Runs the leading settings at once, without a frame. It stops at the first command of another
// kind, so a set-pref after a wait is left to beforeFrame, which goes on from the same pc_. An
// "ads event" also ends it, and the size test guards words[1].
void ScenarioRunner::runPrelude(rt::World& world) {
  using K = Command::Kind;
  while (!done_ && pc_ < script_.commands.size() &&
         (script_.commands[pc_].kind == K::SetPref || script_.commands[pc_].kind == K::Remote ||
          script_.commands[pc_].kind == K::Setting ||
          (script_.commands[pc_].kind == K::Ads && script_.commands[pc_].words.size() > 1 &&
           script_.commands[pc_].words[1] != "event")))
    stepCommand(world, script_.commands[pc_]);
}

// Returns true as soon as a step has used the frame. When the commands run out, false ends the run
// before another world step; the release of a final tap has had its frame by then.
bool ScenarioRunner::beforeFrame(rt::World& world) {
  while (!done_) {
    if (pc_ >= script_.commands.size()) {
      done_ = true;
      break;
    }
    if (stepCommand(world, script_.commands[pc_])) return !done_;
  }
  return false;
}

namespace {
rt::Vec2 lerp(rt::Vec2 a, rt::Vec2 b, float t) { return a + (b - a) * t; }
}  // namespace

// A step method has to call next() or set done_ before it returns false, or beforeFrame would run
// the same command forever.
bool ScenarioRunner::stepCommand(rt::World& world, const Command& c) {
  using K = Command::Kind;
  switch (c.kind) {
    case K::Wait:
    case K::Until:
    case K::Expect:
      return stepWaitOrCheck(world, c);
    case K::Tap:
    case K::TapAt:
      return stepTap(world, c, world.system<rt::Input>());
    case K::Press:
    case K::PressAt:
      return stepPress(world, c, world.system<rt::Input>());
    case K::Release:
    case K::KeyBack:
      return stepRelease(c, world.system<rt::Input>());
    case K::Drag:
    case K::MoveTo:
    case K::MoveBy:
      return stepMove(world, c, world.system<rt::Input>());
    case K::GateType:
      return stepGateType(world, c, world.system<rt::Input>());
    case K::Focus:
    case K::SetPref:
    case K::Setting:
    case K::Remote:
    case K::SetClock:
      return stepSetting(world, c);
    case K::Mark:
    case K::Screenshot:
    case K::Capture:
      return stepRecord(world, c);
    case K::Quit:
      done_ = true;
      return false;
    case K::Gate:
    case K::Ads:
      return stepGateOrAds(world, c);
  }
  return false;
}

bool ScenarioRunner::stepWaitOrCheck(rt::World& world, const Command& c) {
  using K = Command::Kind;
  const double now = world.clock().watchTime();
  if (c.kind == K::Wait) {
    if (phase_ == 0) {
      startTime_ = now;
      phase_ = 1;
    }
    // The tolerance keeps rounding in the frame times from costing a frame: at 1/60 s a frame,
    // "wait 0.5" holds for 30 frames, and "wait 0" for none.
    if (now + rt::Clock::kEpsilon >= startTime_ + c.seconds) {
      next();
      return false;
    }
    return true;
  }
  // until, expect
  if (phase_ == 0) {
    startTime_ = now;
    phase_ = 1;
  }
  // The condition is read before the time limit, so one that comes true in the last frame still
  // counts. In an until, a problem is tried again like a false condition until the time is up; an
  // expect gets a single reading.
  const Evaluation e = evaluate(c.condition, world, marks_, renderer_);
  if (e.problem.empty() && e.ok) {
    next();
    return false;
  }
  const bool timeUp = c.kind == K::Expect || now + rt::Clock::kEpsilon >= startTime_ + c.seconds;
  if (!timeUp) return true;
  if (!e.problem.empty()) fail(2, c, e.problem);
  else fail(1, c, "expected " + c.condition.text + ", got " + e.actual);
  return false;
}

// Presses in one frame and releases in the next, at the remembered point even if the object has
// moved. The third call only moves on, so a tap takes two frames.
bool ScenarioRunner::stepTap(rt::World& world, const Command& c, rt::Input& input) {
  if (phase_ == 0) {
    if (c.kind == Command::Kind::Tap) {
      if (!resolve(world, c, c.target, from_)) return false;
      input.pointerDownWorld(from_);
      pointer_ = from_;
    } else {  // tap-at
      if (!onScreen(world, c, c.delta)) return false;
      input.pointerDownWorld(c.delta);
      pointer_ = c.delta;
    }
    phase_ = 1;
    return true;
  }
  if (phase_ == 1) {
    input.pointerUpWorld(pointer_);
    // The pointer is up now even if an earlier press held it, so a later release needs a new
    // press.
    held_ = false;
    phase_ = 2;
    return true;
  }
  next();
  return false;
}

// Leaves the pointer down for the moves and the release that follow; held_ tells release that
// there is a press to end.
bool ScenarioRunner::stepPress(rt::World& world, const Command& c, rt::Input& input) {
  if (phase_ == 0) {
    if (c.kind == Command::Kind::Press) {
      if (!resolve(world, c, c.target, from_)) return false;
      input.pointerDownWorld(from_);
      pointer_ = from_;
    } else {  // press-at
      if (!onScreen(world, c, c.delta)) return false;
      input.pointerDownWorld(c.delta);
      pointer_ = c.delta;
    }
    held_ = true;
    phase_ = 1;
    return true;
  }
  next();
  return false;
}

bool ScenarioRunner::stepRelease(const Command& c, rt::Input& input) {
  if (phase_ == 0) {
    if (c.kind == Command::Kind::KeyBack) {
      input.backKey();
    } else {  // release
      if (!held_) {
        fail(2, c, "release without a press");
        return false;
      }
      input.pointerUpWorld(pointer_);
      held_ = false;
    }
    phase_ = 1;
    return true;
  }
  next();
  return false;
}

bool ScenarioRunner::stepMove(rt::World& world, const Command& c, rt::Input& input) {
  using K = Command::Kind;
  // Phase 0 starts (a drag presses on its object), phase 1 moves one
  // step a frame towards the goal (re-read each step, so a moving goal
  // is followed), phase 2 (drag only) releases.
  if (phase_ == 0) {
    if (c.kind == K::Drag) {
      if (!resolve(world, c, c.target, from_) || !resolve(world, c, c.target2, to_)) return false;
      input.pointerDownWorld(from_);
      pointer_ = from_;
      held_ = true;
      phase_ = 1;
      step_ = 0;
      return true;
    }
    // A move starts where the pointer is and takes its first step in this same frame. It lasts
    // c.steps frames; a drag takes two more, for its press and its release.
    from_ = pointer_;
    phase_ = 1;
    step_ = 0;
  }
  if (phase_ == 1) {
    if (c.kind == K::MoveBy) {
      to_ = from_ + c.delta;
    } else if (rt::Object* goal = findScenarioObject(world, c.kind == K::Drag ? c.target2 : c.target)) {
      to_ = goal->worldPosition().xy();
    } else if (step_ == 0) {
      fail(2, c, "unknown object '" + (c.kind == K::Drag ? c.target2 : c.target) + "'");
      return false;
    }  // a goal that vanished mid-way: keep heading where it was
    ++step_;
    // step_ is raised first, so the last step lands on the goal: from 0 to 100 in 4 steps gives
    // 25, 50, 75 and 100. With a moving goal the fraction applies to the line from from_ to where
    // the goal is now. c.steps has to be at least 1.
    pointer_ = lerp(from_, to_, static_cast<float>(step_) / static_cast<float>(c.steps));
    input.pointerMoveWorld(pointer_);
    if (step_ >= c.steps) phase_ = c.kind == K::Drag ? 2 : 3;
    return true;
  }
  if (phase_ == 2) {
    input.pointerUpWorld(pointer_);
    held_ = false;
    phase_ = 3;
    return true;
  }
  next();
  return false;
}

bool ScenarioRunner::stepGateType(rt::World& world, const Command& c, rt::Input& input) {
  // The keys of the answer, each tapped as a finger would (a press in
  // one frame, the release in the next).
  if (phase_ == 0) {
    game::ParentalGate* gate = game::ParentalGate::showing(world);
    if (!gate || !gate->atSum()) {
      fail(2, c, gate ? "gate type: the gate does not show its sum yet" : "gate type: no parental gate is showing");
      return false;
    }
    const int right = gate->correctAnswer();
    // A wrong answer of two digits: the next number, 10 after 99.
    const int answer = c.value == "right" ? right : (right >= 99 ? 10 : right + 1);
    // With a right answer of 42, a wrong one is 43: gateKey4 and gateKey3 are queued, then pressed
    // and released in turn over this frame and the next three.
    keys_.clear();
    for (char d : std::to_string(answer)) keys_.push_back(std::string("gateKey") + d);
    phase_ = 1;
  }
  // Tested before phase 1, which looks at the front key: the last release leaves phase_ at 1 with
  // no key left.
  if (keys_.empty()) {
    next();
    return false;
  }
  if (phase_ == 1) {
    if (!resolve(world, c, keys_.front(), from_)) return false;
    input.pointerDownWorld(from_);
    pointer_ = from_;
    phase_ = 2;
    return true;
  }
  input.pointerUpWorld(pointer_);
  keys_.erase(keys_.begin());
  phase_ = 1;
  return true;
}

namespace {
// A value the setting "language" takes: a code with a table, or auto.
bool knownLanguage(rt::World& world, const std::string& value) {
  const rt::Languages& languages = world.system<rt::Languages>();
  // With no languages loaded there is nothing to compare with, so any code is accepted.
  return value.empty() || value == "auto" || !languages.loaded() || languages.has(value);
}
}  // namespace

// Takes no frame, so the change is made before the world's next step.
bool ScenarioRunner::stepSetting(rt::World& world, const Command& c) {
  using K = Command::Kind;
  switch (c.kind) {
    case K::Focus:
      world.system<rt::SystemServices>().focusChanged(c.flag);
      break;
    case K::SetPref: {
      auto& prefs = world.system<rt::Preferences>();
      if (c.flag) prefs.setInt(c.key, *scriptInteger(c.value));
      else prefs.setString(c.key, c.value);
      break;
    }
    case K::Setting:
      if (c.key == game::kLanguageSetting && !knownLanguage(world, c.value)) {
        fail(2, c, "setting language " + c.value + ": no language of that code (there are " +
                       world.system<rt::Languages>().codeList() + ", or auto)");
        return false;
      }
      world.system<rt::SystemServices>().setConfig(c.key, c.value);
      break;
    case K::Remote:
      world.system<rt::RemoteSettings>().set(c.key, c.flag);
      break;
    case K::SetClock:
      world.system<rt::WallClock>().fix(*rt::parseDateTime(c.value));
      break;
    default:
      break;
  }
  next();
  return false;
}

bool ScenarioRunner::stepRecord(rt::World& world, const Command& c) {
  using K = Command::Kind;
  if (c.kind == K::Mark) {
    marks_.journal = world.system<rt::Journal>().entries().total();
    marks_.log = world.log().lines().total();
    if (auto* sys = world.findSystem<rt::SystemServices>()) marks_.opened = sys->openedURLs().size();
  } else if (c.kind == K::Screenshot) {
    std::filesystem::path file = c.value;
    // A relative path starts at the script's folder when that is known, not at the working
    // directory.
    if (file.is_relative() && !script_.folder.empty()) file = std::filesystem::path(script_.folder) / file;
    // Headless frames are not drawn: draw this one now, then save it.
    std::string error;
    if (!renderer_) {
      error = "no renderer";
    } else {
      renderer_->render(world);
      // An empty error stands for success below, so a failure that brings no text is given one.
      if (!renderer_->screenshot(file.string(), &error) && error.empty()) error = "unknown reason";
    }
    if (!error.empty()) {
      fail(2, c, "screenshot " + file.string() + " failed: " + error);
      return false;
    }
  } else {  // capture
    auto* album = game::ScreenShotShare::instance();
    if (!album) {
      fail(2, c, "capture: there is no photo album (ScreenShotShare) in the running scene");
      return false;
    }
    // Shared with the ad settings' text when the studio set one, as the
    // game shares.
    const game::AdsManager* ads = game::AdsManager::instance;
    album->TakeScreenShot(nullptr, nullptr, ads ? ads->shareText() : std::string());
  }
  next();
  return false;
}

// Both commands report trouble as text, empty when fine. They take no frame, so a condition right
// after them is read before the world's next step.
bool ScenarioRunner::stepGateOrAds(rt::World& world, const Command& c) {
  const std::string error = c.kind == Command::Kind::Gate ? runGateCommand(world, c.value)
                                                          : runAdCommand(world, parseAdCommand(c.key, c.words));
  if (!error.empty()) {
    fail(2, c, error);
    return false;
  }
  next();
  return false;
}

}  // namespace app
