// Autoplay: the game plays itself, as a patient child would. It reads what
// the game knows at each frame — which tools have a live listener, which
// on-screen objects carry a tag that the listener's contact table pairs
// with the tool's tag, which buttons can be pressed — and feeds the same
// pointer input a finger would. No patient has a script of its own, so a
// new view is played as soon as its tools and tags are in its template.
//
// Used as a demo (in a window) and as a soak test (headless, for hours,
// under the sanitizers). A patient not finished within `patientLimit`
// seconds of game time is an error that names the view, the step and the
// tools seen.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/lib/loop.h"
#include "platform/math/math.h"
#include "platform/scene/ref.h"

namespace rt {
class Button;
class Input;
class Object;
class World;
}  // namespace rt

namespace game {
class ApplicatorListener;
class DragEvents;
}  // namespace game

namespace app {

class AutoPlayer : public FrameDriver {
 public:
  explicit AutoPlayer(double patientLimit = 300.0) : patientLimit_(patientLimit) {}

  bool beforeFrame(rt::World& world) override;

  // 0 while playing; 1 once a patient could not be finished in time.
  int exitCode() const { return exitCode_; }
  const std::string& message() const { return message_; }
  // Patients finished so far, in the order they were left for the
  // reception with their treatment done (view names).
  const std::vector<std::string>& finished() const { return finished_; }

 private:
  enum class Phase { Idle, Approach, Hold, StrokeOut, StrokeBack, Swipe, Scrub, Cooldown };

  // What a hand could take up in a patient's room, found in one walk: the
  // tools a finger can take (in drawing order), the first button it can
  // press and the first object it can swipe across.
  struct Reach {
    std::vector<game::ApplicatorListener*> tools;
    rt::Object* button = nullptr;
    rt::Object* swipe = nullptr;
  };
  Reach inReach(rt::World& world, rt::Input& input) const;
  // What inReach's walk found, kept while the world's tree keeps its shape
  // (treeStamp): the objects active in the hierarchy that have a listener,
  // a button or a DragEvents, in drawing order, with those components.
  struct Reachable {
    rt::Object* object;
    game::ApplicatorListener* listener;
    rt::Button* button;
    game::DragEvents* drag;
  };
  mutable std::vector<Reachable> reachable_;
  mutable const rt::World* reachableWorld_ = nullptr;
  mutable std::uint64_t reachableStamp_ = 0;

  void playTreatment(rt::World& world, rt::Input& input, double now);
  void playFront(rt::World& world, rt::Input& input, const std::string& scene, double now);
  bool startDrag(rt::World& world, rt::Input& input, double now, const Reach& reach);
  bool startSwipe(rt::Input& input, double now, const Reach& reach);
  bool startScrub(rt::Input& input, double now, const Reach& reach);
  void pressOn(rt::Input& input, rt::Object& what, Phase phase, std::string step, double now);
  // The tool in hand while a drag goes on, the target it was going to, and whether it works.
  struct Held {
    rt::Object& tool;
    rt::Object* target;
    bool toolWorks;
  };
  void continueDrag(rt::World& world, rt::Input& input, double now);
  void continueSwipe(rt::Input& input, double now);
  void continueScrub(rt::Input& input, double now, rt::Object& tool);
  void retarget(rt::World& world, rt::Input& input, double now, const Held& held, bool progressed);
  void continueApproach(rt::World& world, rt::Input& input, double now, const Held& held);
  void continueHold(rt::World& world, rt::Input& input, double now, const Held& held);
  void continueStroke(rt::World& world, rt::Input& input, double now, const Held& held);
  bool tapButton(rt::Input& input, double now, const Reach& reach);
  void tapAt(rt::Input& input, rt::Vec2 at);
  void moveTo(rt::Input& input, rt::Vec2 p);
  std::vector<rt::Object*> targetsFor(rt::World& world, const rt::Object& tool) const;
  std::string signature(rt::World& world, const rt::Object& tool) const;
  void endDrag(rt::Input& input, double now);

  double patientLimit_;
  int exitCode_ = 0;
  std::string message_;
  std::vector<std::string> finished_;

  std::string scene_;          // GameManager::currentScene seen last frame
  double sceneStart_ = 0;      // when that scene began
  std::set<std::string> toolsSeen_;
  std::string lastStep_ = "waiting for the first tool";

  // The drag in progress.
  Phase phase_ = Phase::Idle;
  rt::ObjectRef tool_, target_;
  rt::Vec2 pointer_{}, from_{}, strokeFrom_{};
  int step_ = 0, steps_ = 0, strokes_ = 0;
  double phaseStart_ = 0, dragStart_ = 0, nextActionAt_ = 0;
  double closeAt_ = -1;  // watch time at which the ad on the screen is closed
  std::string sigBefore_;
  std::set<std::uint64_t> visited_;  // targets tried during this drag
  std::uint64_t roundRobin_ = 0;     // rotates the first target tried
  bool tapPending_ = false;          // a press this frame, its release next
};

}  // namespace app
