// 2D physics on Box2D. Every enabled BoxCollider on an active object is a
// fixture on its object's body (one body per object: dynamic or kinematic
// when the object has a RigidBody, static otherwise). A body with a
// RigidBody outlives its last collider being switched off, so it still
// falls. The scene graph is the
// source of truth for positions: before each fixed step moved objects are
// pushed into Box2D, after it dynamic bodies are written back. Each body
// keeps direct pointers to its object and colliders (dropped when they go)
// and the local transforms of its object's chain of parents as last seen, so
// a body whose chain did not change is skipped without computing its pose. Bodies never
// push each other (the collision response is switched off in PreSolve), but
// their fixtures stay ordinary ones so that contacts carry points.
//
// Contact reports are collected while Box2D steps (its world is locked then)
// and delivered after the step to the ContactHandler components of both
// objects. Reports that arise outside a step (a collider disabled or an
// object deactivated by game code) wait for the next physics phase; those of
// a collider being destroyed are delivered before it goes, while both
// objects can still be looked at.
#include "platform/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <unordered_set>

namespace rt {

namespace {

// Reference pixels per Box2D metre: the game's objects (50 to 500 pixels)
// become 0.5 to 5 m bodies, the range Box2D is tuned for.
constexpr float kPixelsPerMetre = 100.f;
// A slow frame runs at most this many fixed steps; the rest is dropped so
// that one long frame cannot start a spiral of ever longer frames.
constexpr int kMaxStepsPerFrame = 5;
constexpr float kMinHalfExtent = 0.001f;  // metres; Box2D needs a real polygon

b2Vec2 toB2(Vec2 p) { return {p.x / kPixelsPerMetre, p.y / kPixelsPerMetre}; }
Vec2 fromB2(b2Vec2 p) { return {p.x * kPixelsPerMetre, p.y * kPixelsPerMetre}; }

b2BodyType toB2(BodyType t) {
  switch (t) {
    case BodyType::Dynamic: return b2_dynamicBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Static: break;
  }
  return b2_staticBody;
}

// Where an object's body is: its world position and the direction of its
// x axis (rotations about x and y only squash, they do not turn the plane).
struct Pose {
  Vec2 position;
  float angle = 0;  // radians
  bool operator==(const Pose&) const = default;
};

// One collider's box in its body's frame, in reference pixels.
struct Box {
  Vec2 half;
  Vec2 centre;
  bool operator==(const Box&) const = default;
};

struct Settings {
  BodyType type = BodyType::Static;
  float gravityScale = 0;
  bool fixedX = false;
  bool fixedY = false;
  bool fixedRotation = false;
  bool operator==(const Settings&) const = default;
};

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

// One object of a body's chain (the object, then its parents) as it was when
// the body's pose was last worked out: what its world matrix depends on.
struct Link {
  const Object* object = nullptr;
  Vec3 position, euler, scale;
  bool operator==(const Link&) const = default;
};

bool isRigidBody(const Component& c) {
  static const TypeInfo* const rigidBody = &RigidBody::staticType();
  return &c.type() == rigidBody;
}

}  // namespace

struct Physics::Impl : b2ContactListener {
  struct FixtureRec {
    std::uint64_t collider = 0;
    BoxCollider* component = nullptr;  // removed from the body before it goes
    ObjectId object = 0;
    b2Fixture* fixture = nullptr;
    Box box;
    Vec2 size, offset;  // the collider's fields the box was made from
  };
  struct BodyRec {
    b2Body* body = nullptr;
    Object* object = nullptr;  // the body goes with its object (objectDestroyed)
    std::vector<Link> chain;   // empty: work the pose out at the next push
    Vec2 objectSize;
    std::vector<std::unique_ptr<FixtureRec>> fixtures;
    Pose pose;
    b2Vec2 at{0, 0};  // where the body was last put or found, to see it move
    // Where a body that sweeps its path was before this step's push moved it.
    bool swept = false;
    Pose sweptFrom;
    Settings settings;
    std::uint64_t goneRigidBody = 0;  // a RigidBody being destroyed no longer counts
    // The RigidBody its settings come from (null: none), as found when the
    // world's treeStamp was rigidStamp and goneRigidBody was rigidGone.
    const RigidBody* rigid = nullptr;
    bool rigidKnown = false;
    std::uint64_t rigidStamp = 0, rigidGone = 0;
  };
  enum class Kind { Begin, Stay, End };
  struct Report {
    Kind kind;
    ObjectId a, b;
    std::uint64_t colliderA, colliderB;
    std::vector<ContactPoint> points;  // seen from A
  };

