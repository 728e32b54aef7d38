// Builds a component's type table. The field kind follows from the member's
// C++ type, so a field is declared once, by name. In the component's .cpp:
//
//   RT_TYPE_BEGIN(CatView)
//     RT_METHOD(SetViewContents)
//     RT_FIELD(bottomTable)
//   RT_TYPE_END
//
// and RT_COMPONENT(CatView) in the class. Methods and fields must be public.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/event.h"
#include "platform/scene/ref.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"
#include "platform/json/json_read.h"

namespace rt {

// Names of assets held by fields; the loader checks that they exist.
struct SpriteRef {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const SpriteRef&) const = default;
};
// Laid out like SpriteRef but a type of its own, because bindOne and kindOf choose by C++ type: a
// plain std::string field would be bound without a look at the asset names.
struct ClipRef {
  std::string name;
  bool empty() const { return name.empty(); }
};
struct TemplateRef {
  std::string name;
  bool empty() const { return name.empty(); }
};
// A key of the language tables ("popup.bugs"): the words it stands for
// are the current language's.
struct TextKeyRef {
  std::string name;
  bool empty() const { return name.empty(); }
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Elem = T;
};

// Ref<Object> matches this trait too, so bindOne and kindOf test for it before they ask IsRef;
// what is left there are refs to components.
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};

// True for a pointer and for a list of pointers; TypeBuilder::field refuses both at compile time.
template <class T>
struct HoldsRawPointer : std::is_pointer<T> {};
template <class T>
struct HoldsRawPointer<std::vector<T>> : std::is_pointer<T> {};

template <class T>
void bindValue(T& out, const nlohmann::json& v, BindContext& ctx);

// An array of lo to hi numbers that floats hold.
inline bool isFloats(const nlohmann::json& v, std::size_t lo, std::size_t hi) {
  // Both bounds are inclusive. Callers index the array and dereference jsonFloat without further
  // tests, so size and elements must both be settled here.
  if (!v.is_array() || v.size() < lo || v.size() > hi) return false;
  for (auto& e : v)
    if (!jsonFloat(e)) return false;
  return true;
}

// An event's receivers: a list of {"target": path, "method": name, "arg": value}.
inline void bindEvent(Event& out, const nlohmann::json& v, BindContext& ctx) {
  if (!v.is_array()) ctx.fail("expected a list of {\"target\": path, \"method\": name}");
  // The list in the template replaces the receivers the event had; an empty list leaves it with
  // none.
  out.clear();
  for (auto& r : v) {
    if (!r.is_object() || !r.contains("method") || !r["method"].is_string())
      ctx.fail("each receiver needs \"target\" and \"method\"");
    // A missing "target" is read as "", for which resolve gives nullptr, and the receiver becomes
    // the template's root: {"method": "Close"} alone calls Close there. A path that names nothing
    // fails inside resolve and never reaches this fallback.
    Object* target = ctx.resolve(r.value("target", nlohmann::json("")));
    if (!target) target = &ctx.root();
    const std::string method = r["method"].get<std::string>();
    // Without an "arg" this keeps index 0, the kind checkMethod takes as no argument.
    MethodArg arg;
    if (r.contains("arg")) {
      const nlohmann::json& a = r["arg"];
      if (a.is_boolean()) arg = a.get<bool>();
      else if (auto f = jsonFloat(a)) arg = *f;
      else if (a.is_string()) arg = a.get<std::string>();
      else ctx.fail("\"arg\" must be true/false, a number or a text");
    }
    // A wrong name or argument kind fails here, while the template is checked, and not when the
    // event fires. The index is read before arg is moved from in the next step.
    ctx.checkMethod(*target, method, arg.index());
    out.add(*target, method, std::move(arg));
  }
}

