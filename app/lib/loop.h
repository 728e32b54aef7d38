// The frame loop, the same for windowed and headless runs: window events,
// the driver's input (a scenario script), one world frame, drawing.
#pragma once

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
  int fps = 60;
  std::optional<double> maxSeconds;  // game seconds
  // When set, every frame is drawn (headless too) and timed, and one line
  // per frame is written to it: "FRAME VIEW UPDATE_US DRAW_US", after a
  // header line starting with '#'. VIEW is the running view ("-" before
  // the first).
  std::ostream* frameStats = nullptr;
};

enum class LoopEnd { WindowClosed, QuitRequested, DriverDone, TimeUp };

// Runs frames until the window closes, the world asks to quit, the driver
// is done or the game time reaches maxSeconds; then closes the engine
// (saving the preferences).
LoopEnd runLoop(Engine& engine, const LoopOptions& options, FrameDriver* driver = nullptr);

}  // namespace app
