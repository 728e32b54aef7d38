// The one clock of a world: game time, real time and the frame's delta.
// Nothing in the game reads the wall clock except through this.
#pragma once

#include <cstdint>

namespace rt {

class Clock {
 public:
  double time() const { return time_; }          // game seconds since start
  double realtime() const { return realtime_; }  // real seconds since start
  double deltaTime() const { return delta_; }
  std::uint64_t frame() const { return frame_; }

  // Advances to the next frame by the given game and real deltas.
  void advance(double dt, double realDt) {
    delta_ = dt;
    time_ += dt;
    realtime_ += realDt;
    ++frame_;
  }

  // Tolerance for "has this much time passed": frame sums like 3 x 1/60 must
  // count as 0.05 s.
  static constexpr double kEpsilon = 1e-6;

 private:
  double time_ = 0;
  double realtime_ = 0;
  double delta_ = 0;
  std::uint64_t frame_ = 0;
};

}  // namespace rt