// Reads one JSON value into a member, choosing the branch at compile time from the member's type.
// The order counts: bool is also an integral type, and Ref<Object> is also a Ref, so each comes
// before the general case. ctx.fail throws, so the code after a failed test can rely on the
// value's shape. A type added here needs its place in kindOf as well, and in describeValue if it
// has a text form.
template <class T>
void bindOne(T& out, const nlohmann::json& v, BindContext& ctx) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    if (!v.is_boolean()) ctx.fail("expected true or false");
    out = v.get<bool>();
  } else if constexpr (std::is_enum_v<U>) {
    // Enumerations are written in JSON as their integer value, not by name.
    const auto i = jsonInteger<int>(v);
    if (!i) ctx.fail("expected an integer enumeration value");
    out = static_cast<U>(*i);
  } else if constexpr (std::is_integral_v<U>) {
    const auto i = jsonInteger<U>(v);
    // The message carries the limits of the member's own type: for a std::uint8_t it reads "from 0
    // to 255".
    if (!i) ctx.fail("expected an integer from " + std::to_string(std::numeric_limits<U>::min()) + " to " +
                     std::to_string(std::numeric_limits<U>::max()));
    out = *i;
  } else if constexpr (std::is_floating_point_v<U>) {
    const auto f = jsonFloat(v);
    if (!f) ctx.fail("expected a number");
    out = static_cast<U>(*f);
  } else if constexpr (std::is_same_v<U, std::string>) {
    if (!v.is_string()) ctx.fail("expected a string");
    out = v.get<std::string>();
  } else if constexpr (std::is_same_v<U, Vec3>) {
    if (!isFloats(v, 3, 3)) ctx.fail("expected [x, y, z] (three numbers)");
    out = Vec3(*jsonFloat(v[0]), *jsonFloat(v[1]), *jsonFloat(v[2]));
  } else if constexpr (std::is_same_v<U, Color>) {
    if (!isFloats(v, 3, 4)) ctx.fail("expected [r, g, b] or [r, g, b, a] (numbers)");
    // Alpha may be left out and is then opaque: [1, 0.5, 0] becomes 1, 0.5, 0, 1.
    out = Color{*jsonFloat(v[0]), *jsonFloat(v[1]), *jsonFloat(v[2]), v.size() == 4 ? *jsonFloat(v[3]) : 1.f};
  } else if constexpr (std::is_same_v<U, Ref<Object>>) {
    out = ctx.resolve(v);
  } else if constexpr (IsRef<U>::value) {
    using C = typename IsRef<U>::Target;
    Object* o = ctx.resolve(v);
    // Null and "" resolve to no object and leave the ref empty. Past the test below, v is known to
    // be a string, since resolve returns an object for nothing else; that is why the message may
    // read it as one.
    out = nullptr;
    if (o) {
      C* c = o->find<C>();
      if (!c) ctx.fail("object '" + v.get<std::string>() + "' has no " + C::staticType().name);
      out = c;
    }
  } else if constexpr (std::is_same_v<U, SpriteRef>) {
    // Null clears the name and skips the check; the other name types below do the same.
    if (v.is_null()) { out = {}; return; }
    if (!v.is_string()) ctx.fail("expected a picture name");
    out.name = v.get<std::string>();
    ctx.checkSprite(out.name);
  } else if constexpr (std::is_same_v<U, ClipRef>) {
    if (v.is_null()) { out = {}; return; }
    if (!v.is_string()) ctx.fail("expected a sound clip name");
    out.name = v.get<std::string>();
    ctx.checkClip(out.name);
  } else if constexpr (std::is_same_v<U, TemplateRef>) {
    if (v.is_null()) { out = {}; return; }
    if (!v.is_string()) ctx.fail("expected a template name");
    out.name = v.get<std::string>();
    // The name need only be in the library when the check runs. loadFolder adds all its files
    // before it checks the first, so file order does not matter there.
    ctx.checkTemplate(out.name);
  } else if constexpr (std::is_same_v<U, TextKeyRef>) {
    if (v.is_null()) { out = {}; return; }
    if (!v.is_string()) ctx.fail("expected a text key of the language tables");
    out.name = v.get<std::string>();
    ctx.checkTextKey(out.name);
  } else if constexpr (std::is_same_v<U, Event>) {
    bindEvent(out, v, ctx);
  } else if constexpr (IsVector<U>::value) {
    if (!v.is_array()) ctx.fail("expected a list");
    out.clear();
    for (auto& e : v) {
      // Each element is bound into a fresh value by the same rules as a single field, so lists may
      // nest. An error names the field but not the element's index, as the location is set once
      // per field.
      typename IsVector<U>::Elem item{};
      bindOne(item, e, ctx);
      out.push_back(std::move(item));
    }
  } else {
    // The condition depends on T, so it fires only when a field of an unhandled type is
    // instantiated, and then stops the build.
    static_assert(sizeof(T) == 0, "unsupported field type");
  }
}

