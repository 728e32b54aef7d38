// The tween service.
//
// Running tweens sit in one dense vector that the frame walks in order,
// holding only what the walk reads (about 80 bytes a tween); what requests
// and completions need (the arguments as asked, the object's record) sits
// in a second vector at the same index. An object's record (a node of a
// hash map, so its address is stable) holds the index of its tween of each
// kind. Requests, stops and destruction go through the record; the
// per-frame walk touches only the first vector. Finished tweens are marked
// dead and squeezed out after the walk; their completion calls run last,
// when the tween is already gone, so a completion may start a new tween of
// the same kind.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/tween/tween.h"

namespace rt {

namespace {

enum class Op : std::uint8_t { ScaleTo, MoveTo, RotateTo, RotateBy, Shake, Punch };

// Flags of a request: which targets were given.
constexpr std::uint8_t kHasTarget = 1;  // scale-to with a target scale
constexpr std::uint8_t kHasX = 2;       // move-to with x
constexpr std::uint8_t kHasY = 4;       // move-to with y

float wrap180(float d) {
  d = std::fmod(d, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

float lerp(float a, float b, float k) { return k == 1.f ? b : a + (b - a) * k; }
Vec3 lerp(Vec3 a, Vec3 b, float k) { return {lerp(a.x, b.x, k), lerp(a.y, b.y, k), lerp(a.z, b.z, k)}; }

}  // namespace

struct TweenSystem::Impl {
  struct Record {
    Object* obj = nullptr;
    int slot[kTweenKindCount] = {-1, -1, -1, -1, -1};
    int used = 0;
  };

  // What the frame's walk reads and writes.
  struct Tween {
    Object* obj = nullptr;
    double elapsed = 0;
    double time = 0;  // the requested time; negative or NaN counts as 0
    std::uint64_t startFrame = 0;
    Vec3 request{};  // the target, turns or amount as asked (for dropping repeats)
    Vec3 from{};     // start value (for shake and punch: the local origin)
    Vec3 to{};       // end value
    Ease ease = Ease::linear;
    LoopType loop = LoopType::none;
    Op op = Op::ScaleTo;
    TweenKind kind = TweenKind::Scale;
    std::uint8_t flags = 0;
    bool paused = false;
    bool dead = false;
    bool backward = false;  // second half of a ping-pong cycle
  };
  // What only requests, stops and completions read, at the tween's index.
  struct Asked {
    Record* rec = nullptr;
    TweenArgs args;
    ObjectId completeTarget = 0;
  };

  struct Completion {
    ObjectId target;
    std::string method;
  };

  explicit Impl(World& w) : world(w) {}

  World& world;
  std::vector<Tween> tweens;
  std::vector<Asked> asked;  // parallel to tweens
  std::unordered_map<const Object*, Record> records;
  std::vector<Completion> completions;
  std::vector<Completion> firing;
  std::size_t alive = 0;
  std::size_t deadCount = 0;
  // No running tween without a loop has less than this many seconds left
  // (as of the last tween step or request): while a frame's time is
  // shorter, none can end in it and the frame start need not look.
  double soonestEnd = 0;
  // The last parent a move went through, with its world matrix and that
  // matrix's inverse: siblings moved in one pass share it. Forgotten at the
  // start of each pass and whenever a tween changes an object that has
  // children (it may be that parent or one of its ancestors).
  const Object* matrixOf = nullptr;
  Affine parentToWorld, worldToParent;

  bool sameRequest(int i, Op op, std::uint8_t flags, Vec3 request, const TweenArgs& args) const {
    const Tween& t = tweens[i];
    return !t.dead && t.op == op && t.flags == flags && t.request == request && asked[i].args == args;
  }

  // Returns the tween to fill in, or nullptr when the request repeats the
  // running tween of its kind exactly (the running one keeps going).
  Tween* request(Object& obj, TweenKind kind, Op op, std::uint8_t flags, Vec3 req, const TweenArgs& args) {
    auto [it, inserted] = records.try_emplace(&obj);
    Record& rec = it->second;
    rec.obj = &obj;
    const int k = static_cast<int>(kind);
    if (rec.slot[k] >= 0) {
      if (sameRequest(rec.slot[k], op, flags, req, args)) return nullptr;
    } else {
      rec.slot[k] = static_cast<int>(tweens.size());
      ++rec.used;
      ++alive;
      tweens.emplace_back();
      asked.emplace_back();
    }
    Tween* t = &tweens[rec.slot[k]];
    Asked& a = asked[rec.slot[k]];
    t->obj = &obj;
    a.rec = &rec;
    t->op = op;
    t->kind = kind;
    t->flags = flags;
    t->paused = false;
    t->dead = false;
    t->backward = false;
    t->startFrame = world.clock().frame();
    t->elapsed = 0;
    t->request = req;
    t->ease = args.ease;
    t->loop = args.loop;
    a.args = args;
    t->time = args.time > 0 ? args.time : 0;
    soonestEnd = std::min(soonestEnd, t->time);
    // A completion target already freed calls nobody (id 0 names nothing).
    if (Object* target = args.completionTarget) a.completeTarget = target->id();
    else a.completeTarget = args.completionTarget.gone() ? 0 : obj.id();
    return t;
  }

  void kill(Tween& t) {
    if (t.dead) return;
    t.dead = true;
    ++deadCount;
    --alive;
    Record& rec = *asked[static_cast<std::size_t>(&t - tweens.data())].rec;
    rec.slot[static_cast<int>(t.kind)] = -1;
    if (--rec.used == 0) records.erase(rec.obj);
  }

  Tween* find(const Object& obj, TweenKind kind) {
    auto it = records.find(&obj);
    if (it == records.end()) return nullptr;
    const int i = it->second.slot[static_cast<int>(kind)];
    return i < 0 ? nullptr : &tweens[i];
  }

  // Calls fn on every tween of the object (and of its subtree). fn may end
  // the tween: ending marks it dead and never moves the vector.
  template <class Fn>
  void forEachOn(Object& obj, bool includeChildren, Fn&& fn) {
    if (auto it = records.find(&obj); it != records.end()) {
      int slots[kTweenKindCount];
      std::copy(std::begin(it->second.slot), std::end(it->second.slot), slots);
      for (int i : slots)
        if (i >= 0) fn(tweens[i]);
    }
    if (!includeChildren) return;
    for (std::size_t i = 0; i < obj.childCount(); ++i) forEachOn(*obj.child(i), true, fn);
  }

  // Sets the object to the tween's value at curve fraction k (0 start, 1 end).
  [[gnu::always_inline]] inline void apply(Tween& t, float k) {
    Object& o = *t.obj;
    if (o.childCount() > 0) matrixOf = nullptr;
    switch (t.op) {
      case Op::ScaleTo:
        if (t.flags & kHasTarget) o.setLocalScale(lerp(t.from, t.to, k));
        break;
      case Op::MoveTo: {
        // World x/y through the parent's matrix, computed once; the local z
        // (and so the world z) stays as it is.
        const Vec3 local = o.localPosition();
        Object* parent = o.parent();
        if (!parent) {
          o.setLocalPosition({(t.flags & kHasX) ? lerp(t.from.x, t.to.x, k) : local.x,
                              (t.flags & kHasY) ? lerp(t.from.y, t.to.y, k) : local.y, local.z});
          break;
        }
        if (parent != matrixOf) {
          parentToWorld = parent->worldMatrix();
          worldToParent = parentToWorld.inverse();
          matrixOf = parent;
        }
        Vec2 p = parentToWorld.apply(local.xy());
        if (t.flags & kHasX) p.x = lerp(t.from.x, t.to.x, k);
        if (t.flags & kHasY) p.y = lerp(t.from.y, t.to.y, k);
        const Vec2 l = worldToParent.apply(p);
        o.setLocalPosition({l.x, l.y, local.z});
        break;
      }
      case Op::RotateTo: {
        Vec3 e = o.localEuler();
        e.z = lerp(t.from.z, t.to.z, k);
        o.setLocalEuler(e);
        break;
      }
      case Op::RotateBy: o.setLocalEuler(lerp(t.from, t.to, k)); break;
      case Op::Shake: {
        // Random offsets whose reach fades from the full amount to nothing.
        const float reach = 1.f - k;
        Random& r = world.random();
        const Vec3 a = t.request;
        const Vec3 off{r.rangef(-a.x, a.x) * reach, r.rangef(-a.y, a.y) * reach,
                       r.rangef(-a.z, a.z) * reach};
        o.setLocalPosition(t.from + off);
        break;
      }
      case Op::Punch: o.setLocalPosition(t.from + t.request * ease(Ease::punch, 0, 1, k)); break;
    }
  }

  void finish(Tween& t) {
    switch (t.op) {
      case Op::Shake:
      case Op::Punch: t.obj->setLocalPosition(t.from); break;
      default: apply(t, t.ease == Ease::punch ? 0.f : 1.f); break;
    }
  }

  // At the start of a frame, a tween that will end in this frame's tween
  // step is put on its final pose already, so that everything running
  // before that step (input, physics, updates, delayed calls, routines)
  // sees where the motion ends and not a pose one frame short. The tween
  // step still ends it and makes its completion call.
  void landEnding() {
    matrixOf = nullptr;
    const std::uint64_t frame = world.clock().frame();
    const double dt = world.clock().deltaTime();
    // The margin covers the rounding of the sums compared below.
    if (dt + Clock::kEpsilon + 1e-9 < soonestEnd) return;
    for (Tween& t : tweens) {
      if (t.dead || t.paused || t.loop != LoopType::none) continue;
      const double elapsed = t.elapsed + (t.startFrame != frame ? dt : 0.0);
      if (t.time <= 0 || elapsed + Clock::kEpsilon >= t.time) finish(t);
    }
  }

  void step() {
    matrixOf = nullptr;
    const std::uint64_t frame = world.clock().frame();
    const double dt = world.clock().deltaTime();
    const std::size_t n = tweens.size();
    double soonest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
      Tween& t = tweens[i];
      if (t.dead || t.paused) continue;
      if (t.startFrame != frame) t.elapsed += dt;
      const double time = t.time;
      bool done = time <= 0;
      if (!done && t.elapsed + Clock::kEpsilon >= time) {
        if (t.loop == LoopType::none) {
          done = true;
        } else {
          const double cycles = std::floor((t.elapsed + Clock::kEpsilon) / time);
          t.elapsed = std::max(0.0, t.elapsed - cycles * time);
          if (t.loop == LoopType::pingPong && std::fmod(cycles, 2.0) == 1.0) t.backward = !t.backward;
        }
      }
      if (done) {
        finish(t);
        Asked& a = asked[i];
        if (!a.args.onComplete.empty()) completions.push_back({a.completeTarget, std::move(a.args.onComplete)});
        kill(t);
        continue;
      }
      if (t.loop == LoopType::none) soonest = std::min(soonest, time - t.elapsed);
      float u = static_cast<float>(t.elapsed / time);
      if (t.backward) u = 1.f - u;
      apply(t, ease(t.ease, 0.f, 1.f, u));
    }
    // Paused tweens wait: resuming one makes the next frame start look.
    soonestEnd = soonest;
    compact();
    if (!completions.empty()) {
      firing.swap(completions);
      for (auto& c : firing) {
        Object* target = world.findObjectById(c.target);
        if (target && !target->isDestroyPending()) target->callByName(c.method);
      }
      firing.clear();
    }
  }

  void compact() {
    if (deadCount == 0) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < tweens.size(); ++r) {
      if (tweens[r].dead) continue;
      if (w != r) {
        tweens[w] = tweens[r];
        asked[w] = std::move(asked[r]);
        asked[w].rec->slot[static_cast<int>(tweens[w].kind)] = static_cast<int>(w);
      }
      ++w;
    }
    tweens.resize(w);
    asked.resize(w);
    deadCount = 0;
  }
};

TweenSystem::TweenSystem(World& world) : impl_(std::make_unique<Impl>(world)) {}
TweenSystem::~TweenSystem() = default;

void TweenSystem::scaleTo(Object& obj, std::optional<Vec3> target, const TweenArgs& args) {
  const Vec3 req = target.value_or(Vec3{});
  auto* t = impl_->request(obj, TweenKind::Scale, Op::ScaleTo, target ? kHasTarget : 0, req, args);
  if (!t) return;
  t->from = obj.localScale();
  t->to = target ? *target : t->from;
}

void TweenSystem::moveTo(Object& obj, std::optional<float> x, std::optional<float> y,
                         const TweenArgs& args) {
  const std::uint8_t flags = (x ? kHasX : 0) | (y ? kHasY : 0);
  const Vec3 req{x.value_or(0), y.value_or(0), 0};
  auto* t = impl_->request(obj, TweenKind::Move, Op::MoveTo, flags, req, args);
  if (!t) return;
  t->from = obj.worldPosition();
  t->to = {x.value_or(t->from.x), y.value_or(t->from.y), t->from.z};
}

void TweenSystem::rotateTo(Object& obj, float degreesZ, const TweenArgs& args) {
  auto* t = impl_->request(obj, TweenKind::Rotate, Op::RotateTo, 0, {0, 0, degreesZ}, args);
  if (!t) return;
  // Turn the local angle by the shorter way from the world angle to the
  // target, so 350 -> 10 turns by +20 and 0 -> -3 by -3.
  const float delta = wrap180(degreesZ - obj.worldEuler().z);
  t->from = obj.localEuler();
  t->to = t->from;
  t->to.z = t->from.z + delta;
}

void TweenSystem::rotateBy(Object& obj, Vec3 turns, const TweenArgs& args) {
  auto* t = impl_->request(obj, TweenKind::Rotate, Op::RotateBy, 0, turns, args);
  if (!t) return;
  t->from = obj.localEuler();
  t->to = t->from + turns * 360.f;
}

void TweenSystem::shake(Object& obj, Vec3 amount, const TweenArgs& args) {
  auto* t = impl_->request(obj, TweenKind::Shake, Op::Shake, 0, amount, args);
  if (!t) return;
  t->from = t->to = obj.localPosition();
}

void TweenSystem::punch(Object& obj, Vec3 amount, const TweenArgs& args) {
  auto* t = impl_->request(obj, TweenKind::Punch, Op::Punch, 0, amount, args);
  if (!t) return;
  t->from = t->to = obj.localPosition();
}

void TweenSystem::pause(Object& obj, bool includeChildren) {
  impl_->forEachOn(obj, includeChildren, [](Impl::Tween& t) { t.paused = true; });
}

void TweenSystem::resume(Object& obj, bool includeChildren) {
  impl_->forEachOn(obj, includeChildren, [](Impl::Tween& t) { t.paused = false; });
  impl_->soonestEnd = 0;
}

void TweenSystem::stop(Object& obj, bool includeChildren) {
  impl_->forEachOn(obj, includeChildren, [this](Impl::Tween& t) { impl_->kill(t); });
}

void TweenSystem::stopAll() {
  for (auto& t : impl_->tweens) t.dead = true;
  impl_->tweens.clear();
  impl_->asked.clear();
  impl_->records.clear();
  impl_->alive = 0;
  impl_->deadCount = 0;
}

bool TweenSystem::isRunning(const Object& obj, TweenKind kind) const {
  return impl_->find(obj, kind) != nullptr;
}

std::size_t TweenSystem::count() const { return impl_->alive; }

std::vector<Object*> TweenSystem::tweenedObjects() const {
  std::vector<Object*> out;
  out.reserve(impl_->records.size());
  for (const auto& [obj, rec] : impl_->records)
    if (rec.used > 0) out.push_back(rec.obj);
  return out;
}

void TweenSystem::step(World&, FramePhase phase) {
  if (phase == FramePhase::FrameStart) impl_->landEnding();
  else if (phase == FramePhase::Tweens) impl_->step();
}

void TweenSystem::objectDestroyed(Object& obj) {
  impl_->forEachOn(obj, false, [this](Impl::Tween& t) { impl_->kill(t); });
}

// ------------------------------------------------------- free functions

namespace tween {

void scaleTo(Object& obj, std::optional<Vec3> target, const TweenArgs& args) {
  obj.world().system<TweenSystem>().scaleTo(obj, target, args);
}
void moveTo(Object& obj, std::optional<float> x, std::optional<float> y, const TweenArgs& args) {
  obj.world().system<TweenSystem>().moveTo(obj, x, y, args);
}
void rotateTo(Object& obj, float degreesZ, const TweenArgs& args) {
  obj.world().system<TweenSystem>().rotateTo(obj, degreesZ, args);
}
void rotateBy(Object& obj, Vec3 turns, const TweenArgs& args) {
  obj.world().system<TweenSystem>().rotateBy(obj, turns, args);
}
void shake(Object& obj, Vec3 amount, const TweenArgs& args) {
  obj.world().system<TweenSystem>().shake(obj, amount, args);
}
void punch(Object& obj, Vec3 amount, const TweenArgs& args) {
  obj.world().system<TweenSystem>().punch(obj, amount, args);
}

void pause(Object& obj, bool includeChildren) {
  if (auto* s = obj.world().findSystem<TweenSystem>()) s->pause(obj, includeChildren);
}
void resume(Object& obj, bool includeChildren) {
  if (auto* s = obj.world().findSystem<TweenSystem>()) s->resume(obj, includeChildren);
}
void stop(Object& obj, bool includeChildren) {
  if (auto* s = obj.world().findSystem<TweenSystem>()) s->stop(obj, includeChildren);
}
void stopAll(World& world) {
  if (auto* s = world.findSystem<TweenSystem>()) s->stopAll();
}

bool isRunning(const Object& obj, TweenKind kind) {
  auto* s = obj.world().findSystem<TweenSystem>();
  return s && s->isRunning(obj, kind);
}

std::size_t count(World& world) {
  auto* s = world.findSystem<TweenSystem>();
  return s ? s->count() : 0;
}

}  // namespace tween
}  // namespace rt
