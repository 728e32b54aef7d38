// The scene graph: objects with transforms, ordered children and components,
// activation, deferred destruction, and the type tables through which
// components are created from templates and reached by method name.
//
// Ownership: a World owns its top-level objects, an Object owns its children
// and its components. Destroying an object is deferred to the end of the
// frame; everything it owns (delayed calls, routines, tweens) dies with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/math/math.h"

namespace rt {

class World;
class Object;
class Component;
struct TypeInfo;
class Routine;

using ObjectId = std::uint64_t;

// The argument a template-wired event may pass to its receiver (none, a
// bool, a number or a text), as button events wired in a template can.
using MethodArg = std::variant<std::monostate, bool, float, std::string>;

// ---------------------------------------------------------------------------
// Component lookups by class
// ---------------------------------------------------------------------------
namespace detail {

// For wanted classes (one, or a few looked for together): whether a
// component of a given most-derived class is one of each, and where in it
// that part sits, worked out once per class with dynamic_cast and then read
// back. Asking objects for their components is what the game, the renderer
// and the scenario tools do most, nearly always of objects that have none
// of the kind asked for, where dynamic_cast is at its slowest. The
// most-derived class fixes the answers and the offsets, so the table is
// exact. One table per thread and set of classes, of a fixed size with
// nothing to set up or tear down (so reaching it costs nothing); a class
// met once the table is half full is simply cast each time.
template <std::size_t N>
class ClassCastTable {
 public:
  static constexpr std::ptrdiff_t kNotOne = PTRDIFF_MIN;
  // The offsets recorded for `type` (one per wanted class, kNotOne where it
  // is not one), or null when it has none.
  const std::ptrdiff_t* find(const std::type_info* type) const {
    for (std::size_t i = hash(type);; i = (i + 1) & (kSlots - 1)) {
      if (slots_[i].type == type) return slots_[i].offsets;
      if (!slots_[i].type) return nullptr;
    }
  }
  void add(const std::type_info* type, const std::ptrdiff_t* offsets) {
    if (used_ >= kSlots / 2) return;
    std::size_t i = hash(type);
    while (slots_[i].type) i = (i + 1) & (kSlots - 1);
    slots_[i].type = type;
    for (std::size_t k = 0; k < N; ++k) slots_[i].offsets[k] = offsets[k];
    ++used_;
  }

 private:
  static constexpr std::size_t kSlots = 128;
  struct Slot {
    const std::type_info* type;
    std::ptrdiff_t offsets[N];
  };
  static std::size_t hash(const std::type_info* t) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(t) >> 3) * 0x9E3779B97F4A7C15ull >> 57);
  }
  Slot slots_[kSlots];
  std::size_t used_;
};

// Where the T part of `c` sits in it, by dynamic_cast; kNotOne when none.
template <class T>
std::ptrdiff_t castOffset(Component* c);

template <class T>
T* atOffset(Component* c, std::ptrdiff_t offset) {
  return offset == ClassCastTable<1>::kNotOne ? nullptr
                                              : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
}

}  // namespace detail

// `c` as a T (or nullptr), as dynamic_cast<T*> would give it.
template <class T>
T* componentAs(Component* c);

// ---------------------------------------------------------------------------
// Object
// ---------------------------------------------------------------------------
class Object {
 public:
  Object(World& world, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  World& world() const { return *world_; }
  ObjectId id() const { return id_; }

  const std::string& name() const { return name_; }
  void setName(std::string n);
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }

  // Activation: the own flag, and the effective one (own flag of this object
  // and of every ancestor). Changing it runs enable/disable on components.
  bool isOn() const { return on_; }
  bool activeInTree() const;
  void setOn(bool active);

  // Hierarchy. Children are kept in drawing order (first drawn first).
  Object* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  Object* child(std::size_t i) const;
  std::vector<Object*> children() const;
  int drawOrder() const;
  void setDrawOrder(int index);
  void sendToBack() { setDrawOrder(0); }
  void bringToFront();
  // Moves this object under `newParent` (nullptr: top level). With
  // keepWorldPose the world position, z rotation and scale are preserved.
  // Refused, with an error in the log, into or out of a subtree that is
  // being destroyed.
  void setParent(Object* newParent, bool keepWorldPose = true);
  // Depth-first search of the subtree below this object (not this object).
  Object* findDescendant(std::string_view name) const;
  // Resolves "A/B/C" relative to this object; "" or "." is this object.
  Object* findPath(std::string_view path) const;
  // Path from the top-level ancestor, "Root/A/B".
  std::string path() const;
  bool isDescendantOf(const Object* ancestor) const;

