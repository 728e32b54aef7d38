// The contact reports: collected from Box2D while it steps, then delivered to the ContactHandler components of both objects.
//
// Reports are collected while Box2D steps (its world is locked then) and
// delivered after the step. Reports that arise outside a step (a collider
// disabled or an object deactivated by game code) wait for the next physics
// phase; those of a collider being destroyed are delivered before it goes,
// while both objects can still be looked at. Bodies never push each other
// (the collision response is switched off in PreSolve), but their fixtures
// stay ordinary ones so that contacts carry points.
#include <algorithm>

#include "platform/physics/physics_impl.h"

namespace rt {

using namespace phys;

// ------------------------------------------------------------- collect

const Physics::Impl::FixtureRec* Physics::Impl::recOf(b2Fixture* f) {
  return reinterpret_cast<const FixtureRec*>(f->GetUserData().pointer);
}

Physics::Impl::Report Physics::Impl::reportOf(Kind kind, b2Contact* c, bool withPoints) const {
  const FixtureRec* a = recOf(c->GetFixtureA());
  const FixtureRec* b = recOf(c->GetFixtureB());
  Report r{kind, a->object, b->object, a->collider, b->collider, {}};
  if (!withPoints) return r;
  const int n = c->GetManifold()->pointCount;
  if (n == 0) return r;
  b2WorldManifold wm;
  c->GetWorldManifold(&wm);
  const b2Body* ba = c->GetFixtureA()->GetBody();
  const b2Body* bb = c->GetFixtureB()->GetBody();
  for (int i = 0; i < n; ++i) {
    ContactPoint p;
    p.point = fromB2(wm.points[i]);
    p.normal = {wm.normal.x, wm.normal.y};
    p.otherVelocity = fromB2(bb->GetLinearVelocityFromWorldPoint(wm.points[i]) -
                                ba->GetLinearVelocityFromWorldPoint(wm.points[i]));
    p.separation = wm.separations[i] * kPixelsPerMetre;
    // Box2D's manifold point: where in the body, the impulses along the
    // normal and the surface, and which features touch.
    const auto& [localPoint, normalPush, surfacePush, feature] = c->GetManifold()->points[i];
    p.impulse = {normalPush, surfacePush};
    r.points.push_back(p);
  }
  return r;
}

void Physics::Impl::BeginContact(b2Contact* c) {
  begunThisStep.insert(c);
  pending.push_back(reportOf(Kind::Begin, c, true));
}

void Physics::Impl::EndContact(b2Contact* c) {
  begunThisStep.erase(c);
  pending.push_back(reportOf(Kind::End, c, false));
}

void Physics::Impl::PreSolve(b2Contact* c, const b2Manifold*) { c->SetEnabled(false); }

void Physics::Impl::collectStays() {
  for (b2Contact* c = b2.GetContactList(); c; c = c->GetNext())
    if (c->IsTouching() && !begunThisStep.count(c)) pending.push_back(reportOf(Kind::Stay, c, true));
  begunThisStep.clear();
}

// ------------------------------------------------------------- deliver

void Physics::Impl::deliverPending() {
  if (draining) return;
  draining = true;
  while (!pending.empty()) {
    Report r = std::move(pending.front());
    pending.pop_front();
    tell(r, r.a, r.colliderA, r.b, r.colliderB, false);
    tell(r, r.b, r.colliderB, r.a, r.colliderA, true);
  }
  draining = false;
}

void Physics::Impl::tell(const Report& r, ObjectId self, std::uint64_t selfCollider, ObjectId other,
                         std::uint64_t otherCollider, bool flip) {
  Object* me = world.findObjectById(self);
  if (!me || me->isDestroyPending() || !me->activeInTree()) return;
  // The list's room is kept between reports (swapped out while in use).
  std::vector<std::uint64_t> handlers;
  handlers.swap(handlerIds);
  handlers.clear();
  struct GiveBack {
    std::vector<std::uint64_t>& kept;
    std::vector<std::uint64_t>& list;
    ~GiveBack() { kept.swap(list); }
  } giveBack{handlerIds, handlers};
  for (auto& c : me->components())
    if (componentAs<ContactHandler>(c.get())) handlers.push_back(c->id());
  if (handlers.empty()) return;

  Contact contact;
  contact.points.reserve(r.points.size());
  contact.other = world.findObjectById(other);
  contact.collider = componentAs<BoxCollider>(world.findComponentById(selfCollider));
  contact.otherCollider = componentAs<BoxCollider>(world.findComponentById(otherCollider));
  RigidBody* myBody = me->find<RigidBody>();
  RigidBody* otherBody = contact.other ? contact.other->find<RigidBody>() : nullptr;
  for (ContactPoint p : r.points) {
    if (flip) {
      p.normal = p.normal * -1.f;
      p.otherVelocity = p.otherVelocity * -1.f;
    }
    p.collider = contact.collider;
    p.otherCollider = contact.otherCollider;
    p.body = myBody;
    p.otherBody = otherBody;
    contact.points.push_back(p);
  }
  for (std::uint64_t id : handlers) {
    // A handler may deactivate or destroy its own object: the rest of it
    // is not told any more.
    if (me != world.findObjectById(self) || me->isDestroyPending() || !me->activeInTree())
      return;
    auto* h = componentAs<ContactHandler>(world.findComponentById(id));
    if (!h) continue;
    switch (r.kind) {
      case Kind::Begin: h->onContactBegin(contact); break;
      case Kind::Stay: h->onContactStay(contact); break;
      case Kind::End: h->onContactEnd(contact); break;
    }
  }
}

void Physics::Impl::forget(ObjectId id) {
  std::erase_if(pending, [id](const Report& r) { return r.a == id || r.b == id; });
}

}  // namespace rt
