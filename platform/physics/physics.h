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

// One point of a contact, seen from the receiving object. World units
// (reference pixels); the normal points from the receiver towards the other
// object; the relative velocity is the other's minus the receiver's.
struct ContactPoint {
  Vec2 point;
  Vec2 normal;
  Vec2 relativeVelocity;
  float separation = 0;   // negative: overlap
  float normalImpulse = 0;
  float tangentImpulse = 0;
  BoxCollider* collider = nullptr;       // the receiver's collider
  BoxCollider* otherCollider = nullptr;
  RigidBody* rigidbody = nullptr;
  RigidBody* otherRigidbody = nullptr;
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
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

enum class BodyType : int { Dynamic = 0, Kinematic = 1, Static = 2 };

// Constraint bits: freeze x, freeze y, freeze rotation.
enum Constraints : int { lockNone = 0, lockX = 1, lockY = 2,
                         lockRotation = 4, lockPosition = 3, lockAll = 7 };

class RigidBody : public Component {
  RT_COMPONENT(RigidBody)
 public:
  BodyType bodyType = BodyType::Dynamic;
  float gravityScale = 0;
  int constraints = lockRotation;

  void setGravityScale(float g);
  void setConstraints(int c);
  Vec2 velocity() const;
  void onDestroy() override;
};

// Runs the fixed steps of the frame (50 per game second) and reports.
class Physics : public WorldSystem {
 public:
  explicit Physics(World& world);
  ~Physics() override;
  static constexpr double kFixedStep = 0.02;
  // Gravity in reference pixels per second squared (downwards).
  static constexpr float kGravity = 2000.f;

  void step(World& world, Stage stage) override;
  void objectDestroyed(Object& obj) override;
  // Number of contacts currently touching (for tests and dumps).
  std::size_t touchingCount() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
