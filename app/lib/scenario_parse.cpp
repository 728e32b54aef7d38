#include "app/lib/scenario.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/lib/ad_script.h"
#include "app/lib/pause_script.h"
#include "platform/capture/capture.h"
#include "platform/math/parse_number.h"

// Reading scenario scripts: the words of a line, each command family's
// checks and usage lines, and the whole script or file.
namespace app {

std::optional<int> scriptInteger(const std::string& s) {
  std::string_view v = s;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  int n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
  return n;
}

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

// The line from token `i` on, as written.
std::string restFrom(const std::string& line, const std::vector<Token>& t, std::size_t i) {
  return i < t.size() ? trim(std::string_view(line).substr(t[i].start)) : std::string();
}

// A value after a command: one quoted string, or the rest of the line.
std::string restValue(const std::string& line, const std::vector<Token>& t, std::size_t i, bool& quoted) {
  quoted = i + 1 == t.size() && t[i].quoted;
  return quoted ? t[i].text : restFrom(line, t, i);
}

// "expected: USAGE" unless the line has exactly `n` words.
void want(const std::vector<Token>& t, std::size_t n, const char* usage) {
  if (t.size() != n) throw std::invalid_argument(std::string("expected: ") + usage);
}

// "[steps N]" at token i (the end of the line otherwise).
void optionalSteps(Command& c, const std::vector<Token>& t, std::size_t i, const char* usage) {
  if (t.size() == i) return;
  if (t.size() != i + 2 || t[i].text != "steps") throw std::invalid_argument(std::string("expected: ") + usage);
  auto n = scriptInteger(t[i + 1].text);
  if (!n || *n < 1 || *n > 100000)
    throw std::invalid_argument("steps needs a whole number from 1 to 100000, not '" + t[i + 1].text + "'");
  c.steps = *n;
}

double seconds(const std::string& s) {
  auto v = number(s);
  if (!v || *v < 0) throw std::invalid_argument("expected seconds (0 or more), not '" + s + "'");
  return *v;
}

Condition condition(const std::string& text) {
  try {
    return parseCondition(text);
  } catch (const ConditionError& e) {
    throw std::invalid_argument(e.what());
  }
}

using K = Command::Kind;

// wait, until, expect: the waits and the checks. False when `cmd` is none of them.
bool parseWaitOrCheck(const std::string& cmd, const std::string& line, const std::vector<Token>& t, Command& c) {
  if (cmd == "wait") {
    want(t, 2, "wait SECONDS");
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
  } else {
    return false;
  }
  return true;
}

// tap, press, tap-at, press-at, drag, move-to, move-by, release, key: the
// hand on the screen and the back key. False when `cmd` is none of them.
bool parsePointer(const std::string& cmd, const std::vector<Token>& t, Command& c) {
  if (cmd == "tap" || cmd == "press") {
    want(t, 2, cmd == "tap" ? "tap NAME" : "press NAME");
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
    optionalSteps(c, t, 4, "drag NAME to NAME2 [steps N]");
  } else if (cmd == "move-to") {
    if (t.size() < 2) throw std::invalid_argument("expected: move-to NAME [steps N]");
    c.kind = K::MoveTo;
    c.target = t[1].text;
    optionalSteps(c, t, 2, "move-to NAME [steps N]");
  } else if (cmd == "move-by") {
    if (t.size() < 3) throw std::invalid_argument("expected: move-by DX DY [steps N]");
    auto dx = number(t[1].text), dy = number(t[2].text);
    // Distances on the screen: anything a float cannot hold is no distance.
    constexpr double kFar = 1e9;
    if (!dx || !dy || std::fabs(*dx) > kFar || std::fabs(*dy) > kFar)
      throw std::invalid_argument("move-by needs two numbers (reference pixels)");
    c.kind = K::MoveBy;
    c.delta = {static_cast<float>(*dx), static_cast<float>(*dy)};
    optionalSteps(c, t, 3, "move-by DX DY [steps N]");
  } else if (cmd == "release") {
    want(t, 1, "release");
    c.kind = K::Release;
  } else if (cmd == "key") {
    if (t.size() != 2 || t[1].text != "back") throw std::invalid_argument("expected: key back");
    c.kind = K::KeyBack;
  } else {
    return false;
  }
  return true;
}

// focus, set-pref, setting, remote, clock: the system's state, the saved
// preferences, the settings and the local date and time. False when `cmd`
// is none of them.
bool parseSetting(const std::string& cmd, const std::string& line, const std::vector<Token>& t, Command& c) {
  if (cmd == "focus") {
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
    c.flag = !quoted && scriptInteger(c.value).has_value();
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
  } else if (cmd == "clock") {
    bool quoted = false;
    if (t.size() < 2) throw std::invalid_argument("expected: clock YYYY-MM-DD HH:MM:SS");
    c.value = restValue(line, t, 1, quoted);
    if (!rt::parseDateTime(c.value)) throw std::invalid_argument("expected: clock YYYY-MM-DD HH:MM:SS");
    c.kind = K::SetClock;
  } else {
    return false;
  }
  return true;
}

// mark, screenshot, capture, quit: what the run records and its end. False
// when `cmd` is none of them.
bool parseRecord(const std::string& cmd, const std::string& line, const std::vector<Token>& t, Command& c) {
  if (cmd == "mark") {
    want(t, 1, "mark");
    c.kind = K::Mark;
  } else if (cmd == "screenshot") {
    if (t.size() < 2) throw std::invalid_argument("expected: screenshot FILE");
    c.kind = K::Screenshot;
    bool quoted = false;
    c.value = restValue(line, t, 1, quoted);
  } else if (cmd == "quit") {
    want(t, 1, "quit");
    c.kind = K::Quit;
  } else if (cmd == "capture") {
    want(t, 1, "capture");
    c.kind = K::Capture;
  } else {
    return false;
  }
  return true;
}

// gate ...: the grown-ups' gate, answered as a parent would (or would not).
void parseGate(const std::vector<Token>& t, Command& c) {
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
}

// The ad commands (app/lib/ad_script.h), checked by their own reader.
void parseAds(const std::string& cmd, const std::vector<Token>& t, Command& c) {
  c.kind = K::Ads;
  c.key = cmd;
  for (std::size_t i = 1; i < t.size(); ++i) c.words.push_back(t[i].text);
  parseAdCommand(cmd, c.words);  // throws with a usage line
}

Command parseLine(const std::string& line, int lineNo) {
  Command c;
  c.line = lineNo;
  c.text = line;
  const std::vector<Token> t = tokenize(line);  // throws on an open quote
  const std::string& cmd = t[0].text;
  if (parseWaitOrCheck(cmd, line, t, c) || parsePointer(cmd, t, c) || parseSetting(cmd, line, t, c) ||
      parseRecord(cmd, line, t, c))
    return c;
  if (cmd == "gate") {
    parseGate(t, c);
  } else if (isAdCommand(cmd)) {
    parseAds(cmd, t, c);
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

}  // namespace app
