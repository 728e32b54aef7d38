// The physics module's shared state (Physics::Impl), its units and the records of its bodies and reports; private to platform/physics.
//
// Which file defines what: physics.cpp the frame's fixed steps, the Physics
// system and the components' calls into it; physics_bodies.cpp the bodies,
// their fixtures and settings, their sync with the objects and their rest;
// physics_contacts.cpp the contact reports and their delivery;
// physics_sweep.cpp the contacts looked for along a swept path.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/physics/physics.h"

namespace rt {

namespace phys {

// Reference pixels per Box2D metre: the game's objects (50 to 500 pixels)
// become 0.5 to 5 m bodies, the range Box2D is tuned for.
inline constexpr float kPixelsPerMetre = 100.f;

inline b2Vec2 toB2(Vec2 p) { return {p.x / kPixelsPerMetre, p.y / kPixelsPerMetre}; }
inline Vec2 fromB2(b2Vec2 p) { return {p.x * kPixelsPerMetre, p.y * kPixelsPerMetre}; }

inline b2BodyType toB2(BodyType t) {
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

// One object of a body's chain (the object, then its parents) as it was when
// the body's pose was last worked out: what its world matrix depends on.
struct Link {
  const Object* object = nullptr;
  Vec3 position, euler, scale;
  bool operator==(const Link&) const = default;
};

}  // namespace phys

struct Physics::Impl : b2ContactListener {
  using Pose = phys::Pose;
  using Box = phys::Box;
  using Settings = phys::Settings;
  using Link = phys::Link;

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
  b2World b2{b2Vec2(0, -Physics::kGravity / phys::kPixelsPerMetre)};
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

  explicit Impl(World& w);
  ~Impl() override;

  // ------------------------------------------ bodies (physics_bodies.cpp)

  static const RigidBody* findRigidBody(const Object& o, const BodyRec* rec);
  static Settings settingsFrom(const RigidBody* rb);
  Settings settingsOf(const Object& o, const BodyRec* rec) const;
  // The same for a body at every push: its components are looked at again
  // only when the tree has changed shape (a component added or removed) or
  // a RigidBody is going; the fields are read each time.
  Settings currentSettings(BodyRec& rec) const;
  // True when the object's chain is as `rec` last saw it; else records it.
  static bool chainUnchanged(BodyRec& rec);
  void applySettings(BodyRec& rec, const Settings& s);
  // Box2D weighs a body by its fixtures and scales gravity by the weight, so
  // a body whose colliders are all off would float: give it a unit mass.
  static void giveMass(BodyRec& rec);
  void addCollider(BoxCollider& c);
  // Removing a touching fixture makes Box2D report the contact's end.
  void removeCollider(const BoxCollider& c);
  // A rigid body goes on moving without colliders (picked dirt whose
  // collider was switched off still falls), as long as its object is in
  // play: a deactivated or dying object takes its body with it.
  bool keepsBody(const Object& o, const BodyRec& rec) const;
  void removeObject(ObjectId id);
  // A body kept for its RigidBody alone goes once its object leaves play
  // (deactivated, or its RigidBody removed); a collider coming back makes
  // a new one.
  void pruneBodiesWithoutColliders();
  // Scene graph -> Box2D, before a step.
  void push();
  // Box2D -> scene graph, after a step: dynamic bodies fall and fly.
  void pull();

  // No body that can move: Box2D would only look at contacts between bodies
  // that cannot touch (static ones never collide with each other).
  bool anyMovable() const;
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
  void wakeAll();
  // Wakes the bodies a moved static body touches, and those whose boxes in
  // the broad phase reach near its own: the only ones it can begin a
  // contact with (more are woken than need to be, which changes nothing).
  void wakeAround(b2Body& moved);
  void sleepResting();
  // A body that a step leaves where it is: no velocity, and nothing pulling
  // it (a static body always rests).
  static bool rests(const b2Body& b);
  // No body moves in a step: none has a velocity or falls.
  bool atRest() const;

  // ---------------------------------------- contacts (physics_contacts.cpp)

  static const FixtureRec* recOf(b2Fixture* f);
  Report reportOf(Kind kind, b2Contact* c, bool withPoints) const;
  void BeginContact(b2Contact* c) override;
  void EndContact(b2Contact* c) override;
  void PreSolve(b2Contact* c, const b2Manifold*) override;
  void collectStays();
  // Delivers every pending report, including those that handlers cause
  // while they are told (a handler that disables a collider).
  void deliverPending();
  void tell(const Report& r, ObjectId self, std::uint64_t selfCollider, ObjectId other,
            std::uint64_t otherCollider, bool flip);
  void forget(ObjectId id);

  // ---------------------------------------------- sweeps (physics_sweep.cpp)

  // A body moved further in one step than half its smaller side may have
  // passed over a collider it touches neither before nor after: its boxes
  // are tried at poses along the way (closer together than half that side),
  // and each collider one of them overlaps, with no contact of its own in
  // this step, gets a contact that begins and ends here, its point where
  // the box first met it.
  void sweepPaths();
  // The colliders one fixture's box overlaps at poses between `from` and
  // `from` moved by (dx, dy) and turned by dAngle, in `n` equal steps (not
  // at either end), each with the centre of the box where it first met it.
  std::vector<std::pair<b2Fixture*, Vec2>> metAlong(const BodyRec& rec, b2Fixture* mine, const Pose& from,
                                                   float dx, float dy, float dAngle, int n);
  // A contact that begins and ends in this step for each collider met that
  // Box2D has no say on.
  void reportMet(b2Fixture* mine, const std::vector<std::pair<b2Fixture*, Vec2>>& met);
  // Whether Box2D has a say on the pair in this step: they touch now, or
  // their contact began or ended in it.
  bool seenThisStep(b2Fixture* a, b2Fixture* b) const;

  // ------------------------------------------------- frame (physics.cpp)

  void step(double dt);

  std::vector<std::uint64_t> handlerIds;  // tell's list, kept for its room
};

}  // namespace rt
