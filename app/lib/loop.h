// The frame loop, the same for windowed and headless runs: window events,
// the driver's input (a scenario script), one world frame, drawing.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>

#include "app/lib/engine.h"

namespace app {

// Feeds a run from outside (the scenario runner). Called before every
// frame, after the window's events; returns false to end the run.
class FrameDriver {
 public:
  virtual ~FrameDriver() = default;
  virtual bool beforeFrame(rt::World& world) = 0;
};

struct LoopOptions {
  bool headless = true;   // fixed frame time of 1/fps, never sleeps
  bool fixedStep = false; // a fixed frame time of 1/fps in a window too
  int fps = 60;
  std::optional<double> maxSeconds;  // game seconds
  // When set, every frame is drawn (headless too) and timed, and one line
  // per frame is written to it: "FRAME VIEW UPDATE_US DRAW_US", after a
  // header line starting with '#'. VIEW is the running view ("-" before
  // the first).
  std::ostream* frameStats = nullptr;
};

enum class LoopEnd { WindowClosed, QuitRequested, DriverDone, TimeUp };

// One run's frames, stepped from outside: the blocking loop below calls
// frame() until it returns false; the browser calls it from its own
// animation frames (it cannot be blocked).
class FrameLoop {
 public:
  using clock = std::chrono::steady_clock;
  FrameLoop(Engine& engine, const LoopOptions& options, FrameDriver* driver);
  // Runs one frame (drawn when in a window and `draw`). Returns false once
  // the run has ended, and from then on; the engine is then closed.
  bool frame(bool draw = true);
  // Why the run ended, once it has.
  std::optional<LoopEnd> end() const { return end_; }
  // When the next frame is due, in a window.
  clock::time_point nextFrameAt() const;
  // A window's wait between frames: until nextFrameAt(), or less while a
  // new view is held back for pictures that become ready sooner.
  void waitForNextFrame();

 private:
  Engine& engine_;
  LoopOptions options_;
  FrameDriver* driver_;
  double frameTime_;
  clock::time_point last_{}, frameStart_{};
  bool first_ = true;
  std::uint64_t frames_ = 0;  // frames written to the frame statistics
  std::uint64_t releasedEarly_ = 0;  // the renderer's early releases at the last line written
  std::optional<LoopEnd> end_;
};

// Runs frames until the window closes, the world asks to quit, the driver
// is done or the game time reaches maxSeconds; then closes the engine
// (saving the preferences).
LoopEnd runLoop(Engine& engine, const LoopOptions& options, FrameDriver* driver = nullptr);

}  // namespace app