  World& world;
  b2World b2{b2Vec2(0, -Physics::kGravity / kPixelsPerMetre)};
  double accumulator = 0;
  std::map<ObjectId, BodyRec> bodies;  // ordered: the same scene steps the same way
  std::deque<Report> pending;
  std::unordered_set<const b2Contact*> begunThisStep;
  bool draining = false;
  // Whether Box2D's world was changed from outside (a body or fixture made,
  // moved, reshaped or removed, a setting changed) since its last step, and
  // whether that step began and ended with every body at rest: a step after
  // such a one, with nothing changed, would find every contact as it is.
  bool changedSinceStep = true;
  bool settled = false;

  explicit Impl(World& w) : world(w) {
    b2.SetContactListener(this);
    // A body resting under a finger must keep reporting: not Box2D's sleep,
    // which waits for a body to slow down and then leaves it for good (see
    // sleepResting for ours). Nothing is meant to stop anything, so no
    // time-of-impact clamping either.
    b2.SetAllowSleeping(false);
    b2.SetContinuousPhysics(false);
  }
  ~Impl() override { b2.SetContactListener(nullptr); }

  // ---------------------------------------------------------- bodies

  static const RigidBody* findRigidBody(const Object& o, const BodyRec* rec) {
    for (const auto& c : o.components())
      if (isRigidBody(*c) && !(rec && c->id() == rec->goneRigidBody)) return static_cast<const RigidBody*>(c.get());
    return nullptr;
  }
  static Settings settingsFrom(const RigidBody* rb) {
    if (!rb) return {};
    return {rb->bodyType, rb->gravityScale, rb->fixedX, rb->fixedY, rb->fixedRotation};
  }
  Settings settingsOf(const Object& o, const BodyRec* rec) const { return settingsFrom(findRigidBody(o, rec)); }
  // The same for a body at every push: its components are looked at again
  // only when the tree has changed shape (a component added or removed) or
  // a RigidBody is going; the fields are read each time.
  Settings currentSettings(BodyRec& rec) const {
    const std::uint64_t stamp = world.treeStamp();
    if (!rec.rigidKnown || rec.rigidStamp != stamp || rec.rigidGone != rec.goneRigidBody) {
      rec.rigid = findRigidBody(*rec.object, &rec);
      rec.rigidKnown = true;
      rec.rigidStamp = stamp;
      rec.rigidGone = rec.goneRigidBody;
    }
    return settingsFrom(rec.rigid);
  }

