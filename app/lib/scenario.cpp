#include "app/lib/scenario.h"


#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "app/lib/ad_script.h"
#include "app/lib/pause_script.h"
#include "ads/ads_manager.h"
#include "core/parental_gate.h"
#include "platform/capture/capture.h"
#include "platform/math/parse_number.h"
#include "platform/render/render.h"
#include "platform/scene/journal.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "services/screenshot_share.h"

namespace app {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// The line without its comment: '#' outside double quotes starts one.
std::string stripComment(const std::string& line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && quoted) {
      ++i;
    } else if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == '#' && !quoted) {
      return line.substr(0, i);
    }
  }
  return line;
}

struct Token {
  std::string text;
  bool quoted = false;
  std::size_t start = 0;  // offset in the line
};

std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i >= s.size()) break;
    Token t;
    t.start = i;
    if (s[i] == '"') {
      t.quoted = true;
      ++i;
      while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        t.text += s[i++];
      }
      if (i >= s.size()) throw std::invalid_argument("a quoted text is not closed");
      ++i;
    } else {
      while (i < s.size() && !isSpace(s[i])) t.text += s[i++];
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::optional<double> number(const std::string& s) {
  std::string_view v = s;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  double d = 0;
  auto [p, ec] = rt::fromChars(v.data(), v.data() + v.size(), d);
  if (v.empty() || ec != std::errc() || p != v.data() + v.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<int> integer(const std::string& s) {
  std::string_view v = s;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  int n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
  return n;
}

// The line from token `i` on, as written.
std::string restFrom(const std::string& line, const std::vector<Token>& t, std::size_t i) {
  return i < t.size() ? trim(std::string_view(line).substr(t[i].start)) : std::string();
}

// A value after a command: one quoted string, or the rest of the line.
std::string restValue(const std::string& line, const std::vector<Token>& t, std::size_t i, bool& quoted) {
  quoted = i + 1 == t.size() && t[i].quoted;
  return quoted ? t[i].text : restFrom(line, t, i);
}

Command parseLine(const std::string& line, int lineNo) {
  Command c;
  c.line = lineNo;
  c.text = line;
  const std::vector<Token> t = tokenize(line);  // throws on an open quote
  const std::string& cmd = t[0].text;
  auto want = [&](std::size_t n, const char* usage) {
    if (t.size() != n) throw std::invalid_argument(std::string("expected: ") + usage);
  };
  // "[steps N]" at token i (the end of the line otherwise).
  auto optionalSteps = [&](std::size_t i, const char* usage) {
    if (t.size() == i) return;
    if (t.size() != i + 2 || t[i].text != "steps") throw std::invalid_argument(std::string("expected: ") + usage);
    auto n = integer(t[i + 1].text);
    if (!n || *n < 1 || *n > 100000)
      throw std::invalid_argument("steps needs a whole number from 1 to 100000, not '" + t[i + 1].text + "'");
    c.steps = *n;
  };
  auto seconds = [&](const std::string& s) {
    auto v = number(s);
    if (!v || *v < 0) throw std::invalid_argument("expected seconds (0 or more), not '" + s + "'");
    return *v;
  };
  auto condition = [&](const std::string& text) {
    try {
      return parseCondition(text);
    } catch (const ConditionError& e) {
      throw std::invalid_argument(e.what());
    }
  };
  using K = Command::Kind;
  if (cmd == "wait") {
    want(2, "wait SECONDS");
    c.kind = K::Wait;
    c.seconds = seconds(t[1].text);
  } else if (cmd == "until") {
    c.kind = K::Until;
    c.seconds = 60;
    std::size_t end = t.size();
    if (t.size() >= 3 && t[t.size() - 2].text == "within" && !t[t.size() - 2].quoted) {
      c.seconds = seconds(t.back().text);
      end = t.size() - 2;
    }
    if (end < 2) throw std::invalid_argument("expected: until CONDITION [within SECONDS]");
    const std::size_t stop = end < t.size() ? t[end].start : line.size();
    c.condition = condition(line.substr(t[1].start, stop - t[1].start));
  } else if (cmd == "expect") {
    c.kind = K::Expect;
    if (t.size() < 2) throw std::invalid_argument("expected: expect CONDITION");
    c.condition = condition(restFrom(line, t, 1));
  } else if (cmd == "tap" || cmd == "press") {
    want(2, cmd == "tap" ? "tap NAME" : "press NAME");
    c.kind = cmd == "tap" ? K::Tap : K::Press;
    c.target = t[1].text;
  } else if (cmd == "tap-at" || cmd == "press-at") {
    const std::string usage = cmd + " X Y (reference pixels, origin in the middle, y up)";
    if (t.size() != 3) throw std::invalid_argument("expected: " + usage);
    auto x = number(t[1].text), y = number(t[2].text);
    constexpr double kFar = 1e9;
    if (!x || !y || std::fabs(*x) > kFar || std::fabs(*y) > kFar)
      throw std::invalid_argument(cmd + " needs two numbers, not '" + t[1].text + " " + t[2].text + "'; expected: " + usage);
    c.kind = cmd == "tap-at" ? K::TapAt : K::PressAt;
    c.delta = {static_cast<float>(*x), static_cast<float>(*y)};
  } else if (cmd == "drag") {
    if (t.size() < 4 || t[2].text != "to") throw std::invalid_argument("expected: drag NAME to NAME2 [steps N]");
    c.kind = K::Drag;
    c.target = t[1].text;
    c.target2 = t[3].text;
    optionalSteps(4, "drag NAME to NAME2 [steps N]");
  } else if (cmd == "move-to") {
    if (t.size() < 2) throw std::invalid_argument("expected: move-to NAME [steps N]");
    c.kind = K::MoveTo;
    c.target = t[1].text;
    optionalSteps(2, "move-to NAME [steps N]");
  } else if (cmd == "move-by") {
    if (t.size() < 3) throw std::invalid_argument("expected: move-by DX DY [steps N]");
    auto dx = number(t[1].text), dy = number(t[2].text);
    // Distances on the screen: anything a float cannot hold is no distance.
    constexpr double kFar = 1e9;
    if (!dx || !dy || std::fabs(*dx) > kFar || std::fabs(*dy) > kFar)
      throw std::invalid_argument("move-by needs two numbers (reference pixels)");
    c.kind = K::MoveBy;
    c.delta = {static_cast<float>(*dx), static_cast<float>(*dy)};
    optionalSteps(3, "move-by DX DY [steps N]");
  } else if (cmd == "release") {
    want(1, "release");
    c.kind = K::Release;
  } else if (cmd == "key") {
    if (t.size() != 2 || t[1].text != "back") throw std::invalid_argument("expected: key back");
    c.kind = K::KeyBack;
  } else if (cmd == "focus") {
    if (t.size() != 2 || (t[1].text != "lost" && t[1].text != "gained"))
      throw std::invalid_argument("expected: focus lost|gained");
    c.kind = K::Focus;
    c.flag = t[1].text == "gained";
  } else if (cmd == "set-pref") {
    if (t.size() < 3) throw std::invalid_argument("expected: set-pref KEY VALUE");
    c.kind = K::SetPref;
    c.key = t[1].text;
    bool quoted = false;
    c.value = restValue(line, t, 2, quoted);
    // An integer is stored as one; anything else (or anything quoted) as a text.
    c.flag = !quoted && integer(c.value).has_value();
  } else if (cmd == "setting") {
    if (t.size() != 3) throw std::invalid_argument("expected: setting KEY VALUE");
    c.kind = K::Setting;
    c.key = t[1].text;
    c.value = t[2].text;
  } else if (cmd == "remote") {
    if (t.size() != 3 || (t[2].text != "true" && t[2].text != "false"))
      throw std::invalid_argument("expected: remote KEY true|false");
    c.kind = K::Remote;
    c.key = t[1].text;
    c.flag = t[2].text == "true";
  } else if (cmd == "mark") {
    want(1, "mark");
    c.kind = K::Mark;
  } else if (cmd == "screenshot") {
    if (t.size() < 2) throw std::invalid_argument("expected: screenshot FILE");
    c.kind = K::Screenshot;
    bool quoted = false;
    c.value = restValue(line, t, 1, quoted);
  } else if (cmd == "quit") {
    want(1, "quit");
    c.kind = K::Quit;
  } else if (cmd == "capture") {
    want(1, "capture");
    c.kind = K::Capture;
  } else if (cmd == "clock") {
    bool quoted = false;
    if (t.size() < 2) throw std::invalid_argument("expected: clock YYYY-MM-DD HH:MM:SS");
    c.value = restValue(line, t, 1, quoted);
    if (!rt::parseDateTime(c.value)) throw std::invalid_argument("expected: clock YYYY-MM-DD HH:MM:SS");
    c.kind = K::SetClock;
  } else if (cmd == "gate") {
    // The grown-ups' gate, answered as a parent would (or would not).
    if (t.size() > 1 && t[1].text == "type") {
      if (t.size() != 3 || (t[2].text != "right" && t[2].text != "wrong"))
        throw std::invalid_argument("expected: gate type right|wrong");
      c.kind = K::GateType;
      c.value = t[2].text;
    } else {
      parseGateCommand(t.size() > 1 ? t[1].text : "", t.size() - 1);
      c.kind = K::Gate;
      c.value = t[1].text;
    }
  } else if (isAdCommand(cmd)) {
    c.kind = K::Ads;
    c.key = cmd;
    for (std::size_t i = 1; i < t.size(); ++i) c.words.push_back(t[i].text);
    parseAdCommand(cmd, c.words);  // throws with a usage line
  } else {
    throw std::invalid_argument("unknown command '" + cmd + "'");
  }
  return c;
}

}  // namespace

Script parseScript(const std::string& text, const std::string& file) {
  Script s;
  s.file = file;
  s.folder = std::filesystem::path(file).parent_path().string();
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string line = trim(stripComment(raw));
    if (line.empty()) continue;
    try {
      s.commands.push_back(parseLine(line, lineNo));
    } catch (const std::invalid_argument& e) {
      throw ScriptError(file + ":" + std::to_string(lineNo) + ": " + e.what());
    }
  }
  return s;
}

Script loadScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScriptError(path + ": cannot read the script");
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw ScriptError(path + ": cannot read the script");
  return parseScript(ss.str(), path);
}

