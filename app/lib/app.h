#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class World;
}

namespace app {

// Parses the command line, then runs the game in a window or headless.
// Returns the process exit code: 0 success, 1 a scenario expectation
// failed, 2 a bad command line, script, template or asset.
int run(int argc, char** argv);
int run(const std::vector<std::string>& args);

struct SessionTweaks {
  // A scenario script's frames last 1/fps game seconds even in a window (the
  // browser, whose frames come when it draws them, replays scripts this way).
  bool fixedStepWithScript = false;
  // The player's language tags, best first, over the desktop's locale (the
  // browser's list of languages).
  std::optional<std::vector<std::string>> preferredLanguages;
};

// One run, stepped frame by frame from outside: run() is start(), frame()
// until it returns false, then finish(); the browser build calls frame()
// from its animation frames.
class Session {
 public:
  // Parses the command line and builds the engine. Returns null when the
  // run ends before its first frame (--help, a bad option or script, a
  // start-up error), with the exit code in `exitCode`.
  static std::unique_ptr<Session> start(const std::vector<std::string>& args, int& exitCode,
                                        const SessionTweaks& tweaks = {});
  ~Session();
  // One frame; false once the run has ended (the engine is then closed).
  bool frame(bool draw = true);
  // The exit code, after writing the state dump if one was asked for.
  int finish();
  bool windowed() const;
  // The running game's world (the page's testers' hooks look into it).
  rt::World& world();
  // The current language's spoken lines, loaded again (Engine::reloadVoices).
  void reloadVoices();
  std::chrono::steady_clock::time_point nextFrameAt() const;
  // Waits for the next windowed frame (FrameLoop::waitForNextFrame).
  void waitForNextFrame();

 private:
  Session();
  struct Parts;
  std::unique_ptr<Parts> parts_;
  int failed_ = 0;  // the exit code of an error that ended the run
};

}  // namespace app
