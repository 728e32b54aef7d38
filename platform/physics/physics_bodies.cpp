// The bodies: their fixtures and settings, their sync with the objects before and after each step, and their rest.
//
// The scene graph is the source of truth for positions: before each fixed
// step moved objects are pushed into Box2D, after it dynamic bodies are
// written back. Each body keeps direct pointers to its object and colliders
// (dropped when they go) and the local transforms of its object's chain of
// parents as last seen, so a body whose chain did not change is skipped
// without computing its pose.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics_impl.h"

namespace rt {

using namespace phys;

namespace {

constexpr float kMinHalfExtent = 0.001f;  // metres; Box2D needs a real polygon

Pose poseOf(const Object& o) {
  const Affine m = o.worldMatrix();
  return {{m.tx, m.ty}, std::atan2(m.c, m.a)};
}

Box boxOf(const BoxCollider& c, const Object& o, const Pose& pose) {
  const Affine m = o.worldMatrix();
  const Vec2 size = (c.size.x == 0 && c.size.y == 0) ? o.size() : c.size;
  const float sx = std::hypot(m.a, m.c), sy = std::hypot(m.b, m.d);
  // The offset turns and scales with the object; expressed in the body's
  // (unscaled, turned) frame it is the world offset turned back.
  const Vec2 w = m.applyVector(c.offset);
  const float cs = std::cos(pose.angle), sn = std::sin(pose.angle);
  return {{std::fabs(size.x) * sx * 0.5f, std::fabs(size.y) * sy * 0.5f},
          {cs * w.x + sn * w.y, -sn * w.x + cs * w.y}};
}

void shapeOf(const Box& box, b2PolygonShape& shape) {
  // Box2D puts a skin of b2_polygonRadius around every polygon; shrink the
  // box by it so that fixtures touch where the rectangles do.
  const float hx = std::max(box.half.x / kPixelsPerMetre - b2_polygonRadius, kMinHalfExtent);
  const float hy = std::max(box.half.y / kPixelsPerMetre - b2_polygonRadius, kMinHalfExtent);
  shape.SetAsBox(hx, hy, toB2(box.centre), 0);
}

bool isRigidBody(const Component& c) {
  static const TypeInfo* const rigidBody = &RigidBody::staticType();
  return &c.type() == rigidBody;
}

}  // namespace

// ------------------------------------------------------------ settings

const RigidBody* Physics::Impl::findRigidBody(const Object& o, const BodyRec* rec) {
  for (const auto& c : o.components())
    if (isRigidBody(*c) && !(rec && c->id() == rec->goneRigidBody)) return static_cast<const RigidBody*>(c.get());
  return nullptr;
}

Physics::Impl::Settings Physics::Impl::settingsFrom(const RigidBody* rb) {
  if (!rb) return {};
  return {rb->bodyType, rb->gravityScale, rb->fixedX, rb->fixedY, rb->fixedRotation};
}

Physics::Impl::Settings Physics::Impl::settingsOf(const Object& o, const BodyRec* rec) const {
  return settingsFrom(findRigidBody(o, rec));
}

Physics::Impl::Settings Physics::Impl::currentSettings(BodyRec& rec) const {
  const std::uint64_t stamp = world.treeStamp();
  if (!rec.rigidKnown || rec.rigidStamp != stamp || rec.rigidGone != rec.goneRigidBody) {
    rec.rigid = findRigidBody(*rec.object, &rec);
    rec.rigidKnown = true;
    rec.rigidStamp = stamp;
    rec.rigidGone = rec.goneRigidBody;
  }
  return settingsFrom(rec.rigid);
}

bool Physics::Impl::chainUnchanged(BodyRec& rec) {
  bool same = rec.objectSize == rec.object->size();
  rec.objectSize = rec.object->size();
  std::size_t i = 0;
  for (const Object* o = rec.object; o; o = o->parent(), ++i) {
    const Link link{o, o->localPosition(), o->localEuler(), o->localScale()};
    if (i < rec.chain.size()) {
      if (rec.chain[i] == link) continue;
      rec.chain[i] = link;
    } else {
      rec.chain.push_back(link);
    }
    same = false;
  }
  if (i != rec.chain.size()) {
    rec.chain.resize(i);
    same = false;
  }
  return same;
}

void Physics::Impl::applySettings(BodyRec& rec, const Settings& s) {
  b2Body* b = rec.body;
  if (b->GetType() != toB2(s.type)) b->SetType(toB2(s.type));
  b->SetGravityScale(s.gravityScale);
  b->SetFixedRotation(s.fixedRotation);
  b2Vec2 v = b->GetLinearVelocity();
  if (s.fixedX) v.x = 0;
  if (s.fixedY) v.y = 0;
  b->SetLinearVelocity(v);
  b->SetAwake(true);
  rec.settings = s;
  giveMass(rec);
  changedSinceStep = true;
  wakeAll();  // a body made static touches only awake ones (sleepResting)
}

void Physics::Impl::giveMass(BodyRec& rec) {
  if (!rec.fixtures.empty() || rec.body->GetType() != b2_dynamicBody) return;
  b2MassData m;
  m.mass = 1;
  m.center = {0, 0};
  m.I = 0;
  rec.body->SetMassData(&m);
}

// --------------------------------------------------- colliders, bodies

void Physics::Impl::addCollider(BoxCollider& c) {
  Object& o = c.object();
  auto it = bodies.find(o.id());
  if (it == bodies.end()) {
    BodyRec rec;
    rec.pose = poseOf(o);
    rec.settings = settingsOf(o, nullptr);
    b2BodyDef def;
    def.type = toB2(rec.settings.type);
    def.position = toB2(rec.pose.position);
    def.angle = rec.pose.angle;
    def.gravityScale = rec.settings.gravityScale;
    def.fixedRotation = rec.settings.fixedRotation;
    rec.body = b2.CreateBody(&def);
    rec.object = &o;
    rec.at = rec.body->GetPosition();
    it = bodies.emplace(o.id(), std::move(rec)).first;
  }
  BodyRec& rec = it->second;
  for (auto& f : rec.fixtures)
    if (f->collider == c.id()) return;
  auto f = std::make_unique<FixtureRec>();
  f->collider = c.id();
  f->component = &c;
  f->object = o.id();
  f->box = boxOf(c, o, rec.pose);
  f->size = c.size;
  f->offset = c.offset;
  b2PolygonShape shape;
  shapeOf(f->box, shape);
  b2FixtureDef fd;
  fd.shape = &shape;
  fd.density = 1;
  fd.friction = 0;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(f.get());
  f->fixture = rec.body->CreateFixture(&fd);
  rec.fixtures.push_back(std::move(f));
  changedSinceStep = true;
  wakeAll();  // its contacts are looked at only with an awake body (sleepResting)
  rec.chain.clear();  // looked at in full at the next push
}

void Physics::Impl::removeCollider(const BoxCollider& c) {
  auto it = bodies.find(c.object().id());
  if (it == bodies.end()) return;
  BodyRec& rec = it->second;
  auto f = std::find_if(rec.fixtures.begin(), rec.fixtures.end(),
                        [&](auto& r) { return r->collider == c.id(); });
  if (f == rec.fixtures.end()) return;
  rec.body->DestroyFixture((*f)->fixture);
  rec.fixtures.erase(f);
  changedSinceStep = true;
  rec.chain.clear();
  if (rec.fixtures.empty() && !keepsBody(c.object(), rec)) {
    b2.DestroyBody(rec.body);
    bodies.erase(it);
    return;
  }
  giveMass(rec);
}

bool Physics::Impl::keepsBody(const Object& o, const BodyRec& rec) const {
  if (!o.activeInTree() || o.isDestroyPending()) return false;
  for (const auto& c : o.components())
    if (isRigidBody(*c) && c->id() != rec.goneRigidBody) return true;
  return false;
}

void Physics::Impl::removeObject(ObjectId id) {
  auto it = bodies.find(id);
  if (it == bodies.end()) return;
  b2.DestroyBody(it->second.body);
  bodies.erase(it);
  changedSinceStep = true;
}

void Physics::Impl::pruneBodiesWithoutColliders() {
  for (auto it = bodies.begin(); it != bodies.end();) {
    if (it->second.fixtures.empty() && !keepsBody(*it->second.object, it->second)) {
      b2.DestroyBody(it->second.body);
      it = bodies.erase(it);
      changedSinceStep = true;
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- sync

void Physics::Impl::push() {
  for (auto& [id, rec] : bodies) {
    Object* o = rec.object;
    const Settings s = currentSettings(rec);
    if (!(s == rec.settings)) applySettings(rec, s);
    // Nothing the pose and the boxes are made from changed: skip it.
    bool collidersSame = true;
    for (auto& f : rec.fixtures)
      if (f->component->size != f->size || f->component->offset != f->offset) {
        f->size = f->component->size;
        f->offset = f->component->offset;
        collidersSame = false;
      }
    if (chainUnchanged(rec) && collidersSame) continue;
    const Pose pose = poseOf(*o);
    bool resync = !(pose == rec.pose);
    for (auto& f : rec.fixtures) {
      const Box box = boxOf(*f->component, *o, pose);
      if (box == f->box) continue;
      // Reshaped in place so a contact in progress goes on.
      f->box = box;
      shapeOf(box, *static_cast<b2PolygonShape*>(f->fixture->GetShape()));
      resync = true;
    }
    if (!resync) continue;
    if (rec.rigid && rec.rigid->sweepsPath && !(rec.pose.position == pose.position)) {
      rec.swept = true;
      rec.sweptFrom = rec.pose;
    }
    rec.pose = pose;
    // SetTransform also refreshes the fixtures' broad-phase boxes. A body
    // moved this way must be woken or Box2D will not look at it again; a
    // static one (which cannot be woken) wakes those it touches or may
    // come to touch, since only a contact with an awake body is looked at
    // (sleepResting).
    rec.body->SetTransform(toB2(pose.position), pose.angle);
    rec.body->SetAwake(true);
    if (rec.body->GetType() == b2_staticBody) wakeAround(*rec.body);
    rec.at = rec.body->GetPosition();
    changedSinceStep = true;
  }
}

void Physics::Impl::pull() {
  for (auto& [id, rec] : bodies) {
    if (rec.body->GetType() != b2_dynamicBody) continue;
    Object* o = rec.object;
    // Unmoved bodies are left alone: a round trip through metres is not
    // exact, and a resting tool must stay exactly where it was put.
    const b2Vec2 bp = rec.body->GetPosition();
    if (bp == rec.at) continue;
    Vec2 p = fromB2(bp);
    const Settings& s = rec.settings;
    if (s.fixedX || s.fixedY) {
      if (s.fixedX) p.x = rec.pose.position.x;
      if (s.fixedY) p.y = rec.pose.position.y;
      b2Vec2 v = rec.body->GetLinearVelocity();
      if (s.fixedX) v.x = 0;
      if (s.fixedY) v.y = 0;
      rec.body->SetLinearVelocity(v);
      rec.body->SetTransform(toB2(p), rec.body->GetAngle());
      changedSinceStep = true;
    }
    rec.at = rec.body->GetPosition();
    if (p == rec.pose.position) continue;
    o->setWorldPosition({p.x, p.y, o->worldPosition().z});
    rec.pose = poseOf(*o);
  }
}

// ---------------------------------------------------------------- rest

bool Physics::Impl::anyMovable() const {
  for (const b2Body* b = b2.GetBodyList(); b; b = b->GetNext())
    if (b->GetType() != b2_staticBody) return true;
  return false;
}

void Physics::Impl::wakeAll() {
  for (b2Body* b = b2.GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
}

void Physics::Impl::wakeAround(b2Body& moved) {
  for (b2ContactEdge* e = moved.GetContactList(); e; e = e->next) e->other->SetAwake(true);
  struct Waker : b2QueryCallback {
    const b2Body* self;
    bool ReportFixture(b2Fixture* f) override {
      if (f->GetBody() != self) f->GetBody()->SetAwake(true);
      return true;
    }
  } waker;
  waker.self = &moved;
  const b2Vec2 margin(2 * b2_aabbExtension, 2 * b2_aabbExtension);
  for (b2Fixture* f = moved.GetFixtureList(); f; f = f->GetNext()) {
    b2AABB box = f->GetAABB(0);
    box.lowerBound -= margin;
    box.upperBound += margin;
    b2.QueryAABB(&waker, box);
  }
}

void Physics::Impl::sleepResting() {
  for (b2Body* b = b2.GetBodyList(); b; b = b->GetNext())
    if (b->GetType() != b2_staticBody && b->IsAwake() && rests(*b)) b->SetAwake(false);
}

bool Physics::Impl::rests(const b2Body& b) {
  const b2Vec2 v = b.GetLinearVelocity();
  if (v.x != 0 || v.y != 0 || b.GetAngularVelocity() != 0) return false;
  return !(b.GetType() == b2_dynamicBody && b.GetGravityScale() != 0);
}

bool Physics::Impl::atRest() const {
  for (const b2Body* b = b2.GetBodyList(); b; b = b->GetNext())
    if (b->IsAwake() && b->GetType() != b2_staticBody && !rests(*b)) return false;
  return true;
}

}  // namespace rt
