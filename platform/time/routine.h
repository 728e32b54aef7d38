// Frame-stepped routines as C++20 coroutines.
//
//   rt::Routine fade(rt::Image& img) {
//     while (img.color().a > 0) { ...; co_await rt::wait(0.05); }
//   }
//   component.startRoutine(fade(img));
//
// A routine runs synchronously up to its first co_await. Waits end at the
// first frame at which their time has passed. The component that started a
// routine owns it: destroying the component's object destroys the coroutine
// frame between steps.
#pragma once

#include "platform/time/coroutine.h"
#include <utility>

namespace rt {

enum class WaitKind { GameTime, RealTime, EndOfFrame, NextFrame };

struct WaitRequest {
  WaitKind kind = WaitKind::NextFrame;
  double seconds = 0;
};

class Routine {
 public:
  struct promise_type {
    WaitRequest pending{};
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception();

    // co_await on a WaitRequest records it and suspends.
    auto await_transform(WaitRequest w) noexcept {
      pending = w;
      return std::suspend_always{};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }
  // Resumes to the next wait; returns the wait it stopped at.
  WaitRequest resume() {
    h_.resume();
    return h_.promise().pending;
  }
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }

 private:
  Handle h_{};
};

// Awaitables: co_await rt::wait(0.05); co_await rt::waitRealtime(1);
// co_await rt::endOfFrame(); co_await rt::nextFrame();
inline WaitRequest wait(double seconds) { return {WaitKind::GameTime, seconds}; }
inline WaitRequest waitRealtime(double seconds) { return {WaitKind::RealTime, seconds}; }
inline WaitRequest endOfFrame() { return {WaitKind::EndOfFrame, 0}; }
inline WaitRequest nextFrame() { return {WaitKind::NextFrame, 0}; }

}  // namespace rt