// Tests types in the same order as bindOne, for the same reasons. TextKeyRef has no kind of its
// own and ends up as String.
template <class T>
FieldKind kindOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) return FieldKind::Bool;
  else if constexpr (std::is_enum_v<U>) return FieldKind::Enum;
  else if constexpr (std::is_integral_v<U>) return FieldKind::Int;
  else if constexpr (std::is_floating_point_v<U>) return FieldKind::Float;
  else if constexpr (std::is_same_v<U, std::string>) return FieldKind::String;
  else if constexpr (std::is_same_v<U, Vec3>) return FieldKind::Vec3;
  else if constexpr (std::is_same_v<U, Color>) return FieldKind::Color;
  else if constexpr (std::is_same_v<U, Ref<Object>>) return FieldKind::ObjectRef;
  else if constexpr (IsRef<U>::value) return FieldKind::ComponentRef;
  else if constexpr (std::is_same_v<U, SpriteRef>) return FieldKind::Sprite;
  else if constexpr (std::is_same_v<U, ClipRef>) return FieldKind::Clip;
  else if constexpr (std::is_same_v<U, TemplateRef>) return FieldKind::Template;
  else if constexpr (std::is_same_v<U, Event>) return FieldKind::Event;
  else if constexpr (IsVector<U>::value) {
    using E = typename IsVector<U>::Elem;
    if constexpr (std::is_same_v<E, Ref<Object>>) return FieldKind::ObjectList;
    else if constexpr (std::is_same_v<E, SpriteRef>) return FieldKind::SpriteList;
    else if constexpr (std::is_same_v<E, ClipRef>) return FieldKind::ClipList;
    else if constexpr (std::is_same_v<E, TemplateRef>) return FieldKind::TemplateList;
    else return FieldKind::ComponentList;
  } else return FieldKind::String;
}

// Gives a field's value as text. Refs, vectors, colors, events and lists give an empty text.
template <class T>
std::string describeValue(const T& v) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) return v ? "true" : "false";
  else if constexpr (std::is_enum_v<U>) return std::to_string(static_cast<int>(v));
  else if constexpr (std::is_arithmetic_v<U>) {
    if constexpr (std::is_floating_point_v<U>) {
      char buf[32];
      // %g keeps six significant digits: 0.25 stays "0.25", while 1234567 becomes "1.23457e+06".
      // The longest result fits the buffer easily.
      std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
      return buf;
    } else return std::to_string(v);
  }
  else if constexpr (std::is_same_v<U, std::string>) return v;
  else if constexpr (std::is_same_v<U, SpriteRef> || std::is_same_v<U, ClipRef> ||
                     std::is_same_v<U, TemplateRef> || std::is_same_v<U, TextKeyRef>) return v.name;
  else return {};
}

}  // namespace detail

// Gathers a TypeInfo through chained calls. The stored functions cast a Component to T without a
// check, so a table may only be used on components that are a T.
template <class T>
class TypeBuilder {
 public:
  using Self = T;
  explicit TypeBuilder(std::string name) {
    info_.name = std::move(name);
    // A class that is abstract or lacks a default constructor gets no create function.
    // attachComponents then rejects its name, but its table can still serve as a base for inherit.
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      info_.create = [] { return std::unique_ptr<Component>(new T()); };
    // &T::everyFrame names Component's own unless some class on the way
    // from Component to T declares one.
    info_.hasEveryFrame = !std::is_same_v<decltype(&T::everyFrame), void (Component::*)()>;
    info_.hasAfterTweens = !std::is_same_v<decltype(&T::afterTweens), void (Component::*)()>;
  }

