// The main-thread event queue of the SDK layer. Any thread may post; the
// world runs what was posted at its EveryFrame phase, in order, on the main
// thread. Simulated networks post their answers here, and a real SDK's
// callbacks from its own threads would do the same.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/scene/world.h"

namespace rt {

class MainThreadQueue : public WorldSystem {
 public:
  explicit MainThreadQueue(World&) {}
  // Thread-safe.
  void post(std::function<void()> fn);
  std::size_t pending() const;
  // Runs everything posted before this call (what those post in turn runs
  // at the next drain). A throwing event is reported to `onError` and the
  // rest still run.
  void drain();
  std::function<void(const std::string&)> onError;

  void step(World& world, FramePhase phase) override;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> items_;
};

}  // namespace rt
