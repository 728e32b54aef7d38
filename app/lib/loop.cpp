#include "app/lib/loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/capture/capture.h"
#include "app/lib/condition.h"
#include "platform/time/clock.h"

namespace app {

LoopEnd runLoop(Engine& engine, const LoopOptions& options, FrameDriver* driver) {
  using clock = std::chrono::steady_clock;
  rt::World& world = engine.world();
  rt::Renderer& renderer = engine.renderer();
  const double frameTime = 1.0 / std::max(1, options.fps);
  auto last = clock::now();
  bool first = true;
  LoopEnd end;
  std::ostream* stats = options.frameStats;
  if (stats) *stats << "# frame view update_us draw_us\n";
  std::uint64_t frame = 0;
  auto micros = [](clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  };
  for (;;) {
    if (options.maxSeconds && world.clock().watchTime() + rt::Clock::kEpsilon >= *options.maxSeconds) {
      end = LoopEnd::TimeUp;
      break;
    }
    if (!renderer.pollEvents(world)) {
      end = LoopEnd::WindowClosed;
      break;
    }
    if (driver && !driver->beforeFrame(world)) {
      end = LoopEnd::DriverDone;
      break;
    }
    const auto frameStart = options.headless ? clock::time_point{} : clock::now();
    double dt = frameTime, realDt = frameTime;
    if (!options.headless) {
      realDt = first ? frameTime : std::chrono::duration<double>(frameStart - last).count();
      dt = std::min(realDt, 0.1);
      last = frameStart;
    }
    first = false;
    const auto stepStart = stats ? clock::now() : clock::time_point{};
    world.step(dt, realDt);
    const auto stepEnd = stats ? clock::now() : clock::time_point{};
    // Headless runs draw only when a picture is asked for (a screenshot) or
    // the frames are timed: the frames themselves run exactly as in a window.
    if (!options.headless || stats) renderer.render(world);
    if (stats) {
      const auto drawEnd = clock::now();
      // Before the game's first view, the scene on screen (the splash), not
      // what is kept across scenes (the turn-the-device notice).
      std::string view = runningViewName();
      if (view.empty())
        for (rt::Object* root : world.roots())
          if (!root->isDestroyPending() && !root->persistent()) {
            view = root->name();
            break;
          }
      *stats << ++frame << ' ' << (view.empty() ? "-" : view) << ' ' << micros(stepEnd - stepStart)
             << ' ' << micros(drawEnd - stepEnd) << '\n';
    }
    // A capture asked for in this frame reads it back once drawn.
    if (auto* capture = world.findSystem<rt::ScreenCapture>(); capture && capture->framePending()) {
      if (options.headless && !stats) renderer.render(world);
      capture->frameDrawn([&](rt::Picture& p, std::string* e) { return renderer.readFrame(p, e); });
    }
    if (world.quitRequested()) {
      end = LoopEnd::QuitRequested;
      break;
    }
    if (!options.headless)
      std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<clock::duration>(
                                                     std::chrono::duration<double>(frameTime)));
  }
  if (stats) stats->flush();
  engine.close();
  return end;
}

}  // namespace app