  // Transform. Local values are relative to the parent; euler angles are in
  // degrees. World values compose the parents' transforms.
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) { localPosition_ = p; }
  Vec3 localEuler() const { return localEuler_; }
  void setLocalEuler(Vec3 e) { localEuler_ = e; }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 worldPosition() const;
  void setWorldPosition(Vec3 p);
  Vec3 worldEuler() const;
  void setWorldEuler(Vec3 e);
  Vec3 worldScale() const;
  // Rectangle size in reference pixels (for images, texts, hit areas and
  // colliders). The rectangle is centred on the object's position.
  Vec2 size() const { return size_; }
  void setSize(Vec2 s) { size_ = s; }
  bool hasRect() const { return hasRect_; }
  void setHasRect(bool r) { hasRect_ = r; }
  // Object-to-world matrix in the plane (x/y rotations squash the axes).
  Affine worldMatrix() const;
  // Where the parent and the transform are kept (44 bytes in a row), for
  // a pass over many objects to ask the memory for them ahead.
  const void* placeData() const { return &parent_; }

  // Components. Adding one to an object that is being destroyed is refused
  // with an error in the log: the component returned is never registered,
  // prepared or stepped, and is freed at the end of the frame.
  template <class T, class... Args>
  T& attach(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    adopt(std::move(c));
    return ref;
  }
  Component& attach(std::unique_ptr<Component> c) { return adopt(std::move(c)); }
  template <class T>
  T* find() const {
    for (auto& c : components_)
      if (auto* t = componentAs<T>(c.get())) return t;
    return nullptr;
  }
  // The first component of each of the classes Ts (each as find
  // would find it, null when none), in one pass over the components with
  // one table lookup each: for code that asks an object for several kinds.
  template <class... Ts>
  std::tuple<Ts*...> firstComponents() const;
  template <class T>
  std::vector<T*> findAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = componentAs<T>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* findInChildren() const;
  Component* findByTypeName(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls `method` on every component of this object whose type table has
  // it (with `arg` when the method takes one). Returns how many received
  // it; none is not an error.
  int callByName(std::string_view method, const MethodArg& arg = {});

  bool isDestroyPending() const { return destroyPending_; }
  // True while the world frees this object's subtree (its components'
  // becameInactive and beforeFree run): tree changes under it are refused.
  bool isDying() const { return dying_; }
  bool persistent() const { return persistent_; }

 private:
  friend class World;
  friend class Component;
  friend class TemplateLibrary;
  Component& adopt(std::unique_ptr<Component> c);
  void propagateActivation(bool wasActive);
  void markDestroyPending();

  World* world_;
  ObjectId id_;
  std::string name_;
  std::string tag_;
  bool on_ = true;
  bool destroyPending_ = false;
  bool dying_ = false;
  bool refused_ = false;  // made under a dying subtree: never in the world
  bool persistent_ = false;
  bool hasRect_ = false;
  bool prepared_ = false;
  bool registered_ = false;  // in its world's lists (by id and by name)
  std::size_t nameSlot_ = 0;  // its place in the world's list of its name
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  // The parent and the transform side by side: a tween's move reads both.
  Object* parent_ = nullptr;
  Vec3 localPosition_{};
  Vec3 localEuler_{};
  Vec3 localScale_{1, 1, 1};
  Vec2 size_{100, 100};
};

// ---------------------------------------------------------------------------
// Component
// ---------------------------------------------------------------------------
class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual const TypeInfo& type() const = 0;

  Object& object() const { return *object_; }
  World& world() const;
  std::uint64_t id() const { return id_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  bool isLive() const;

  // Delayed call of one of this component's methods by name, after `delay`
  // seconds of game time. Ends with the object. An unknown name is logged as
  // an error and does nothing.
  void callLater(std::string_view method, double delay);
  void cancelCallLater(std::string_view method);
  bool isCallPending(std::string_view method) const;
  // Starts a routine owned by this component; it runs synchronously up to
  // its first wait. Destroying the object ends it.
  void startRoutine(Routine routine);
  void stopAllRoutines();

  // Calls a method of this component by name; false when it has none.
  bool callMethod(std::string_view method, const MethodArg& arg = {});

  // Lifecycle hooks, called by the world (docs/architecture.md lists them
  // in the order they run).
  // Once, when a template has set its fields (components built from a
  // template only), before any other hook: the component may work out
  // what follows from them while its object is still switched off.
  virtual void fieldsBound() {}
  virtual void prepare() {}           // once, when its object is first active
  virtual void becameActive() {}      // each time it becomes active and enabled
  virtual void beforeFirstFrame() {}  // once, before its first everyFrame
  // Each frame while live, and each frame after tweens. The world calls
  // them only for classes that have their own (the type table knows, from
  // the class itself), so a component without them costs nothing a frame.
  virtual void everyFrame() {}
  virtual void afterTweens() {}
  virtual void becameInactive() {}    // each time it stops being active and enabled
  virtual void beforeFree() {}        // once, as its object is freed

 private:
  friend class Object;
  friend class World;
  friend class TemplateLibrary;
  Object* object_ = nullptr;
  std::uint64_t id_;
  bool enabled_ = true;
  bool prepared_ = false;
  bool started_ = false;
  bool activeNotified_ = false;
  bool noEveryFrame_ = false;   // its class has no everyFrame of its own
  bool noAfterTweens_ = false;  // nor an afterTweens (both set when attached)
};