// ---------------------------------------------------------------- runner

ScenarioRunner::ScenarioRunner(Script script, rt::Renderer* renderer)
    : script_(std::move(script)), renderer_(renderer) {}

void ScenarioRunner::next() {
  ++pc_;
  phase_ = 0;
  step_ = 0;
}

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

bool ScenarioRunner::onScreen(rt::World& world, const Command& c, rt::Vec2 p) {
  const rt::Vec2 half = world.system<rt::Input>().camera().visibleSize() * 0.5f;
  if (std::fabs(p.x) <= half.x + 0.5f && std::fabs(p.y) <= half.y + 0.5f) return true;
  std::ostringstream s;
  s << "the point " << p.x << " " << p.y << " is off the screen, which shows x from " << -half.x << " to "
    << half.x << " and y from " << -half.y << " to " << half.y << " (reference pixels, y up)";
  fail(2, c, s.str());
  return false;
}

void ScenarioRunner::runPrelude(rt::World& world) {
  using K = Command::Kind;
  while (!done_ && pc_ < script_.commands.size() &&
         (script_.commands[pc_].kind == K::SetPref || script_.commands[pc_].kind == K::Remote ||
          script_.commands[pc_].kind == K::Setting ||
          (script_.commands[pc_].kind == K::Ads && script_.commands[pc_].words.size() > 1 &&
           script_.commands[pc_].words[1] != "event")))
    stepCommand(world, script_.commands[pc_]);
}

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

