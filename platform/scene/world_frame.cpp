// A world's frame: delayed calls, routines, the everyFrame and afterTweens
// passes, and the step that runs a whole frame in its phases.
#include <algorithm>

#include "platform/scene/world.h"

namespace rt {

// ------------------------------------------------------ timers and routines

void World::schedule(Component& c, std::string method, double delay) {
  if (!c.type().findMethod(method)) {
    log_.error(c.type().name + " has no method '" + method + "' to call later");
    return;
  }
  timers_.push({clock_.time() + delay, timerSeq_++, c.id(), std::move(method)});
}

void World::cancelScheduled(Component& c, std::string_view method) {
  std::vector<Timer> keep;
  while (!timers_.empty()) {
    Timer t = timers_.top();
    timers_.pop();
    if (!(t.component == c.id() && (method.empty() || t.method == method))) keep.push_back(std::move(t));
  }
  for (auto& t : keep) timers_.push(std::move(t));
}

bool World::isScheduled(const Component& c, std::string_view method) const {
  auto copy = timers_;
  while (!copy.empty()) {
    if (copy.top().component == c.id() && copy.top().method == method) return true;
    copy.pop();
  }
  return false;
}

void World::runTimers() {
  const std::uint64_t limit = timerSeq_;
  const double now = clock_.time() + Clock::kEpsilon;
  while (!timers_.empty()) {
    const Timer& top = timers_.top();
    if (top.due > now || top.seq >= limit) break;
    Timer t = top;
    timers_.pop();
    Component* c = findComponentById(t.component);
    if (!c || c->object_->destroyPending_) continue;
    c->callMethod(t.method);
  }
}

void World::startRoutine(Component& c, Routine r) {
  if (!r.valid()) return;
  auto slot = std::make_unique<RoutineSlot>();
  slot->component = c.id();
  slot->routine = std::move(r);
  RoutineSlot& ref = *slot;
  routines_.push_back(std::move(slot));
  advanceRoutine(ref);
}

void World::advanceRoutine(RoutineSlot& slot) {
  // Marked running for the whole resume: a stop from inside the routine
  // (its own component's stopAllRoutines, its object's destruction) only
  // marks it dead, and its frame is freed here once it has stopped.
  slot.running = true;
  slot.wait = slot.routine.resume();
  slot.running = false;
  slot.frame = clock_.frame();
  if (!slot.alive || slot.routine.done()) {
    slot.alive = false;
    slot.routine.reset();
    return;
  }
  slot.started = slot.wait.kind == WaitKind::RealTime ? clock_.realtime() : clock_.time();
}

void World::stopRoutines(Component& c) {
  for (auto& s : routines_)
    if (s->alive && s->component == c.id()) {
      s->alive = false;
      if (!s->running) s->routine.reset();
    }
}

void World::runRoutines(bool endOfFrame) {
  const std::size_t count = routines_.size();  // routines started now wait
  for (std::size_t i = 0; i < count; ++i) {
    RoutineSlot& s = *routines_[i];
    if (!s.alive) continue;
    bool due = false;
    switch (s.wait.kind) {
      case WaitKind::EndOfFrame: due = endOfFrame; break;
      case WaitKind::NextFrame: due = !endOfFrame && s.frame < clock_.frame(); break;
      case WaitKind::GameTime:
        due = !endOfFrame && s.frame < clock_.frame() &&
              clock_.time() - s.started + Clock::kEpsilon >= s.wait.seconds;
        break;
      case WaitKind::RealTime:
        due = !endOfFrame && s.frame < clock_.frame() &&
              clock_.realtime() - s.started + Clock::kEpsilon >= s.wait.seconds;
        break;
    }
    if (!due) continue;
    Component* c = findComponentById(s.component);
    if (!c) {
      s.alive = false;
      s.routine.reset();
      continue;
    }
    advanceRoutine(s);
  }
}

// ------------------------------------------------------------------ frame

void World::runUpdates(bool afterTweens) {
  // Depth first in drawing order. Below an inactive or dying object every
  // object is inactive or dying too, so its subtree is not walked.
  // Components whose class has no everyFrame (or afterTweens) of its own are
  // left out (the first pass still starts them), and so are those that have
  // not started in the afterTweens pass, which would skip them. The walk's finds are kept while
  // the tree keeps its shape (treeStamp); the flags that change without it
  // are read each frame. The id list is kept between frames (swapped out
  // while in use, in case a component steps another world).
  UpdateList& list = updateList_[afterTweens ? 1 : 0];
  if (!list.valid || list.stamp != treeStamp_) {
    list.components.clear();
    std::vector<Object*>& stack = updateStack_;
    stack.clear();
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      if (!o->on_ || o->destroyPending_) continue;
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
      if (!o->prepared_) continue;
      // Started, with no everyFrame of its own: nothing left to call.
      for (auto& c : o->components_)
        if (afterTweens ? !c->noAfterTweens_ : !(c->started_ && c->noEveryFrame_)) list.components.push_back(c.get());
    }
    list.stamp = treeStamp_;
    list.valid = true;
  }
  std::vector<std::uint64_t> ids;
  ids.swap(updateIds_);
  ids.clear();
  for (Component* c : list.components)
    if (c->enabled_ && (afterTweens ? c->started_ && !c->noAfterTweens_ : !c->started_ || !c->noEveryFrame_))
      ids.push_back(c->id());
  struct GiveBack {
    World& w;
    std::vector<std::uint64_t>& ids;
    ~GiveBack() { w.updateIds_.swap(ids); }
  } giveBack{*this, ids};
  for (auto id : ids) {
    Component* c = findComponentById(id);
    if (!c || !c->isLive()) continue;
    if (!afterTweens) {
      if (!c->started_) {
        c->started_ = true;
        c->beforeFirstFrame();
        if (!c->isLive()) continue;
      }
      if (!c->noEveryFrame_) c->everyFrame();
    } else if (c->started_) {
      c->afterTweens();
    }
  }
}

void World::step(double dt, double realDt) {
  makeCurrent();
  inFrame_ = true;
  clock_.advance(dt, realDt);
  // By index: a system may create another while it steps (systems are
  // only ever added, never removed, during a world's life).
  auto runSystems = [this](FramePhase st) {
    for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->step(*this, st);
  };
  runSystems(FramePhase::FrameStart);
  runSystems(FramePhase::Input);
  runSystems(FramePhase::Physics);
  runUpdates(false);
  runSystems(FramePhase::EveryFrame);
  runTimers();
  runRoutines(false);
  runSystems(FramePhase::Timers);
  runSystems(FramePhase::Tweens);
  runUpdates(true);
  runSystems(FramePhase::AfterTweens);
  runRoutines(true);
  runSystems(FramePhase::EndOfFrame);
  flushDestroys();
  if (pendingScene_ >= 0) {
    const int s = pendingScene_;
    pendingScene_ = -1;
    doLoadScene(s);
  }
  inFrame_ = false;
}

}  // namespace rt
