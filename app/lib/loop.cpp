#include "app/lib/loop.h"

#include <algorithm>
#include <thread>

#include "platform/capture/capture.h"
#include "platform/time/clock.h"

namespace app {

FrameLoop::FrameLoop(Engine& engine, const LoopOptions& options, FrameDriver* driver)
    : engine_(engine), options_(options), driver_(driver), frameTime_(1.0 / std::max(1, options.fps)) {}

bool FrameLoop::frame(bool draw) {
  if (end_) return false;
  rt::World& world = engine_.world();
  rt::Renderer& renderer = engine_.renderer();
  const bool fixed = options_.headless || options_.fixedStep;
  auto stop = [&](LoopEnd why) {
    end_ = why;
    engine_.close();
    return false;
  };
  if (options_.maxSeconds && world.clock().time() + rt::Clock::kEpsilon >= *options_.maxSeconds)
    return stop(LoopEnd::TimeUp);
  if (!renderer.pollEvents(world)) return stop(LoopEnd::WindowClosed);
  if (driver_ && !driver_->beforeFrame(world)) return stop(LoopEnd::DriverDone);
  frameStart_ = options_.headless ? clock::time_point{} : clock::now();
  double dt = frameTime_, realDt = frameTime_;
  if (!fixed) {
    realDt = first_ ? frameTime_ : std::chrono::duration<double>(frameStart_ - last_).count();
    dt = std::min(realDt, 0.1);
    last_ = frameStart_;
  }
  first_ = false;
  world.step(dt, realDt);
  // Headless runs draw only when a picture is asked for (a screenshot):
  // the frames themselves run exactly as in a window.
  const bool drawn = !options_.headless && draw;
  if (drawn) renderer.render(world);
  // A capture asked for in this frame reads it back once drawn.
  if (auto* capture = world.findSystem<rt::ScreenCapture>(); capture && capture->framePending()) {
    if (!drawn) renderer.render(world);
    capture->frameDrawn([&](rt::Picture& p, std::string* e) { return renderer.readFrame(p, e); });
  }
  if (world.quitRequested()) return stop(LoopEnd::QuitRequested);
  return true;
}

FrameLoop::clock::time_point FrameLoop::nextFrameAt() const {
  return frameStart_ + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(frameTime_));
}

LoopEnd runLoop(Engine& engine, const LoopOptions& options, FrameDriver* driver) {
  FrameLoop loop(engine, options, driver);
  while (loop.frame())
    if (!options.headless) std::this_thread::sleep_until(loop.nextFrameAt());
  return *loop.end();
}

}  // namespace app
