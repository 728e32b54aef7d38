// The physics system: the frame's fixed steps and the components' calls into it, on Box2D.
//
// Every enabled BoxCollider on an active object is a fixture on its object's
// body (one body per object: dynamic or kinematic when the object has a
// RigidBody, static otherwise). A body with a RigidBody outlives its last
// collider being switched off, so it still falls. Contact reports are
// collected while Box2D steps and delivered after the step to the
// ContactHandler components of both objects. Which file owns what:
// physics_impl.h.
#include "platform/physics/physics.h"

#include "platform/physics/physics_impl.h"

namespace rt {

using namespace phys;

namespace {

// A slow frame runs at most this many fixed steps; the rest is dropped so
// that one long frame cannot start a spiral of ever longer frames.
constexpr int kMaxStepsPerFrame = 5;

}  // namespace

Physics::Impl::Impl(World& w) : world(w) {
  b2.SetContactListener(this);
  // A body resting under a finger must keep reporting: not Box2D's sleep,
  // which waits for a body to slow down and then leaves it for good (see
  // sleepResting for ours). Nothing is meant to stop anything, so no
  // time-of-impact clamping either.
  b2.SetAllowSleeping(false);
  b2.SetContinuousPhysics(false);
}

Physics::Impl::~Impl() { b2.SetContactListener(nullptr); }

// --------------------------------------------------------------- frame

void Physics::Impl::step(double dt) {
  deliverPending();
  accumulator += dt;
  int steps = 0;
  while (accumulator + 1e-9 >= Physics::kFixedStep) {
    if (steps == kMaxStepsPerFrame) {
      accumulator = 0;
      break;
    }
    accumulator -= Physics::kFixedStep;
    ++steps;
    pruneBodiesWithoutColliders();
    push();
    // A step that cannot change anything is left out: nothing was moved,
    // made or removed since the last one, which began and ended with
    // every body at rest (so it found every contact there is, and left
    // none to be looked at).
    if (anyMovable() && (changedSinceStep || !settled)) {
      const bool restBefore = atRest();
      b2.Step(static_cast<float>(Physics::kFixedStep), 8, 3);
      changedSinceStep = false;
      pull();
      settled = restBefore && atRest();
      sleepResting();
    }
    sweepPaths();
    collectStays();
    deliverPending();
  }
}

// ------------------------------------------------------------ Physics

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(world)) {}
Physics::~Physics() = default;

void Physics::step(World& world, FramePhase phase) {
  if (phase == FramePhase::Physics) impl_->step(world.clock().deltaTime());
}

void Physics::objectDestroyed(Object& obj) {
  // Its colliders have gone already (and told); this only tidies up after
  // objects freed outside a frame, whose reports nobody hears.
  impl_->removeObject(obj.id());
  impl_->forget(obj.id());
}

std::size_t Physics::touchingCount() const {
  std::size_t n = 0;
  for (const b2Contact* c = impl_->b2.GetContactList(); c; c = c->GetNext())
    if (c->IsTouching()) ++n;
  return n;
}

// ------------------------------------------------------- components

void BoxCollider::becameActive() { world().system<Physics>().impl().addCollider(*this); }

void BoxCollider::becameInactive() {
  if (auto* p = world().findSystem<Physics>()) p->impl().removeCollider(*this);
}

void BoxCollider::beforeFree() {
  auto* p = world().findSystem<Physics>();
  if (!p) return;
  p->impl().removeCollider(*this);
  if (world().inFrame()) p->impl().deliverPending();
}

void RigidBody::setGravityScale(float g) {
  gravityScale = g;
  auto* p = world().findSystem<Physics>();
  if (!p) return;
  auto& impl = p->impl();
  if (auto it = impl.bodies.find(object().id()); it != impl.bodies.end())
    impl.applySettings(it->second, impl.settingsOf(object(), &it->second));
}

void RigidBody::setFixed(bool x, bool y, bool rotation) {
  fixedX = x;
  fixedY = y;
  fixedRotation = rotation;
  auto* p = world().findSystem<Physics>();
  if (!p) return;
  auto& impl = p->impl();
  if (auto it = impl.bodies.find(object().id()); it != impl.bodies.end())
    impl.applySettings(it->second, impl.settingsOf(object(), &it->second));
}

Vec2 RigidBody::velocity() const {
  auto* p = world().findSystem<Physics>();
  if (!p) return {};
  auto& impl = p->impl();
  auto it = impl.bodies.find(object().id());
  if (it == impl.bodies.end()) return {};
  return fromB2(it->second.body->GetLinearVelocity());
}

void RigidBody::beforeFree() {
  // The object's body goes back to static (or to the next RigidBody).
  auto* p = world().findSystem<Physics>();
  if (!p) return;
  auto& impl = p->impl();
  auto it = impl.bodies.find(object().id());
  if (it == impl.bodies.end()) return;
  it->second.goneRigidBody = id();
  impl.applySettings(it->second, impl.settingsOf(object(), &it->second));
}

}  // namespace rt

#if !defined(__EMSCRIPTEN__)
// Box2D times every step's phases and every island's solve with b2Timer
// (about 80 readings of the wall clock a step, each a gettimeofday call)
// only to fill in the figures b2World::GetProfile hands out, which we never
// read. Debian's shared libbox2d calls b2Timer's three functions through
// its procedure linkage table, so the definitions below, in the program,
// take the place of the library's own at load time: the timer reads
// nothing and says no time passed. Nothing Box2D computes depends on it.
// The browser build links Box2D statically and keeps the library's timer.
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.f; }
#endif
