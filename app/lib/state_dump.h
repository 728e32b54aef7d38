// The state of a run as JSON, for testers and build machines: game time,
// the running view, the navigation stack, the GameManager's fields, every
// preference and remote setting, and what was seen and heard (cues,
// particles, other journal entries, journal states, the log), and on
// request a trace of what moved.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace rt {
class World;
}

namespace app {

// Every N frames, where each object in motion is: those with a tween under
// way and those whose image (or text) is neither opaque nor hidden (a fade,
// a dim), with their world position, own scale and alpha, by object path,
// in drawing order. It pins how things move,
// not only what happens: a changed easing or fade shows in it.
class MotionTrace {
 public:
  explicit MotionTrace(int everyFrames) : every_(everyFrames) {}
  // After each frame: takes a sample when the frame number is a multiple of N.
  void afterFrame(rt::World& world);
  const nlohmann::ordered_json& samples() const { return samples_; }

 private:
  int every_;
  nlohmann::ordered_json samples_ = nlohmann::ordered_json::array();
};

// The state, with the motion trace's samples under "motion" when given.
nlohmann::ordered_json stateDump(rt::World& world, const MotionTrace* motion = nullptr);
// Writes the dump atomically; false (with a reason) when it cannot.
bool writeStateDump(rt::World& world, const std::string& path, std::string* error,
                    const MotionTrace* motion = nullptr);

}  // namespace app