  TypeBuilder& method(std::string name, void (T::*fn)()) {
    info_.methods.push_back({std::move(name), 0, [fn](Component& c, const MethodArg&) {
                               (static_cast<T&>(c).*fn)();
                             }});
    return *this;
  }
  // A method with one argument, reachable from wired events that pass one;
  // reached without one (a delayed call, a message) it gets false, 0 or "".
  template <class A>
  TypeBuilder& method(std::string name, void (T::*fn)(A)) {
    using V = std::conditional_t<std::is_same_v<std::decay_t<A>, bool>, bool,
              std::conditional_t<std::is_arithmetic_v<std::decay_t<A>>, float, std::string>>;
    // Every arithmetic type but bool travels as a float, so a method taking int has the number
    // kind. An event passing 2.7 matches it, and the cast hands the method 2.
    info_.methods.push_back({std::move(name), MethodArg(V{}).index(), [fn](Component& c, const MethodArg& a) {
                               const V* v = std::get_if<V>(&a);
                               (static_cast<T&>(c).*fn)(v ? static_cast<std::decay_t<A>>(*v) : std::decay_t<A>{});
                             }});
    return *this;
  }
  // Inherits the methods and fields of a base component's table.
  TypeBuilder& inherit(const TypeInfo& base) {
    // The copied entries still cast to the base class, so T must derive from it. The base's name,
    // create function and per-frame flags are not taken over; the constructor worked those out for
    // T.
    for (auto& m : base.methods) info_.methods.push_back(m);
    for (auto& f : base.fields) info_.fields.push_back(f);
    return *this;
  }
  template <class M>
  TypeBuilder& field(std::string name, M T::*member) {
    static_assert(!detail::HoldsRawPointer<M>::value,
                  "a template-bound object or component field is an rt::Ref<...> (or a list of "
                  "them): a raw pointer would dangle once its target is freed");
    FieldEntry e;
    e.name = std::move(name);
    e.kind = detail::kindOf<M>();
    // The member pointer is captured by value, as the function outlives this call and serves every
    // instance of T.
    e.bind = [member](Component& c, const nlohmann::json& v, BindContext& ctx) {
      detail::bindOne(static_cast<T&>(c).*member, v, ctx);
    };
    e.describe = [member](const Component& c) {
      return detail::describeValue(static_cast<const T&>(c).*member);
    };
    info_.fields.push_back(std::move(e));
    return *this;
  }
  // Moves the table out, so it must be the last call on the builder.
  TypeInfo build() { return std::move(info_); }

 private:
  TypeInfo info_;
};

// Opens staticType() and leaves the initializer of info unfinished: the macros up to RT_TYPE_END
// are calls chained onto it, so no semicolon may stand between them. The static is built on the
// first call and keeps its address, which TypeRegistry relies on when it stores a pointer to it.
#define RT_TYPE_BEGIN(Class)                         \
  const ::rt::TypeInfo& Class::staticType() {        \
    using Self = Class;                              \
    static const ::rt::TypeInfo info = ::rt::TypeBuilder<Class>(#Class)
#define RT_METHOD(name) .method(#name, &Self::name)
// For a method overloaded by argument: RT_METHOD_ARG(PlayDryerLoop, bool).
#define RT_METHOD_ARG(name, Arg) .method(#name, static_cast<void (Self::*)(Arg)>(&Self::name))
// The member's C++ name is also its JSON key, so renaming the member breaks templates that use the
// old name.
#define RT_FIELD(name) .field(#name, &Self::name)
#define RT_INHERIT(Base) .inherit(Base::staticType())
#define RT_TYPE_END \
  .build();         \
  return info;      \
  }

}  // namespace rt
