// The tween service: requests, stops and lookups. The state is laid out
// in tween_impl.h; the frame's passes are in tween_step.cpp.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/tween/tween_impl.h"

namespace rt {

using tween_detail::kDead;
using tween_detail::kEnds;
using tween_detail::kHasTarget;
using tween_detail::kHasX;
using tween_detail::kHasY;
using tween_detail::kPaused;
using tween_detail::kPingPong;
using tween_detail::kPunches;
using tween_detail::Op;

namespace {

// fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough. The
// result lies above -180 and up to 180: 270 becomes -90, and -180 becomes 180.
float wrap180(float d) {
  d = std::fmod(d, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

// As an advanceFrom this is later than any frame number, so timeChunk adds no time to the tween
// and marks it for the closer look.
constexpr double kNever = std::numeric_limits<double>::infinity();

}  // namespace

// The new row is dead until request fills it in. motion and asked must grow by one in the same
// breath, as one index serves them all.
void TweenSystem::Impl::Timing::add() {
  elapsed.push_back(0);
  time.push_back(0);
  advanceFrom.push_back(kNever);
  state.push_back(kDead);
  curve.push_back(0);
}

void TweenSystem::Impl::Timing::moveTo(std::size_t from, std::size_t to) {
  elapsed[to] = elapsed[from];
  time[to] = time[from];
  advanceFrom[to] = advanceFrom[from];
  state[to] = state[from];
  curve[to] = curve[from];
}

void TweenSystem::Impl::Timing::resize(std::size_t n) {
  elapsed.resize(n);
  time.resize(n);
  advanceFrom.resize(n);
  state.resize(n);
  curve.resize(n);
}

// Compares what was asked for, not the from and to worked out of it. A paused tween can match too,
// so repeating its request leaves it paused.
bool TweenSystem::Impl::sameRequest(int i, Op op, std::uint8_t flags, Vec3 request, const TweenArgs& args) const {
  const Motion& m = motion[i];
  return !(timing.state[i] & kDead) && m.op == op && m.flags == flags && m.request == request &&
         asked[i].args == args;
}

// Returns the tween to fill in, or nullptr when the request repeats the
// running tween of its kind exactly (the running one keeps going).
TweenSystem::Impl::Motion* TweenSystem::Impl::request(Object& obj, TweenKind kind, Op op, std::uint8_t flags,
                                                      Vec3 req, const TweenArgs& args) {
  // The tween keeps a pointer to this entry (a.rec), so the entry must stay at its address until
  // its last tween is killed.
  auto [it, inserted] = records.try_emplace(&obj);
  Record& rec = it->second;
  rec.obj = &obj;
  const int k = static_cast<int>(kind);
  // A different request of the same kind takes over the running tween's row, and with it its place
  // in the write order. Otherwise a row is added at the end, whose index is the size before add().
  if (rec.slot[k] >= 0) {
    if (sameRequest(rec.slot[k], op, flags, req, args)) return nullptr;
  } else {
    rec.slot[k] = static_cast<int>(timing.size());
    ++rec.used;
    ++alive;
    timing.add();
    motion.emplace_back();
    asked.emplace_back();
  }
  const std::size_t i = static_cast<std::size_t>(rec.slot[k]);
  // Taken only after the arrays have grown, since growth may move their storage. For the same
  // reason the returned pointer is good only until the next request.
  Motion& m = motion[i];
  Asked& a = asked[i];
  m.obj = &obj;
  m.op = op;
  m.kind = static_cast<std::uint8_t>(kind);
  m.flags = flags;
  m.request = req;
  a.rec = &rec;
  a.args = args;
  a.startFrame = world.clock().frame();
  // The whole state is replaced, which clears kDead on a new row and any kPaused or kBackward left
  // by the tween taken over.
  timing.state[i] = static_cast<std::uint8_t>((args.loop == LoopType::none ? kEnds : 0) |
                                              (args.loop == LoopType::pingPong ? kPingPong : 0) |
                                              (op == Op::Punch ? kPunches : 0));
  // A tween requested in frame 10 gets its first time in frame 11.
  timing.advanceFrom[i] = static_cast<double>(a.startFrame + 1);
  timing.elapsed[i] = 0;
  timing.curve[i] = tween_detail::curveIndex(args.ease);
  // A time of 0 or less ends the tween at the next tween step that finds it unpaused, even if it
  // was asked to loop.
  timing.time[i] = args.time > 0 ? args.time : 0;
  // Without this landEnding could return early and miss the new tween's end. A value that is too
  // low only costs a needless scan.
  soonestEnd = std::min(soonestEnd, timing.time[i]);
  // A completion target already freed calls nobody (id 0 names nothing).
  if (Object* target = args.completionTarget) a.completeTarget = target->id();
  else a.completeTarget = args.completionTarget.gone() ? 0 : obj.id();
  return &m;
}

// Only marks the row, so indices hold while a pass is walking them; compact() removes it later.
// The slot is freed at once, so a new request of this kind gets a fresh row. No completion is
// called from here.
void TweenSystem::Impl::kill(std::size_t i) {
  if (timing.state[i] & kDead) return;
  timing.state[i] |= kDead;
  timing.advanceFrom[i] = kNever;
  ++deadCount;
  --alive;
  Record& rec = *asked[i].rec;
  rec.slot[motion[i].kind] = -1;
  // rec is gone after this erase and must not be touched again.
  if (--rec.used == 0) records.erase(rec.obj);
}

// Elapsed time is kept through a pause. Going back to startFrame + 1 on resume means a tween
// paused and resumed in its first frame still waits for the next one.
void TweenSystem::Impl::hold(std::size_t i, bool paused) {
  std::uint8_t& state = timing.state[i];
  if (state & kDead) return;
  state = static_cast<std::uint8_t>(paused ? state | kPaused : state & ~kPaused);
  timing.advanceFrom[i] = paused ? kNever : static_cast<double>(asked[i].startFrame + 1);
}

int TweenSystem::Impl::find(const Object& obj, TweenKind kind) const {
  auto it = records.find(&obj);
  return it == records.end() ? -1 : it->second.slot[static_cast<int>(kind)];
}

TweenSystem::TweenSystem(World& world) : impl_(std::make_unique<Impl>(world)) {}
TweenSystem::~TweenSystem() = default;

// Without a target the scale is never written: the tween only runs out its time and then makes its
// completion call.
void TweenSystem::scaleTo(Object& obj, std::optional<Vec3> target, const TweenArgs& args) {
  const Vec3 req = target.value_or(Vec3{});
  auto* t = impl_->request(obj, TweenKind::Scale, Op::ScaleTo, target ? kHasTarget : 0, req, args);
  if (!t) return;
  t->from = obj.localScale();
  t->to = target ? *target : t->from;
}

void TweenSystem::moveTo(Object& obj, std::optional<float> x, std::optional<float> y,
                         const TweenArgs& args) {
  // The flags tell an axis left out from one sent to 0. An axis left out keeps following the
  // object's own position at each write.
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
  // The difference is measured in world angles but added to the local one: with the parent turned
  // by 60, local 30 and a target of 100, the turn is 10 and the local angle ends at 40.
  t->from = obj.localEuler();
  t->to = t->from;
  t->to.z = t->from.z + delta;
}

void TweenSystem::rotateBy(Object& obj, Vec3 turns, const TweenArgs& args) {
  auto* t = impl_->request(obj, TweenKind::Rotate, Op::RotateBy, 0, turns, args);
  if (!t) return;
  t->from = obj.localEuler();
  // The amount is in whole turns and is not wrapped: 0.5 turns by 180 degrees, 2 goes round twice.
  t->to = t->from + turns * 360.f;
}

void TweenSystem::shake(Object& obj, Vec3 amount, const TweenArgs& args) {
  auto* t = impl_->request(obj, TweenKind::Shake, Op::Shake, 0, amount, args);
  if (!t) return;
  // Only from is used by the shake's writes, as the centre of the offsets and the place finish()
  // puts the object back to.
  t->from = t->to = obj.localPosition();
}

void TweenSystem::punch(Object& obj, Vec3 amount, const TweenArgs& args) {
  auto* t = impl_->request(obj, TweenKind::Punch, Op::Punch, 0, amount, args);
  if (!t) return;
  t->from = t->to = obj.localPosition();
}

void TweenSystem::pause(Object& obj, bool includeChildren) {
  impl_->forEachOn(obj, includeChildren, [this](std::size_t i) { impl_->hold(i, true); });
}

void TweenSystem::resume(Object& obj, bool includeChildren) {
  impl_->forEachOn(obj, includeChildren, [this](std::size_t i) { impl_->hold(i, false); });
  // step() leaves paused tweens out of soonestEnd, so a resumed one may end sooner than it says.
  // Zero makes the next landEnding scan them all.
  impl_->soonestEnd = 0;
}

// The objects stay in the pose they have now, and no completion is called.
void TweenSystem::stop(Object& obj, bool includeChildren) {
  impl_->forEachOn(obj, includeChildren, [this](std::size_t i) { impl_->kill(i); });
}

// Drops the rows outright instead of marking them, so all the parallel arrays and the records must
// be emptied together.
void TweenSystem::stopAll() {
  impl_->timing.resize(0);
  impl_->motion.clear();
  impl_->asked.clear();
  impl_->records.clear();
  impl_->alive = 0;
  impl_->deadCount = 0;
}

// A paused tween still holds its slot and counts as running.
bool TweenSystem::isRunning(const Object& obj, TweenKind kind) const {
  return impl_->find(obj, kind) >= 0;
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
  // This phase only sets final poses; the tweens end in the Tweens phase, which also works out the
  // soonestEnd that the next frame start tests.
  if (phase == FramePhase::FrameStart) impl_->landEnding();
  else if (phase == FramePhase::Tweens) impl_->step();
}

// The rows hold bare pointers to the object. Once marked dead they are passed over until compact()
// drops them.
void TweenSystem::objectDestroyed(Object& obj) {
  impl_->forEachOn(obj, false, [this](std::size_t i) { impl_->kill(i); });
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

// A world without the tween service has nothing to pause, so the call does nothing; the lookups
// below answer false or 0 in that case.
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
