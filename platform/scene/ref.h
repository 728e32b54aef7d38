// A checked reference to an object or a component: it remembers the world
// and the id, and reads as empty (nullptr) once the target has been freed.
// Template-bound fields use it, so a view whose objects are destroyed in
// part (a tool that removes its target, a scene load) never touches freed
// memory through a field.
//
//   rt::Ref<rt::Object> tray;      // bound from "tray": "Room/Tray"
//   rt::Ref<rt::Image> face;       // the Image on that object
//   if (tray) tray->setOn(false);
//
// A Ref converts to a plain pointer, so code that takes an Object* or
// compares with one reads as before; hold the pointer only within a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/scene/scene.h"

namespace rt {

// Lookups by id in a world; nullptr when the id is no longer registered.
Object* resolveObject(const World* world, ObjectId id);
Component* resolveComponent(const World* world, std::uint64_t id);

template <class T>
class Ref {
  static_assert(std::is_same_v<T, Object> || std::is_base_of_v<Component, T>,
                "Ref holds an Object or a Component");

 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { reset(target); }
  Ref& operator=(T* target) {
    reset(target);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    reset(nullptr);
    return *this;
  }

  T* get() const {
    if (!world_) return nullptr;
    if constexpr (std::is_same_v<T, Object>) return resolveObject(world_, id_);
    else return static_cast<T*>(resolveComponent(world_, id_));
  }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  // True when a target was set and has since been freed.
  bool gone() const { return world_ && !get(); }

 private:
  void reset(T* target) {
    if (!target) {
      world_ = nullptr;
      id_ = 0;
      return;
    }
    world_ = &target->world();
    id_ = target->id();
  }

  const World* world_ = nullptr;
  std::uint64_t id_ = 0;
};

using ObjectRef = Ref<Object>;

}  // namespace rt
