// The one clock of a world: game time, real time and the frame's delta.
// Nothing in the game reads the wall clock except through this.
#pragma once

#include <cstdint>

namespace rt {

class Clock {
 public:
  double time() const { return time_; }          // game seconds since start
  // Game seconds since start with the paused ones counted too: what a
  // watcher outside the game (a script, a time limit) goes by.
  double timeIncludingPauses() const { return timeWithPauses_; }
  double realtime() const { return realtime_; }  // real seconds since start
  double deltaTime() const { return delta_; }
  std::uint64_t frame() const { return frame_; }

  // A paused clock lets frames run with no game time passing: tweens,
  // delayed calls, routines and physics stand still. Real time goes on.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

  // Advances to the next frame by the given game and real deltas.
  void advance(double dt, double realDt) {
    timeWithPauses_ += dt;
    if (paused_) dt = 0;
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
  double timeWithPauses_ = 0;
  bool paused_ = false;
  double realtime_ = 0;
  double delta_ = 0;
  std::uint64_t frame_ = 0;
};

}  // namespace rt
