// The tween service's frame: the look at the frame start for tweens that
// end in it, and the tween step.
//
// The step walks the tweens in chunks of a few hundred, each in passes
// over small buffers: timing (advance and the curve's input t, two at a
// time), a look at the few tweens that need one (paused, new, ending,
// looping, second half of a ping-pong, punching), curves (runs of tweens
// with one curve go through that curve's batch at once, then the punches'
// own curve), and writing (every tween's value onto its object, in the
// tweens' order). Each pass is a short loop the processor can run many
// tweens of at once; one walk doing all of it per tween waited on each
// tween's chain of division, curve and write. The order of the writes, the
// random draws of the shakes and the arithmetic are those of one walk over
// the tweens, so the passes move everything exactly as that walk would.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/tween/tween_impl.h"

namespace rt {

using tween_detail::kBackward;
using tween_detail::kDead;
using tween_detail::kEnds;
using tween_detail::kHasTarget;
using tween_detail::kHasX;
using tween_detail::kHasY;
using tween_detail::kPaused;
using tween_detail::kPingPong;
using tween_detail::kPunches;

namespace {

float lerp(float a, float b, float k) { return k == 1.f ? b : a + (b - a) * k; }
Vec3 lerp(Vec3 a, Vec3 b, float k) { return k == 1.f ? b : a + (b - a) * k; }

// What the write pass does with a tween.
enum Act : std::uint8_t { kSkip, kApply, kDone };

// Two doubles at a time (the build does not ask the compiler to vectorise).
using D2 = double __attribute__((vector_size(16)));
using F2 = float __attribute__((vector_size(8)));

template <class V, class T>
V load(const T* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V, class T>
void store(T* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

struct TweenSystem::Impl::Chunk {
  static constexpr std::size_t kSize = 256;
  std::uint64_t frame = 0;
  double dt = 0;
  std::size_t n = 0;
  std::size_t punchCount = 0;
  Act act[kSize];
  std::uint16_t punches[kSize];  // tweens of the chunk that punch
  double look[kSize];  // nonzero: the tween needs the look of lookAtChunk
  float t[kSize];  // the curve's input
  float k[kSize];  // the curve's value
};

void TweenSystem::Impl::useParentMatrix(const Object& parent) {
  parentToWorld = parent.worldMatrix();
  worldToParent = parentToWorld.inverse();
  matrixChainLength = 0;
  matrixOf = &parent;
  for (const Object* a = &parent; a; a = a->parent()) {
    if (matrixChainLength == kMaxCachedDepth) {
      matrixOf = nullptr;  // too deep to list: made again for each move
      matrixChainLength = 0;
      return;
    }
    matrixChain[matrixChainLength++] = a;
  }
}

// A move's world x/y through the parent's matrix and its inverse; the
// local z (and so the world z) stays as it is.
void TweenSystem::Impl::moveWith(Object& o, Vec3 local, const Motion& m, float k, const Affine& toWorld,
                                 const Affine& toParent) {
  Vec2 p = toWorld.apply(local.xy());
  if (m.flags & kHasX) p.x = lerp(m.from.x, m.to.x, k);
  if (m.flags & kHasY) p.y = lerp(m.from.y, m.to.y, k);
  const Vec2 l = toParent.apply(p);
  o.setLocalPosition({l.x, l.y, local.z});
}

// Sets the object to the tween's value at curve fraction k (0 start, 1
// end; for a punch, its curve's value).
void TweenSystem::Impl::apply(const Motion& m, float k) {
  Object& o = *m.obj;
  forgetMatrixIfChanged(&o);
  switch (m.op) {
    case Op::ScaleTo:
      if (m.flags & kHasTarget) o.setLocalScale(lerp(m.from, m.to, k));
      break;
    case Op::MoveTo: {
      // World x/y through the parent's matrix, computed once for the
      // siblings of a pass.
      const Vec3 local = o.localPosition();
      Object* parent = o.parent();
      if (!parent) {
        o.setLocalPosition({(m.flags & kHasX) ? lerp(m.from.x, m.to.x, k) : local.x,
                            (m.flags & kHasY) ? lerp(m.from.y, m.to.y, k) : local.y, local.z});
        break;
      }
      if (parent != matrixOf) useParentMatrix(*parent);
      if (matrixOf) {
        moveWith(o, local, m, k, parentToWorld, worldToParent);
      } else {  // a parent too deep to cache
        const Affine toWorld = parent->worldMatrix();
        moveWith(o, local, m, k, toWorld, toWorld.inverse());
      }
      break;
    }
    case Op::RotateTo: {
      Vec3 e = o.localEuler();
      e.z = lerp(m.from.z, m.to.z, k);
      o.setLocalEuler(e);
      break;
    }
    case Op::RotateBy: o.setLocalEuler(lerp(m.from, m.to, k)); break;
    case Op::Shake: {
      // Random offsets whose reach fades from the full amount to nothing.
      const float reach = 1.f - k;
      Random& r = world.random();
      const Vec3 a = m.request;
      const Vec3 off{r.rangef(-a.x, a.x) * reach, r.rangef(-a.y, a.y) * reach,
                     r.rangef(-a.z, a.z) * reach};
      o.setLocalPosition(m.from + off);
      break;
    }
    case Op::Punch: o.setLocalPosition(m.from + m.request * k); break;
  }
}

void TweenSystem::Impl::finish(std::size_t i) {
  const Motion& m = motion[i];
  switch (m.op) {
    case Op::Shake:
    case Op::Punch:
      forgetMatrixIfChanged(m.obj);
      m.obj->setLocalPosition(m.from);
      break;
    default: apply(m, timing.curve[i] == static_cast<std::uint8_t>(Ease::punch) ? 0.f : 1.f); break;
  }
}

// At the start of a frame, a tween that will end in this frame's tween
// step is put on its final pose already, so that everything running
// before that step (input, physics, updates, delayed calls, routines)
// sees where the motion ends and not a pose one frame short. The tween
// step still ends it and makes its completion call.
void TweenSystem::Impl::landEnding() {
  matrixOf = nullptr;
  matrixChainLength = 0;
  const double frame = static_cast<double>(world.clock().frame());
  const double dt = world.clock().deltaTime();
  // The margin covers the rounding of the sums compared below.
  if (dt + Clock::kEpsilon + 1e-9 < soonestEnd) return;
  for (std::size_t i = 0; i < timing.size(); ++i) {
    const std::uint8_t state = timing.state[i];
    if ((state & (kDead | kPaused)) || !(state & kEnds)) continue;
    const double elapsed = timing.elapsed[i] + (frame >= timing.advanceFrom[i] ? dt : 0.0);
    if (timing.time[i] <= 0 || elapsed + Clock::kEpsilon >= timing.time[i]) finish(i);
  }
}

// Advances every tween of the chunk and takes its curve's input t, two at
// a time. A paused or dead tween (never advanced), one requested this
// frame and one that reaches its end are marked for lookAtChunk.
void TweenSystem::Impl::timeChunk(std::size_t begin, Chunk& c) {
  double* elapsed = timing.elapsed.data() + begin;
  const double* time = timing.time.data() + begin;
  const double* from = timing.advanceFrom.data() + begin;
  const D2 frame = D2{} + static_cast<double>(c.frame);
  const D2 dt = D2{} + c.dt;
  const D2 zero{};
  const D2 one = zero + 1;
  const std::size_t n = c.n;
  std::size_t j = 0;
  for (; j + 2 <= n; j += 2) {
    const D2 f = load<D2>(from + j);
    const D2 e = load<D2>(elapsed + j) + (frame >= f ? dt : zero);
    const D2 total = load<D2>(time + j);
    store(elapsed + j, e);
    // (A select, not the masks themselves: GCC stores a mask lane by lane.)
    store(c.look + j, e + Clock::kEpsilon >= total ? one : (f > frame ? one : zero));
    store(c.t + j, __builtin_convertvector(e / total, F2));
  }
  for (; j < n; ++j) {
    const double f = from[j];
    const double e = elapsed[j] + (static_cast<double>(c.frame) >= f ? c.dt : 0.0);
    elapsed[j] = e;
    c.look[j] = (e + Clock::kEpsilon >= time[j]) || (f > static_cast<double>(c.frame)) ? 1 : 0;
    c.t[j] = static_cast<float>(e / time[j]);
  }
}

// A tween marked by timeChunk, already advanced to `elapsed`: false when
// it ends in this step; else its loop wraps and t is its curve's input.
bool TweenSystem::Impl::advanceAlone(std::size_t i, double elapsed, float& t) {
  const double time = timing.time[i];
  std::uint8_t& state = timing.state[i];
  if (time <= 0) return false;
  if (elapsed + Clock::kEpsilon >= time) {
    if (state & kEnds) return false;
    const double cycles = std::floor((elapsed + Clock::kEpsilon) / time);
    elapsed = timing.elapsed[i] = std::max(0.0, elapsed - cycles * time);
    if ((state & kPingPong) && std::fmod(cycles, 2.0) == 1.0) state ^= kBackward;
  }
  t = static_cast<float>(elapsed / time);
  return true;
}

// The tweens timeChunk marked, the second half of ping-pongs turned round,
// the punches listed and the soonest end of the tweens that end; every
// other tween of the chunk takes its curve as timeChunk left it.
void TweenSystem::Impl::lookAtChunk(std::size_t begin, Chunk& c, double& soonest) {
  c.punchCount = 0;
  const std::uint8_t* states = timing.state.data() + begin;
  constexpr std::uint8_t kNotable = kBackward | kEnds | kPunches;
  for (std::size_t j = 0; j < c.n; ++j) {
    if (c.look[j] == 0 && !(states[j] & kNotable)) continue;
    const std::size_t i = begin + j;
    if (c.look[j] != 0) {
      c.act[j] = kApply;
      if (states[j] & (kDead | kPaused)) {
        c.act[j] = kSkip;
        continue;
      }
      if (!advanceAlone(i, timing.elapsed[i], c.t[j])) {
        c.act[j] = kDone;
        continue;
      }
    }
    const std::uint8_t state = states[j];
    if (state & kBackward) c.t[j] = 1.f - c.t[j];
    if (state & kEnds) soonest = std::min(soonest, timing.time[i] - timing.elapsed[i]);
    if (state & kPunches) c.punches[c.punchCount++] = static_cast<std::uint16_t>(j);
  }
}

// The end of the run of one curve that starts at j (eight curves compared
// at a time).
static std::size_t runEnd(const std::uint8_t* curves, std::size_t j, std::size_t n) {
  const std::uint64_t same = curves[j] * 0x0101010101010101ull;
  std::size_t end = j + 1;
  for (std::uint64_t eight; end + 8 <= n; end += 8) {
    std::memcpy(&eight, curves + end, 8);
    if (eight != same) break;
  }
  while (end < n && curves[end] == curves[j]) ++end;
  return end;
}

// The curve of every tween of the chunk, by runs of one curve; then a
// punch's curve over that.
void TweenSystem::Impl::curveChunk(std::size_t begin, Chunk& c) {
  const std::uint8_t* curves = timing.curve.data() + begin;
  for (std::size_t j = 0; j < c.n;) {
    const std::size_t end = runEnd(curves, j, c.n);
    detail::kEaseBatches[curves[j]](c.t + j, c.k + j, end - j);
    j = end;
  }
  if (c.punchCount == 0) return;
  float in[Chunk::kSize];
  float out[Chunk::kSize];
  for (std::size_t m = 0; m < c.punchCount; ++m) in[m] = c.k[c.punches[m]];
  detail::kEaseBatches[static_cast<int>(Ease::punch)](in, out, c.punchCount);
  for (std::size_t m = 0; m < c.punchCount; ++m) c.k[c.punches[m]] = out[m];
}

// Every tween's value onto its object, in order; ending tweens land on
// their end, queue their completion and leave.
void TweenSystem::Impl::writeChunk(std::size_t begin, const Chunk& c) {
  // (Locals: the writes through objects could change members as far as
  // the compiler knows, so members would be read again for every tween.)
  const Motion* motions = motion.data() + begin;
  const std::size_t n = c.n;
  // The objects are all over the heap: each is asked for a few tweens
  // ahead, so its lines arrive while the tweens before it are written.
  constexpr std::size_t kAhead = 8;
  auto ask = [&](std::size_t j) {
    if (c.look[j] != 0 && c.act[j] == kSkip) return;
    const char* place = static_cast<const char*>(motions[j].obj->placeData());
    __builtin_prefetch(place);
    __builtin_prefetch(place + 43);
  };
  for (std::size_t j = 0; j < std::min(kAhead, n); ++j) ask(j);
  for (std::size_t j = 0; j < n; ++j) {
    if (j + kAhead < n) ask(j + kAhead);
    if (c.look[j] == 0) {
      apply(motions[j], c.k[j]);
      continue;
    }
    if (c.act[j] == kApply) apply(motions[j], c.k[j]);
    if (c.act[j] != kDone) continue;
    const std::size_t i = begin + j;
    finish(i);
    Asked& a = asked[i];
    if (!a.args.onComplete.empty()) completions.push_back({a.completeTarget, std::move(a.args.onComplete)});
    kill(i);
  }
}

void TweenSystem::Impl::step() {
  matrixOf = nullptr;
  matrixChainLength = 0;
  Chunk c;
  c.frame = world.clock().frame();
  c.dt = world.clock().deltaTime();
  const std::size_t n = timing.size();
  double soonest = std::numeric_limits<double>::infinity();
  for (std::size_t begin = 0; begin < n; begin += Chunk::kSize) {
    c.n = std::min(Chunk::kSize, n - begin);
    timeChunk(begin, c);
    lookAtChunk(begin, c, soonest);
    curveChunk(begin, c);
    writeChunk(begin, c);
  }
  // Paused tweens wait: resuming one makes the next frame start look.
  soonestEnd = soonest;
  compact();
  fireCompletions();
}

void TweenSystem::Impl::fireCompletions() {
  if (completions.empty()) return;
  firing.swap(completions);
  for (auto& c : firing) {
    Object* target = world.findObjectById(c.target);
    if (target && !target->isDestroyPending()) target->callByName(c.method);
  }
  firing.clear();
}

void TweenSystem::Impl::compact() {
  if (deadCount == 0) return;
  std::size_t w = 0;
  for (std::size_t r = 0; r < timing.size(); ++r) {
    if (timing.state[r] & kDead) continue;
    if (w != r) {
      timing.moveTo(r, w);
      motion[w] = motion[r];
      asked[w] = std::move(asked[r]);
      asked[w].rec->slot[motion[w].kind] = static_cast<int>(w);
    }
    ++w;
  }
  timing.resize(w);
  motion.resize(w);
  asked.resize(w);
  deadCount = 0;
}

}  // namespace rt