  // True when the object's chain is as `rec` last saw it; else records it.
  static bool chainUnchanged(BodyRec& rec) {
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

  void applySettings(BodyRec& rec, const Settings& s) {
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

  // Box2D weighs a body by its fixtures and scales gravity by the weight, so
  // a body whose colliders are all off would float: give it a unit mass.
  static void giveMass(BodyRec& rec) {
    if (!rec.fixtures.empty() || rec.body->GetType() != b2_dynamicBody) return;
    b2MassData m;
    m.mass = 1;
    m.center = {0, 0};
    m.I = 0;
    rec.body->SetMassData(&m);
  }

  void addCollider(BoxCollider& c) {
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

  // Removing a touching fixture makes Box2D report the contact's end.
  void removeCollider(const BoxCollider& c) {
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

  // A rigid body goes on moving without colliders (picked dirt whose
  // collider was switched off still falls), as long as its object is in
  // play: a deactivated or dying object takes its body with it.
  bool keepsBody(const Object& o, const BodyRec& rec) const {
    if (!o.activeInTree() || o.isDestroyPending()) return false;
    for (const auto& c : o.components())
      if (isRigidBody(*c) && c->id() != rec.goneRigidBody) return true;
    return false;
  }

  void removeObject(ObjectId id) {
    auto it = bodies.find(id);
    if (it == bodies.end()) return;
    b2.DestroyBody(it->second.body);
    bodies.erase(it);
    changedSinceStep = true;
  }

  // A body kept for its RigidBody alone goes once its object leaves play
  // (deactivated, or its RigidBody removed); a collider coming back makes
  // a new one.
  void pruneBodiesWithoutColliders() {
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

  // Scene graph -> Box2D, before a step.
  void push() {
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

  // Box2D -> scene graph, after a step: dynamic bodies fall and fly.
  void pull() {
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

  // ---------------------------------------------------------- contacts

  static const FixtureRec* recOf(b2Fixture* f) {
    return reinterpret_cast<const FixtureRec*>(f->GetUserData().pointer);
  }

  Report reportOf(Kind kind, b2Contact* c, bool withPoints) const {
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

  void BeginContact(b2Contact* c) override {
    begunThisStep.insert(c);
    pending.push_back(reportOf(Kind::Begin, c, true));
  }
  void EndContact(b2Contact* c) override {
    begunThisStep.erase(c);
    pending.push_back(reportOf(Kind::End, c, false));
  }
  void PreSolve(b2Contact* c, const b2Manifold*) override { c->SetEnabled(false); }

  // A body moved further in one step than half its smaller side may have
  // passed over a collider it touches neither before nor after: its boxes
  // are tried at poses along the way (closer together than half that side),
  // and each collider one of them overlaps, with no contact of its own in
  // this step, gets a contact that begins and ends here, its point where
  // the box first met it.
  void sweepPaths() {
    for (auto& [id, rec] : bodies) {
      if (!rec.swept) continue;
      rec.swept = false;
      const Pose from = rec.sweptFrom, to = rec.pose;
      const float dx = to.position.x - from.position.x, dy = to.position.y - from.position.y;
      const float dist = std::hypot(dx, dy);
      float dAngle = to.angle - from.angle;
      while (dAngle > b2_pi) dAngle -= 2 * b2_pi;
      while (dAngle < -b2_pi) dAngle += 2 * b2_pi;
      for (auto& f : rec.fixtures) {
        const float half = std::min(f->box.half.x, f->box.half.y);
        if (half <= 0 || dist <= half) continue;
        const int n = std::min(64, static_cast<int>(std::ceil(dist / (0.5f * half))));
        b2Fixture* mine = f->fixture;
        std::vector<std::pair<b2Fixture*, Vec2>> met;
        for (int i = 1; i < n; ++i) {
          const float t = static_cast<float>(i) / static_cast<float>(n);
          const float angle = from.angle + dAngle * t;
          const Vec2 at{from.position.x + dx * t, from.position.y + dy * t};
          const b2Transform xf(toB2(at), b2Rot(angle));
          b2AABB box;
          mine->GetShape()->ComputeAABB(&box, xf, 0);
          struct Finder : b2QueryCallback {
            std::vector<b2Fixture*> found;
            const b2Body* self = nullptr;
            bool ReportFixture(b2Fixture* g) override {
              if (g->GetBody() != self) found.push_back(g);
              return true;
            }
          } finder;
          finder.self = rec.body;
          b2.QueryAABB(&finder, box);
          for (b2Fixture* g : finder.found) {
            if (std::any_of(met.begin(), met.end(), [&](auto& m) { return m.first == g; })) continue;
            if (!b2TestOverlap(mine->GetShape(), 0, g->GetShape(), 0, xf, g->GetBody()->GetTransform()))
              continue;
            const b2Vec2 c = b2Mul(xf, static_cast<const b2PolygonShape*>(mine->GetShape())->m_centroid);
            met.emplace_back(g, fromB2(c));
          }
        }
        for (auto& [g, point] : met) {
          if (!recOf(g) || seenThisStep(mine, g)) continue;
          const FixtureRec* a = recOf(mine);
          const FixtureRec* b = recOf(g);
          Report begin{Kind::Begin, a->object, b->object, a->collider, b->collider, {}};
          ContactPoint p;
          p.point = point;
          const Vec2 towards = fromB2(g->GetBody()->GetWorldPoint(
                                   static_cast<const b2PolygonShape*>(g->GetShape())->m_centroid)) - point;
          const float len = std::hypot(towards.x, towards.y);
          p.normal = len > 0 ? Vec2{towards.x / len, towards.y / len} : Vec2{0, 1};
          begin.points.push_back(p);
          pending.push_back(begin);
          pending.push_back({Kind::End, a->object, b->object, a->collider, b->collider, {}});
        }
      }
    }
  }

  // Whether Box2D has a say on the pair in this step: they touch now, or
  // their contact began or ended in it.
  bool seenThisStep(b2Fixture* a, b2Fixture* b) const {
    for (b2ContactEdge* e = a->GetBody()->GetContactList(); e; e = e->next) {
      const b2Contact* c = e->contact;
      const bool pair = (c->GetFixtureA() == a && c->GetFixtureB() == b) ||
                        (c->GetFixtureA() == b && c->GetFixtureB() == a);
      if (pair && c->IsTouching()) return true;
    }
    const std::uint64_t ca = recOf(a)->collider, cb = recOf(b)->collider;
    return std::any_of(pending.begin(), pending.end(), [&](const Report& r) {
      return (r.colliderA == ca && r.colliderB == cb) || (r.colliderA == cb && r.colliderB == ca);
    });
  }

  void collectStays() {
    for (b2Contact* c = b2.GetContactList(); c; c = c->GetNext())
      if (c->IsTouching() && !begunThisStep.count(c)) pending.push_back(reportOf(Kind::Stay, c, true));
    begunThisStep.clear();
  }

  // Delivers every pending report, including those that handlers cause
  // while they are told (a handler that disables a collider).
  void deliverPending() {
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

  void tell(const Report& r, ObjectId self, std::uint64_t selfCollider, ObjectId other,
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

  std::vector<std::uint64_t> handlerIds;  // tell's list, kept for its room

  // No body that can move: Box2D would only look at contacts between bodies
  // that cannot touch (static ones never collide with each other).
  bool anyMovable() const {
    for (const b2Body* b = b2.GetBodyList(); b; b = b->GetNext())
      if (b->GetType() != b2_staticBody) return true;
    return false;
  }

  // Box2D's own sleep is off (a resting body must go on reporting), so every
  // body that can move would be solved, as an island of its own, and have
  // its contacts worked out again at every step. One that rests (no
  // velocity, nothing pulling it) ends the step exactly where it began and
  // finds every contact as it was, so it is put to sleep here instead: its
  // contacts keep their state and go on being reported, and are worked out
  // again as soon as a body touching it is awake. Every body is woken when
  // a collider is made or a body's settings change, those near a static
  // body when it is moved (a contact between a resting body and a static
  // one would not be looked at otherwise), and a body when it is moved or
  // given a velocity.
  void wakeAll() {
    for (b2Body* b = b2.GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
  }
  // Wakes the bodies a moved static body touches, and those whose boxes in
  // the broad phase reach near its own: the only ones it can begin a
  // contact with (more are woken than need to be, which changes nothing).
  void wakeAround(b2Body& moved) {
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
  void sleepResting() {
    for (b2Body* b = b2.GetBodyList(); b; b = b->GetNext())
      if (b->GetType() != b2_staticBody && b->IsAwake() && rests(*b)) b->SetAwake(false);
  }

  // A body that a step leaves where it is: no velocity, and nothing pulling
  // it (a static body always rests).
  static bool rests(const b2Body& b) {
    const b2Vec2 v = b.GetLinearVelocity();
    if (v.x != 0 || v.y != 0 || b.GetAngularVelocity() != 0) return false;
    return !(b.GetType() == b2_dynamicBody && b.GetGravityScale() != 0);
  }

  // No body moves in a step: none has a velocity or falls.
  bool atRest() const {
    for (const b2Body* b = b2.GetBodyList(); b; b = b->GetNext())
      if (b->IsAwake() && b->GetType() != b2_staticBody && !rests(*b)) return false;
    return true;
  }

  void forget(ObjectId id) {
    std::erase_if(pending, [id](const Report& r) { return r.a == id || r.b == id; });
  }

  // ---------------------------------------------------------- frame

  void step(double dt) {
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
};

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