bool ScenarioRunner::stepCommand(rt::World& world, const Command& c) {
  using K = Command::Kind;
  const double now = world.clock().watchTime();
  rt::Input* input = nullptr;
  switch (c.kind) {
    case K::Tap: case K::Drag: case K::Press: case K::MoveTo: case K::MoveBy: case K::Release: case K::KeyBack:
    case K::TapAt: case K::PressAt: case K::GateType:
      input = &world.system<rt::Input>();
      break;
    default:
      break;
  }
  switch (c.kind) {
    case K::Wait:
      if (phase_ == 0) {
        startTime_ = now;
        phase_ = 1;
      }
      if (now + rt::Clock::kEpsilon >= startTime_ + c.seconds) {
        next();
        return false;
      }
      return true;

    case K::Until:
    case K::Expect: {
      if (phase_ == 0) {
        startTime_ = now;
        phase_ = 1;
      }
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

    case K::Tap:
      if (phase_ == 0) {
        if (!resolve(world, c, c.target, from_)) return false;
        input->pointerDownWorld(from_);
        pointer_ = from_;
        phase_ = 1;
        return true;
      }
      if (phase_ == 1) {
        input->pointerUpWorld(pointer_);
        held_ = false;
        phase_ = 2;
        return true;
      }
      next();
      return false;

    case K::TapAt:
      if (phase_ == 0) {
        if (!onScreen(world, c, c.delta)) return false;
        input->pointerDownWorld(c.delta);
        pointer_ = c.delta;
        phase_ = 1;
        return true;
      }
      if (phase_ == 1) {
        input->pointerUpWorld(pointer_);
        held_ = false;
        phase_ = 2;
        return true;
      }
      next();
      return false;

    case K::PressAt:
      if (phase_ == 0) {
        if (!onScreen(world, c, c.delta)) return false;
        input->pointerDownWorld(c.delta);
        pointer_ = c.delta;
        held_ = true;
        phase_ = 1;
        return true;
      }
      next();
      return false;

    case K::GateType: {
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
        keys_.clear();
        for (char d : std::to_string(answer)) keys_.push_back(std::string("gateKey") + d);
        phase_ = 1;
      }
      if (keys_.empty()) {
        next();
        return false;
      }
      if (phase_ == 1) {
        if (!resolve(world, c, keys_.front(), from_)) return false;
        input->pointerDownWorld(from_);
        pointer_ = from_;
        phase_ = 2;
        return true;
      }
      input->pointerUpWorld(pointer_);
      keys_.erase(keys_.begin());
      phase_ = 1;
      return true;
    }

    case K::Press:
      if (phase_ == 0) {
        if (!resolve(world, c, c.target, from_)) return false;
        input->pointerDownWorld(from_);
        pointer_ = from_;
        held_ = true;
        phase_ = 1;
        return true;
      }
      next();
      return false;

    case K::Drag:
    case K::MoveTo:
    case K::MoveBy: {
      // Phase 0 starts (a drag presses on its object), phase 1 moves one
      // step a frame towards the goal (re-read each step, so a moving goal
      // is followed), phase 2 (drag only) releases.
      if (phase_ == 0) {
        if (c.kind == K::Drag) {
          if (!resolve(world, c, c.target, from_) || !resolve(world, c, c.target2, to_)) return false;
          input->pointerDownWorld(from_);
          pointer_ = from_;
          held_ = true;
          phase_ = 1;
          step_ = 0;
          return true;
        }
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
        pointer_ = lerp(from_, to_, static_cast<float>(step_) / static_cast<float>(c.steps));
        input->pointerMoveWorld(pointer_);
        if (step_ >= c.steps) phase_ = c.kind == K::Drag ? 2 : 3;
        return true;
      }
      if (phase_ == 2) {
        input->pointerUpWorld(pointer_);
        held_ = false;
        phase_ = 3;
        return true;
      }
      next();
      return false;
    }

    case K::Release:
      if (phase_ == 0) {
        if (!held_) {
          fail(2, c, "release without a press");
          return false;
        }
        input->pointerUpWorld(pointer_);
        held_ = false;
        phase_ = 1;
        return true;
      }
      next();
      return false;

    case K::KeyBack:
      if (phase_ == 0) {
        input->backKey();
        phase_ = 1;
        return true;
      }
      next();
      return false;

    case K::Focus:
      world.system<rt::SystemServices>().focusChanged(c.flag);
      next();
      return false;

    case K::SetPref: {
      auto& prefs = world.system<rt::Preferences>();
      if (c.flag) prefs.setInt(c.key, *integer(c.value));
      else prefs.setString(c.key, c.value);
      next();
      return false;
    }

    case K::Setting:
      world.system<rt::SystemServices>().setConfig(c.key, c.value);
      next();
      return false;

    case K::Remote:
      world.system<rt::RemoteSettings>().set(c.key, c.flag);
      next();
      return false;

    case K::Mark: {
      marks_.journal = world.system<rt::Journal>().entries().total();
      marks_.log = world.log().lines().total();
      if (auto* sys = world.findSystem<rt::SystemServices>()) marks_.opened = sys->openedURLs().size();
      next();
      return false;
    }

    case K::Screenshot: {
      std::filesystem::path file = c.value;
      if (file.is_relative() && !script_.folder.empty()) file = std::filesystem::path(script_.folder) / file;
      // Headless frames are not drawn: draw this one now, then save it.
      std::string error;
      if (!renderer_) {
        error = "no renderer";
      } else {
        renderer_->render(world);
        if (!renderer_->screenshot(file.string(), &error) && error.empty()) error = "unknown reason";
      }
      if (!error.empty()) {
        fail(2, c, "screenshot " + file.string() + " failed: " + error);
        return false;
      }
      next();
      return false;
    }

    case K::Quit:
      done_ = true;
      return false;

    case K::Capture: {
      auto* album = game::ScreenShotShare::instance();
      if (!album) {
        fail(2, c, "capture: there is no photo album (ScreenShotShare) in the running scene");
        return false;
      }
      // Shared with the ad settings' text when the studio set one, as the
      // game shares.
      const game::AdsManager* ads = game::AdsManager::instance;
      album->TakeScreenShot(nullptr, nullptr, ads ? ads->textToShare : std::string());
      next();
      return false;
    }

    case K::SetClock:
      world.system<rt::WallClock>().fix(*rt::parseDateTime(c.value));
      next();
      return false;
    case K::Gate: {
      const std::string error = runGateCommand(world, c.value);
      if (!error.empty()) {
        fail(2, c, error);
        return false;
      }
      next();
      return false;
    }
    case K::Ads: {
      const std::string error = runAdCommand(world, parseAdCommand(c.key, c.words));
      if (!error.empty()) {
        fail(2, c, error);
        return false;
      }
      next();
      return false;
    }
  }
  return false;
}

}  // namespace app
