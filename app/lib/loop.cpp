#include "app/lib/loop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/capture/capture.h"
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
  for (;;) {
    if (options.maxSeconds && world.clock().timeIncludingPauses() + rt::Clock::kEpsilon >= *options.maxSeconds) {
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
    world.step(dt, realDt);
    // Headless runs draw only when a picture is asked for (a screenshot):
    // the frames themselves run exactly as in a window.
    if (!options.headless) renderer.render(world);
    // A capture asked for in this frame reads it back once drawn.
    if (auto* capture = world.findSystem<rt::ScreenCapture>(); capture && capture->framePending()) {
      if (options.headless) renderer.render(world);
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
  engine.close();
  return end;
}

}  // namespace app
