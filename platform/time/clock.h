// The one clock of a world: game time, real time and the frame's delta.
// Nothing in the game reads the wall clock except through this.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace rt {

class Clock {
 public:
  double time() const { return time_; }          // game seconds since start
  double realtime() const { return realtime_; }  // real seconds since start
  double deltaTime() const { return delta_; }
  std::uint64_t frame() const { return frame_; }
  // Game seconds as if the clock had never been held: what a watcher of the
  // game (a script, a time limit) counts, so that its time still runs out
  // while the game stands still.
  double watchTime() const { return watchTime_; }

  // Game time stands still (a delta of 0) while any reason holds it: a
  // window turned on its side, a lost focus. Each reason is named, so that
  // whoever holds the clock releases only its own hold. Real time runs on,
  // but for the hold of being away (below).
  void hold(const std::string& reason) {
    if (!heldBy(reason)) holds_.push_back(reason);
  }
  void release(const std::string& reason) {
    holds_.erase(std::remove(holds_.begin(), holds_.end(), reason), holds_.end());
  }
  bool held() const { return !holds_.empty(); }
  bool heldBy(const std::string& reason) const {
    return std::find(holds_.begin(), holds_.end(), reason) != holds_.end();
  }

  // A paused clock lets frames run with no game time passing: tweens,
  // delayed calls, routines and physics stand still. Real time goes on.
  // Pausing is the hold named "paused" (the game's own pause, a lost focus).
  void setPaused(bool paused) { paused ? hold("paused") : release("paused"); }
  bool paused() const { return held(); }

  // Away (the window lost its focus, the program went to the background):
  // game time and real time both stand still, so nothing counted in real
  // seconds (an ad's countdown) runs on while nobody is looking; it goes on
  // where it was when the program is back.
  static constexpr const char* kAway = "away";
  void setAway(bool away) { away ? hold(kAway) : release(kAway); }
  bool away() const { return heldBy(kAway); }

  // Advances to the next frame by the given game and real deltas.
  void advance(double dt, double realDt) {
    delta_ = held() ? 0 : dt;
    time_ += delta_;
    watchTime_ += dt;
    if (!away()) realtime_ += realDt;
    ++frame_;
  }

  // Tolerance for "has this much time passed": frame sums like 3 x 1/60 must
  // count as 0.05 s.
  static constexpr double kEpsilon = 1e-6;

 private:
  double time_ = 0;
  double realtime_ = 0;
  double delta_ = 0;
  double watchTime_ = 0;
  std::uint64_t frame_ = 0;
  std::vector<std::string> holds_;
};

}  // namespace rt