// ---------------------------------------------------------------------------
// Type tables: one per component class, declared once, listing the methods
// reachable by name and the fields a template may set.
// ---------------------------------------------------------------------------
struct MethodEntry {
  std::string name;
  // The kind of argument the method takes: std::monostate (none), bool,
  // float or std::string, as the index of MethodArg.
  std::size_t argKind = 0;
  std::function<void(Component&, const MethodArg&)> call;
};

class BindContext;  // defined in template.h

enum class FieldKind {
  Bool, Int, Float, String, Enum, Vec3, Color,
  ObjectRef, ComponentRef, ObjectList, ComponentList,
  Event, Sprite, SpriteList, Template, TemplateList, Clip, ClipList,
};

struct FieldEntry {
  std::string name;
  FieldKind kind;
  // Sets the field of `c` from its JSON value; reports problems through ctx.
  std::function<void(Component& c, const nlohmann::json& value, BindContext& ctx)> bind;
  // Reads the field for state dumps and conditions; may be empty.
  std::function<std::string(const Component& c)> describe;
};

struct TypeInfo {
  std::string name;
  std::vector<MethodEntry> methods;
  std::vector<FieldEntry> fields;
  std::function<std::unique_ptr<Component>()> create;  // empty: not creatable from templates
  // Whether the class (or a class between it and Component) has its own
  // everyFrame / afterTweens; the world calls only those that do.
  bool hasEveryFrame = true;
  bool hasAfterTweens = true;

  const MethodEntry* findMethod(std::string_view n) const {
    for (auto& m : methods)
      if (m.name == n) return &m;
    return nullptr;
  }
  const FieldEntry* findField(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
};

// Declares the type-table accessors inside a component class.
#define RT_COMPONENT(Class)                                              \
 public:                                                                 \
  static const ::rt::TypeInfo& staticType();                             \
  const ::rt::TypeInfo& type() const override { return staticType(); }   \
                                                                         \
 private:

template <class T>
std::ptrdiff_t detail::castOffset(Component* c) {
  T* t = dynamic_cast<T*>(c);
  return t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : ClassCastTable<1>::kNotOne;
}

template <class T>
T* componentAs(Component* c) {
  if (!c) return nullptr;
  thread_local constinit detail::ClassCastTable<1> table{};
  const std::type_info* type = &typeid(*c);
  if (const std::ptrdiff_t* offset = table.find(type)) return detail::atOffset<T>(c, *offset);
  const std::ptrdiff_t offset = detail::castOffset<T>(c);
  table.add(type, &offset);
  return detail::atOffset<T>(c, offset);
}

namespace detail {
template <class... Ts, std::size_t... I>
void takeFirst(Component* c, std::tuple<Ts*...>& out, std::index_sequence<I...>) {
  thread_local constinit ClassCastTable<sizeof...(Ts)> table{};
  const std::type_info* type = &typeid(*c);
  const std::ptrdiff_t* offsets = table.find(type);
  std::ptrdiff_t cast[sizeof...(Ts)];
  if (!offsets) {
    ((cast[I] = castOffset<Ts>(c)), ...);
    table.add(type, cast);
    offsets = cast;
  }
  ((std::get<I>(out) = std::get<I>(out) ? std::get<I>(out) : atOffset<Ts>(c, offsets[I])), ...);
}
}  // namespace detail

template <class... Ts>
std::tuple<Ts*...> Object::firstComponents() const {
  std::tuple<Ts*...> out{};
  for (auto& c : components_) detail::takeFirst(c.get(), out, std::index_sequence_for<Ts...>{});
  return out;
}

template <class T>
T* Object::findInChildren() const {
  if (auto* t = find<T>()) return t;
  for (auto& ch : children_)
    if (auto* t = ch->findInChildren<T>()) return t;
  return nullptr;
}

}  // namespace rt
