// Type tables of the physics components: BoxCollider (size, offset) and
// RigidBody (bodyType, gravityScale, fixedX, fixedY, fixedRotation).
#include <cstdio>

#include "platform/physics/physics.h"
#include "platform/scene/template.h"
#include "platform/json/json_read.h"

namespace rt {

namespace {
// A two-number field, [x, y], in reference pixels.
FieldEntry vec2Field(std::string name, Vec2 BoxCollider::*member) {
  FieldEntry e;
  e.name = std::move(name);
  e.kind = FieldKind::Vec3;
  e.bind = [member](Component& c, const nlohmann::json& v, BindContext& ctx) {
    // The size is checked before the elements, since indexing a const JSON array past its end is
    // undefined.
    if (!v.is_array() || v.size() != 2 || !jsonFloat(v[0]) || !jsonFloat(v[1])) ctx.fail("expected [x, y]");
    static_cast<BoxCollider&>(c).*member = {*jsonFloat(v[0]), *jsonFloat(v[1])};
  };
  // The value as text, for instance "50 20.5"; %g drops trailing zeros and keeps six significant
  // digits, so 64 bytes are ample for two floats.
  e.describe = [member](const Component& c) {
    const Vec2 v = static_cast<const BoxCollider&>(c).*member;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g %g", static_cast<double>(v.x), static_cast<double>(v.y));
    return std::string(buf);
  };
  return e;
}
}  // namespace

const TypeInfo& BoxCollider::staticType() {
  // Built once, at the first call; later calls return the same object.
  static const TypeInfo info = [] {
    TypeInfo t = TypeBuilder<BoxCollider>("BoxCollider").build();
    t.fields.push_back(vec2Field("size", &BoxCollider::size));
    t.fields.push_back(vec2Field("offset", &BoxCollider::offset));
    return t;
  }();
  return info;
}

namespace {
// The index of a name is cast to BodyType and back, so this order must match the enum's values.
constexpr const char* kBodyTypes[] = {"static", "kinematic", "dynamic"};
}

const TypeInfo& RigidBody::staticType() {
  static const TypeInfo info = [] {
    TypeInfo t = TypeBuilder<RigidBody>("RigidBody")
                     .field("gravityScale", &RigidBody::gravityScale)
                     .field("fixedX", &RigidBody::fixedX)
                     .field("fixedY", &RigidBody::fixedY)
                     .field("fixedRotation", &RigidBody::fixedRotation)
                     .build();
    FieldEntry type;
    type.name = "bodyType";
    type.kind = FieldKind::Enum;
    // Looks the name up by exact, case-sensitive match: "dynamic" is found at index 2 and stored
    // as that BodyType. The string check comes first because get_ref throws on another JSON type.
    type.bind = [](Component& c, const nlohmann::json& v, BindContext& ctx) {
      if (v.is_string())
        for (int i = 0; i < 3; ++i)
          if (v.get_ref<const std::string&>() == kBodyTypes[i]) {
            static_cast<RigidBody&>(c).bodyType = static_cast<BodyType>(i);
            return;
          }
      ctx.fail("expected \"static\", \"kinematic\" or \"dynamic\"");
    };
    type.describe = [](const Component& c) {
      // Indexes the table directly, so bodyType must hold one of the three named values.
      return std::string(kBodyTypes[static_cast<int>(static_cast<const RigidBody&>(c).bodyType)]);
    };
    t.fields.push_back(std::move(type));
    return t;
  }();
  return info;
}

// register_platform.cpp declares this function itself instead of including a header, so a changed
// signature has to be changed there too.
void registerPhysicsTypes(TypeRegistry& reg) {
  reg.add<BoxCollider>();
  reg.add<RigidBody>();
}

}  // namespace rt
