/*
 * Carries closures from posting threads to whichever thread calls drain(), through one list whose
 * mutex is not held while a closure runs.
 */
#include "platform/sdk/event_queue.h"

#include <exception>

namespace rt {

void MainThreadQueue::post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.push_back(std::move(fn));
}

std::size_t MainThreadQueue::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_.size();
}

void MainThreadQueue::drain() {
  std::vector<std::function<void()>> run;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping empties items_ under the lock, so an event that posts during the loop neither
    // deadlocks nor changes the list being run.
    run.swap(items_);
  }
  for (auto& fn : run) {
    try {
      fn();
    } catch (const std::exception& e) {
      if (onError) onError(e.what());
    } catch (...) {
      if (onError) onError("unknown exception");
    }
  }
}

void MainThreadQueue::step(World&, FramePhase phase) {
  if (phase == FramePhase::EveryFrame) drain();
}

}  // namespace rt
