// 2D physics behind a small layer: box colliders, rigid bodies and contact
// reports. Contacts begin, stay (every fixed step, with contact points) and
// end; they are delivered to every component of both objects that
// implements ContactHandler, enabled or not, never to an inactive object.
// Colliders report contacts without pushing each other: the game only needs
// to know what touches what.
#pragma once

#include <vector>

#include "platform/math/math.h"
#include "platform/scene/scene.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace rt {

class BoxCollider;
class RigidBody;

// The impulses Box2D's solver applied at a contact point in the last step:
// along the normal (pushing apart) and along the surface (friction).
struct ContactImpulse {
  float normal = 0;
  float tangent = 0;
};

// One point of a contact, seen from the receiving object. World units
// (reference pixels); the normal points from the receiver towards the other
// object; otherVelocity is the other body's velocity at the point less the
// receiver's.
struct ContactPoint {
  Vec2 point;
  Vec2 normal;
  Vec2 otherVelocity;
  float separation = 0;   // negative: overlap
  ContactImpulse impulse;
  BoxCollider* collider = nullptr;       // the receiver's collider
  BoxCollider* otherCollider = nullptr;
  RigidBody* body = nullptr;
  RigidBody* otherBody = nullptr;
  bool enabled = true;
};

// Its pointers are valid during the call that receives it: keep copies of
// values (a point, a name), not the pointers.
struct Contact {
  Object* other = nullptr;           // the touched object
  BoxCollider* collider = nullptr;   // the receiver's collider
  BoxCollider* otherCollider = nullptr;
  std::vector<ContactPoint> points;  // may be empty
};

class ContactHandler {
 public:
  virtual ~ContactHandler() = default;
  virtual void onContactBegin(const Contact&) {}
  virtual void onContactStay(const Contact&) {}
  virtual void onContactEnd(const Contact&) {}
};

// A box on the object's rectangle: `size` (or the object's size when 0,0)
// and `offset`, both in the object's own frame, so the box turns and scales
// with the object.
class BoxCollider : public Component {
  RT_COMPONENT(BoxCollider)
 public:
  Vec2 size{0, 0};     // 0,0: use the object's rectangle size
  Vec2 offset{0, 0};
  void becameActive() override;
  void becameInactive() override;
  void beforeFree() override;
};

// Box2D's body types, in Box2D's order. Templates name them ("static",
// "kinematic", "dynamic").
enum class BodyType : int { Static = 0, Kinematic = 1, Dynamic = 2 };

// A body of the object's colliders. fixedRotation is Box2D's own setting;
// fixedX and fixedY hold the body where it is along that axis (its velocity
// there is zeroed each step), so something can wait in place until it is let
// go.
class RigidBody : public Component {
  RT_COMPONENT(RigidBody)
 public:
  BodyType bodyType = BodyType::Dynamic;
  float gravityScale = 0;
  bool fixedX = false;
  bool fixedY = false;
  bool fixedRotation = true;
  // Contacts are also looked for along the way the object was moved
  // between two steps, so that a quick stroke (a finger crossing a spot
  // between two steps) still touches what it passed over: each such touch is
  // reported as a contact that begins and ends in that step. For what a
  // hand drags; a jump (back to a resting place) must not sweep.
  bool sweepsPath = false;

  void setGravityScale(float g);
  void setFixed(bool x, bool y, bool rotation);
  Vec2 velocity() const;
  void beforeFree() override;
};

// Runs the fixed steps of the frame (50 per game second) and reports.
class Physics : public WorldSystem {
 public:
  explicit Physics(World& world);
  ~Physics() override;
  static constexpr double kFixedStep = 0.02;
  // Gravity in reference pixels per second squared (downwards).
  static constexpr float kGravity = 2000.f;

  void step(World& world, FramePhase phase) override;
  void objectDestroyed(Object& obj) override;
  // Number of contacts currently touching (for tests and dumps).
  std::size_t touchingCount() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
