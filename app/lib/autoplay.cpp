#include "app/lib/autoplay.h"

#include <algorithm>
#include <cmath>

#include "app/lib/condition.h"
#include "core/game_manager.h"
#include "core/parental_gate.h"
#include "core/navigation_manager.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "treatment/applicator_listener.h"
#include "treatment/applicator_tables.h"
#include "treatment/drag_events.h"

namespace app {

namespace {

// Frames a hand takes to carry a tool to its target, and to make one
// stroke off the target and back.
constexpr int kApproachSteps = 15;
constexpr int kStrokeSteps = 4;
constexpr float kStrokeLength = 420.f;
// How long the tool rests on its target, moving a little, before the hand
// looks whether anything happened (tweezers need about a second).
constexpr double kHoldSeconds = 1.5;
constexpr int kMaxStrokes = 8;
constexpr double kMaxDragSeconds = 25.0;
// A pause between two actions, as a child's hand would make, so that a
// view's slides and delayed calls run between them.
constexpr double kPause = 0.4;

bool onScreen(const rt::Object& o) { return o.activeInTree() && !o.isDestroyPending(); }

std::string runningView() {
  auto* nav = game::NavigationManager::instance();
  if (!nav || !nav->runningScene || nav->runningScene->isDestroyPending()) return "";
  return nav->runningScene->name();
}

// Where an object touches: the middle of its collider (which may sit off
// the object's own position, a dropper touching with its tip).
rt::Vec2 touchPoint(const rt::Object& o) {
  const rt::Vec2 p = o.worldPosition().xy();
  const auto* c = o.find<rt::BoxCollider>();
  return c ? p + o.worldMatrix().applyVector(c->offset) : p;
}

// Where the finger must be so that the tool's touching part lies on the
// target's: the tool is held at its own position.
rt::Vec2 aimFor(const rt::Object& tool, const rt::Object& target) {
  return touchPoint(target) - (touchPoint(tool) - tool.worldPosition().xy());
}

bool colliderLive(const rt::Object& o) {
  const auto* c = o.find<rt::BoxCollider>();
  return c && c->isLive();
}

// The tool is where a finger can take it: its listener runs and a press on
// its position reaches the tool itself (nothing drawn over it).
bool grabbable(rt::World& world, rt::Input& input, const game::ApplicatorListener& l) {
  if (!l.isLive()) return false;
  const rt::Object& tool = l.object();
  if (!onScreen(tool)) return false;
  rt::Object* hit = input.hitTest(tool.worldPosition().xy());
  (void)world;
  return hit && (hit == &tool || hit->isDescendantOf(&tool));
}

// Buttons that lead out of the game or away from the patient: autoplay
// never presses them.
bool leavesThePatient(const std::string& name) {
  std::string n = name;
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* word : {"home", "back", "quit", "exit", "privacy", "rate", "more", "promo",
                           "share", "policy", "sound", "music"})
    if (n.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

void AutoPlayer::tapAt(rt::Input& input, rt::Vec2 at) {
  input.pointerDownWorld(at);
  pointer_ = at;
  tapPending_ = true;
}

void AutoPlayer::moveTo(rt::Input& input, rt::Vec2 p) {
  pointer_ = p;
  input.pointerMoveWorld(p);
}

bool AutoPlayer::beforeFrame(rt::World& world) {
  if (exitCode_ != 0) return false;
  rt::Input& input = world.system<rt::Input>();
  const double now = world.clock().time();

  // A tap is a press in one frame and a release in the next.
  if (tapPending_) {
    input.pointerUpWorld(pointer_);
    tapPending_ = false;
    nextActionAt_ = now + kPause;
    return true;
  }

  // A full-screen ad covers the game: close it, as a child would, once its
  // close button can be pressed.
  if (rt::Object* close = findScenarioObject(world, "AdClose"); close && onScreen(*close)) {
    const auto* b = close->find<rt::Button>();
    rt::Object* hit = input.hitTest(close->worldPosition().xy());
    if (b && b->isLive() && b->interactable && hit && (hit == close || hit->isDescendantOf(close))) {
      if (phase_ != Phase::Idle && phase_ != Phase::Cooldown) endDrag(input, now);
      // The game's clock may stand still under the ad: the child's moment
      // before the close is counted in watch time.
      const double watch = world.clock().watchTime();
      if (closeAt_ < 0) closeAt_ = watch + kPause;
      if (watch + rt::Clock::kEpsilon >= closeAt_) {
        tapAt(input, close->worldPosition().xy());
        closeAt_ = -1;
        lastStep_ = "closing an ad";
      }
      return true;
    }
  }

  const std::string view = runningView();
  if (view != scene_) {
    // Autoplay never goes back, so a patient left for the reception is a
    // patient whose wrap-up called the next one.
    if (game::sceneBit(scene_) != game::kNoScene && view == "ReceptionView")
      finished_.push_back(scene_);
    scene_ = view;
    sceneStart_ = now;
    toolsSeen_.clear();
    lastStep_ = "waiting for the first tool";
    if (phase_ != Phase::Idle) endDrag(input, now);
    phase_ = Phase::Idle;
    visited_.clear();
  }

  if (game::sceneBit(view) != game::kNoScene) {
    if (now - sceneStart_ > patientLimit_) {
      std::string tools;
      for (const auto& t : toolsSeen_) tools += (tools.empty() ? "" : ", ") + t;
      message_ = "autoplay: " + view + " not finished within " +
                 std::to_string(static_cast<int>(patientLimit_)) + " s of game time; last step: " +
                 lastStep_ + "; tools seen: " + (tools.empty() ? "none" : tools);
      exitCode_ = 1;
      if (phase_ != Phase::Idle) endDrag(input, now);
      return false;
    }
    playTreatment(world, input, now);
  } else {
    playFront(world, input, view, now);
  }
  return true;
}

void AutoPlayer::playFront(rt::World& world, rt::Input& input, const std::string& view, double now) {
  if (now < nextActionAt_) return;
  // The hand at the screen stands for the grown-up too: the gate before
  // the consent is answered as a parent would.
  if (game::ParentalGate* gate = game::ParentalGate::showing(world)) {
    world.log().info("autoplay: answering the parental gate");
    gate->pass();
    nextActionAt_ = now + 0.5;
    return;
  }
  // The privacy consent on the first start, then the play button of the
  // main menu; the reception calls its patient by itself.
  const char* button = nullptr;
  if (view.empty()) button = "acceptButton";
  else if (view == "MainView") button = "playButton";
  if (!button) return;
  rt::Object* b = findScenarioObject(world, button);
  if (!b || !onScreen(*b)) return;
  const auto* btn = b->find<rt::Button>();
  if (btn && (!btn->isLive() || !btn->interactable)) return;
  rt::Object* hit = input.hitTest(b->worldPosition().xy());
  if (!hit || !(hit == b || hit->isDescendantOf(b))) return;
  tapAt(input, b->worldPosition().xy());
  nextActionAt_ = now + 2.0;  // let the press's slide or fade begin
}

std::vector<rt::Object*> AutoPlayer::targetsFor(rt::World& world, const rt::Object& tool) const {
  std::vector<rt::Object*> out;
  const std::string& toolTag = tool.tag();
  if (toolTag.empty()) return out;
  world.forEachActiveObject([&](rt::Object& o) {
    if (&o == &tool || o.tag().empty() || !onScreen(o) || !colliderLive(o)) return;
    if (o.isDescendantOf(&tool)) return;
    bool paired = game::findContactRow(scene_, o.tag(), toolTag) != nullptr;
    if (!paired) {
      const unsigned bit = game::sceneBit(scene_);
      for (const auto& row : game::stayTable())
        if ((row.scenes & bit) && row.targetTag == o.tag() && row.toolTag == toolTag) paired = true;
    }
    if (paired) out.push_back(&o);
  });
  return out;
}

// What the hand watches to see whether its work did something: which
// targets are still open, what the tool last touched, how many objects are
// on screen (bubbles, dirt, pulled thorns), whether the tool still works.
std::string AutoPlayer::signature(rt::World& world, const rt::Object& tool) const {
  std::string s;
  for (rt::Object* t : targetsFor(world, tool)) s += std::to_string(t->id()) + ",";
  if (auto* gm = game::GameManager::instance()) s += "|" + gm->currentItem;
  int active = 0;
  world.forEachActiveObject([&](rt::Object& o) {
    if (o.activeInTree()) ++active;
  });
  s += "|" + std::to_string(active);
  if (auto* l = tool.find<game::ApplicatorListener>()) s += l->isLive() ? "|on" : "|off";
  return s;
}

void AutoPlayer::playTreatment(rt::World& world, rt::Input& input, double now) {
  if (phase_ != Phase::Idle && phase_ != Phase::Cooldown) {
    continueDrag(world, input, now);
    return;
  }
  if (now < nextActionAt_) return;
  phase_ = Phase::Idle;
  // In order of preference; a choice that comes to nothing changes
  // nothing, so one look serves them all.
  const Reach reach = inReach(world, input);
  if (startDrag(world, input, now, reach)) return;
  if (tapButton(input, now, reach)) return;
  if (startSwipe(input, now, reach)) return;
  startScrub(input, now, reach);
}

AutoPlayer::Reach AutoPlayer::inReach(rt::World& world, rt::Input& input) const {
  Reach r;
  auto reaches = [&](rt::Object& o) {
    rt::Object* hit = input.hitTest(o.worldPosition().xy());
    return hit && (hit == &o || hit->isDescendantOf(&o));
  };
  if (reachableWorld_ != &world || reachableStamp_ != world.treeStamp()) {
    reachable_.clear();
    world.forEachActiveObject([&](rt::Object& o) {
      auto [l, b, d] = o.firstComponents<game::ApplicatorListener, rt::Button, game::DragEvents>();
      if (l || b || d) reachable_.push_back({&o, l, b, d});
    });
    reachableWorld_ = &world;
    reachableStamp_ = world.treeStamp();
  }
  for (const Reachable& c : reachable_) {
    rt::Object& o = *c.object;
    // A tool: its listener runs and a press on it reaches the tool itself.
    if (c.listener && grabbable(world, input, *c.listener)) r.tools.push_back(c.listener);
    // Only objects active in the hierarchy are listed: on screen unless
    // being destroyed.
    if (o.isDestroyPending()) continue;
    // A button that keeps the hand with the patient.
    const rt::Button* b = c.button;
    if (!r.button && b && b->isLive() && b->interactable && !leavesThePatient(o.name()) && reaches(o))
      r.button = &o;
    // Something that answers a drag without being carried.
    if (!r.swipe && c.drag && c.drag->isLive() && reaches(o)) r.swipe = &o;
  }
  return r;
}

bool AutoPlayer::startDrag(rt::World& world, rt::Input& input, double now, const Reach& reach) {
  for (game::ApplicatorListener* l : reach.tools) {
    rt::Object& tool = l->object();
    std::vector<rt::Object*> targets = targetsFor(world, tool);
    if (targets.empty()) continue;
    toolsSeen_.insert(tool.name());
    rt::Object* target = targets[roundRobin_++ % targets.size()];
    tool_ = &tool;
    target_ = target;
    visited_ = {target->id()};
    from_ = tool.worldPosition().xy();
    input.pointerDownWorld(from_);
    pointer_ = from_;
    phase_ = Phase::Approach;
    step_ = 0;
    steps_ = kApproachSteps;
    dragStart_ = now;
    lastStep_ = "dragging " + tool.name() + " to " + target->name();
    sigBefore_ = signature(world, tool);
    return true;
  }
  return false;
}

// Presses on an object with no target in mind and starts a drag phase.
void AutoPlayer::pressOn(rt::Input& input, rt::Object& what, Phase phase, std::string step, double now) {
  toolsSeen_.insert(what.name());
  lastStep_ = std::move(step);
  tool_ = &what;
  target_ = nullptr;
  from_ = what.worldPosition().xy();
  input.pointerDownWorld(from_);
  pointer_ = from_;
  phase_ = phase;
  step_ = 0;
  dragStart_ = now;
}

// Objects that answer a drag without being carried (a syringe whose
// plunger is pushed by dragging it): a short swipe across them.
bool AutoPlayer::startSwipe(rt::Input& input, double now, const Reach& reach) {
  rt::Object* chosen = reach.swipe;
  if (!chosen) return false;
  pressOn(input, *chosen, Phase::Swipe, "swiping " + chosen->name(), now);
  return true;
}

// A live tool with no target in the table works wherever it is moved (an
// x-ray machine that counts its moves over the patient): carry it to the
// middle of the room and move it round there for a while.
bool AutoPlayer::startScrub(rt::Input& input, double now, const Reach& reach) {
  if (reach.tools.empty()) return false;
  rt::Object* chosen = &reach.tools.front()->object();
  pressOn(input, *chosen, Phase::Scrub, "moving " + chosen->name() + " over the patient", now);
  return true;
}

void AutoPlayer::endDrag(rt::Input& input, double now) {
  input.pointerUpWorld(pointer_);
  phase_ = Phase::Cooldown;
  nextActionAt_ = now + kPause;
  tool_ = nullptr;
  target_ = nullptr;
}

void AutoPlayer::continueDrag(rt::World& world, rt::Input& input, double now) {
  rt::Object* tool = tool_;
  rt::Object* target = target_;
  if (!tool || !onScreen(*tool) || now - dragStart_ > kMaxDragSeconds) {
    endDrag(input, now);
    return;
  }
  if (phase_ == Phase::Swipe) {
    continueSwipe(input, now);
    return;
  }
  if (phase_ == Phase::Scrub) {
    continueScrub(input, now, *tool);
    return;
  }
  auto* listener = tool->find<game::ApplicatorListener>();
  const bool toolWorks = listener && listener->isLive();
  const Held held{*tool, target, toolWorks};

  switch (phase_) {
    case Phase::Approach:
      continueApproach(world, input, now, held);
      return;
    case Phase::Hold:
      continueHold(world, input, now, held);
      return;
    case Phase::StrokeOut:
    case Phase::StrokeBack:
      continueStroke(world, input, now, held);
      return;
    default:
      return;
  }
}

void AutoPlayer::continueSwipe(rt::Input& input, double now) {
  constexpr int kSwipeSteps = 12;
  ++step_;
  moveTo(input, from_ + rt::Vec2{-kStrokeLength * 0.5f * step_ / kSwipeSteps, 0.f});
  if (step_ >= kSwipeSteps) endDrag(input, now);
}

void AutoPlayer::continueScrub(rt::Input& input, double now, rt::Object& tool) {
  // Carried to the middle in 15 frames, then circles there for 5 s.
  ++step_;
  const rt::Vec2 centre{0.f, 0.f};
  if (step_ <= kApproachSteps) {
    moveTo(input, from_ + (centre - from_) * (static_cast<float>(step_) / kApproachSteps));
    return;
  }
  const float a = static_cast<float>(step_ - kApproachSteps) * 0.15f;
  moveTo(input, centre + rt::Vec2{std::cos(a) * 180.f - 180.f, std::sin(a) * 120.f});
  auto* l = tool.find<game::ApplicatorListener>();
  if (!l || !l->isLive() || now - dragStart_ > 5.0) endDrag(input, now);
}

// Picks the next open target for the tool in hand (another thorn, the
// tray once a thorn is held, the next rash), or lets go.
void AutoPlayer::retarget(rt::World& world, rt::Input& input, double now, const Held& held,
                          bool progressed) {
  rt::Object& tool = held.tool;
  rt::Object* target = held.target;
  std::vector<rt::Object*> targets = targetsFor(world, tool);
  rt::Object* next = nullptr;
  if (progressed && target && std::find(targets.begin(), targets.end(), target) != targets.end())
    next = target;  // it still needs work and the work shows: go on
  for (rt::Object* t : targets)
    if (!next && !visited_.count(t->id())) next = t;
  if (!next || !held.toolWorks) {
    endDrag(input, now);
    return;
  }
  visited_.insert(next->id());
  target_ = next;
  from_ = pointer_;
  step_ = 0;
  steps_ = next == target ? 1 : kApproachSteps;
  phase_ = Phase::Approach;
  lastStep_ = "dragging " + tool.name() + " to " + next->name();
  sigBefore_ = signature(world, tool);
}

void AutoPlayer::continueApproach(rt::World& world, rt::Input& input, double now, const Held& held) {
  rt::Object& tool = held.tool;
  rt::Object* target = held.target;
  if (!target || !onScreen(*target)) {
    retarget(world, input, now, held, false);
    return;
  }
  ++step_;
  const float t = static_cast<float>(step_) / static_cast<float>(std::max(1, steps_));
  const rt::Vec2 goal = aimFor(tool, *target);
  moveTo(input, from_ + (goal - from_) * t);
  if (step_ >= steps_) {
    // A tool that acts where it is dropped is let go on its target.
    if (const auto* l = tool.find<game::ApplicatorListener>(); l && l->placeOnDrop) {
      endDrag(input, now);
      return;
    }
    phase_ = Phase::Hold;
    phaseStart_ = now;
    step_ = 0;
  }
}

void AutoPlayer::continueHold(rt::World& world, rt::Input& input, double now, const Held& held) {
  rt::Object& tool = held.tool;
  rt::Object* target = held.target;
  // Small circles inside the target: every move counts for the tools
  // that work while they rest on their target.
  if (target && onScreen(*target)) {
    ++step_;
    const rt::Vec2 c = aimFor(tool, *target);
    const float a = static_cast<float>(step_) * 0.5f;
    moveTo(input, c + rt::Vec2{std::cos(a) * 12.f, std::sin(a) * 12.f});
  }
  if (!held.toolWorks) {
    endDrag(input, now);
    return;
  }
  if (now - phaseStart_ < kHoldSeconds) return;
  const std::string sig = signature(world, tool);
  if (sig != sigBefore_) {
    retarget(world, input, now, held, true);
    return;
  }
  // Nothing happened while resting: try strokes (a brush counts each
  // time it comes onto its target).
  strokes_ = 0;
  phase_ = Phase::StrokeOut;
  step_ = 0;
  strokeFrom_ = pointer_;
}

void AutoPlayer::continueStroke(rt::World& world, rt::Input& input, double now, const Held& held) {
  rt::Object& tool = held.tool;
  rt::Object* target = held.target;
  if (!held.toolWorks || !target || !onScreen(*target)) {
    retarget(world, input, now, held, signature(world, tool) != sigBefore_);
    return;
  }
  const rt::Vec2 c = aimFor(tool, *target);
  const rt::Vec2 away = c + rt::Vec2{0.f, c.y < 0 ? kStrokeLength : -kStrokeLength};
  ++step_;
  const float t = static_cast<float>(step_) / kStrokeSteps;
  if (phase_ == Phase::StrokeOut) moveTo(input, c + (away - c) * t);
  else moveTo(input, away + (c - away) * t);
  if (step_ < kStrokeSteps) return;
  step_ = 0;
  if (phase_ == Phase::StrokeOut) {
    phase_ = Phase::StrokeBack;
    return;
  }
  ++strokes_;
  const std::string sig = signature(world, tool);
  if (sig != sigBefore_) {
    // The strokes work: keep stroking this target while it is open.
    sigBefore_ = sig;
    std::vector<rt::Object*> targets = targetsFor(world, tool);
    if (std::find(targets.begin(), targets.end(), target) != targets.end() && held.toolWorks) {
      strokes_ = 0;
      phase_ = Phase::StrokeOut;
      return;
    }
    retarget(world, input, now, held, true);
    return;
  }
  if (strokes_ >= kMaxStrokes) {
    retarget(world, input, now, held, false);
    return;
  }
  phase_ = Phase::StrokeOut;
}

bool AutoPlayer::tapButton(rt::Input& input, double now, const Reach& reach) {
  rt::Object* chosen = reach.button;
  if (!chosen) return false;
  lastStep_ = "tapping " + chosen->name();
  tapAt(input, chosen->worldPosition().xy());
  nextActionAt_ = now + 1.0;
  return true;
}

}  // namespace app
