#include "app/lib/loop.h"

#include <algorithm>
#include <thread>

#include "platform/capture/capture.h"
#include "platform/system/data_folder_lock.h"
#include "app/lib/condition.h"
#include "platform/time/clock.h"

namespace app {

namespace {
// What a drawn headless frame leaves the renderer's workers at most.
constexpr std::chrono::microseconds kHeadlessIdle{5000};
constexpr std::uint64_t kLookAheadFrames = 30;
}  // namespace

FrameLoop::FrameLoop(Engine& engine, const LoopOptions& options, FrameDriver* driver)
    : engine_(engine), options_(options), driver_(driver), frameTime_(1.0 / std::max(1, options.fps)) {
  if (options_.frameStats) *options_.frameStats << "# frame view update_us draw_us early_releases\n";
}

bool FrameLoop::frame(bool draw) {
  if (end_) return false;
  rt::World& world = engine_.world();
  rt::Renderer& renderer = engine_.renderer();
  std::ostream* stats = options_.frameStats;
  const bool fixed = options_.headless || options_.fixedStep;
  auto stop = [&](LoopEnd why) {
    end_ = why;
    if (stats) stats->flush();
    engine_.close();
    return false;
  };
  auto micros = [](clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  };
  if (options_.maxSeconds && world.clock().watchTime() + rt::Clock::kEpsilon >= *options_.maxSeconds)
    return stop(LoopEnd::TimeUp);
  if (!renderer.pollEvents(world)) return stop(LoopEnd::WindowClosed);
  if (rt::DataFolderLock::takeFrontRequest()) {
    renderer.bringToFront();
    world.log().info("another start on this data folder handed over to this game" +
                     std::string(options_.headless ? "" : "; its window was brought to the front"));
  }
  if (driver_ && !driver_->beforeFrame(world)) return stop(LoopEnd::DriverDone);
  frameStart_ = options_.headless ? clock::time_point{} : clock::now();
  double dt = frameTime_, realDt = frameTime_;
  if (!fixed) {
    realDt = first_ ? frameTime_ : std::chrono::duration<double>(frameStart_ - last_).count();
    dt = std::min(realDt, 0.1);
    last_ = frameStart_;
  }
  first_ = false;
  // Headless, the frames come at once: a photo whose save this frame takes
  // is waited for here, as a window's frames would have left its writer the
  // time, not in the frame's update.
  if (options_.headless)
    if (auto* writer = world.findSystem<rt::PngWriter>()) writer->waitForDue(world.clock().time() + dt + rt::Clock::kEpsilon);
  const auto stepStart = stats ? clock::now() : clock::time_point{};
  world.step(dt, realDt);
  const auto stepEnd = stats ? clock::now() : clock::time_point{};
  // Headless runs draw only when a picture is asked for (a screenshot) or
  // the frames are timed: the frames themselves run exactly as in a window.
  const bool drawn = (!options_.headless && draw) || stats;
  if (drawn) renderer.render(world);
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
    // Textures and pictures the drawing let go early to stay within its
    // bounds, in this frame: each is made again when next drawn.
    const std::uint64_t released = renderer.earlyReleases();
    *stats << ++frames_ << ' ' << (view.empty() ? "-" : view) << ' ' << micros(stepEnd - stepStart)
           << ' ' << micros(drawEnd - stepEnd) << ' ' << released - releasedEarly_ << '\n';
    releasedEarly_ = released;
  }
  // A capture asked for in this frame reads it back once drawn.
  if (auto* capture = world.findSystem<rt::ScreenCapture>(); capture && capture->framePending()) {
    if (!drawn) renderer.render(world);
    capture->frameDrawn([&](rt::Picture& p, std::string* e) { return renderer.readFrame(p, e); });
  }
  // Headless frames follow each other at once, where a window's leave the
  // renderer's workers the rest of each 1/60 s: a drawn headless frame gives
  // them some time before the next, outside its own.
  if (drawn && options_.headless) renderer.idle(kHeadlessIdle);
  // Headless frames not drawn: every so often the renderer looks through
  // new views for the pictures a photo of them would wait for, as a
  // window's frames would have had them rasterised long before.
  if (!drawn && options_.headless && world.clock().frame() % kLookAheadFrames == 0) renderer.lookAhead(world);
  if (world.quitRequested()) return stop(LoopEnd::QuitRequested);
  return true;
}

FrameLoop::clock::time_point FrameLoop::nextFrameAt() const {
  return frameStart_ + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(frameTime_));
}

void FrameLoop::waitForNextFrame() {
  const clock::time_point at = nextFrameAt();
  // A view held back for its pictures shows as soon as they are ready (the
  // first frame of all, above all), not a tick later.
  if (!engine_.renderer().waitWhileHeld(at)) std::this_thread::sleep_until(at);
}

LoopEnd runLoop(Engine& engine, const LoopOptions& options, FrameDriver* driver) {
  FrameLoop loop(engine, options, driver);
  while (loop.frame())
    if (!options.headless) loop.waitForNextFrame();
  return *loop.end();
}

}  // namespace app
