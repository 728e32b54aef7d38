/*
 * Keeps the object tree in order and passes changes in it to the world. Siblings sit in a list of
 * unique_ptrs whose order is the drawing order, so reordering or reparenting moves the owning
 * pointer. Activation changes are found by comparing activeInTree before and after an edit; the
 * world then wakes or sleeps the object. World transforms are not cached but worked out through
 * the parents on each call. Delayed calls and routines are forwarded to the world.
 */
#include "platform/scene/scene.h"

#include <algorithm>
#include <atomic>

#include "platform/scene/world.h"

namespace rt {

namespace {
// Shared by all worlds and starting at 1, so ids do not repeat between worlds and 0 stays free to
// mean no object.
std::atomic<std::uint64_t> gNextObjectId{1};
std::atomic<std::uint64_t> gNextComponentId{1};

constexpr float kDegToRad = 3.14159265358979f / 180.f;

// Brings an angle into the range above -180 up to and including 180. fmod keeps the sign, so both
// ends need a correction: 270 becomes -90, and -540 becomes -180, then 180.
float wrapDegrees(float d) {
  d = std::fmod(d, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}
}  // namespace

// ----------------------------------------------------------------- Object

Object::Object(World& world, std::string name)
    : world_(&world), id_(gNextObjectId++), name_(std::move(name)) {}

Object::~Object() {
  // Children and components are freed by their unique_ptrs; the world has
  // already unregistered them (World::freeObject).
  components_.clear();
  // Components go before children, so their destructors still run while the child objects exist.
  children_.clear();
}

void Object::setName(std::string n) {
  if (n == name_) return;
  if (!registered_) {
    name_ = std::move(n);
    return;
  }
  // The index goes by the current name: the object must leave it under the old name before the
  // change and enter it again after.
  world_->unindexName(*this);
  name_ = std::move(n);
  world_->indexName(*this);
}

bool Object::activeInTree() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->on_) return false;
  return true;
}

void Object::setOn(bool active) {
  if (on_ == active) return;
  // Read before the flag changes. Under an ancestor that is off, the state is false before and
  // after, so nothing wakes.
  const bool was = activeInTree();
  on_ = active;
  world_->treeChanged();
  propagateActivation(was);
}

void Object::propagateActivation(bool wasActive) {
  // An object still being built from a template only records the flag;
  // World::instantiate starts its lifecycle. One being freed is past it.
  if (!prepared_ || dying_) return;
  const bool now = activeInTree();
  if (now && !wasActive) world_->wake(*this);
  if (!now && wasActive) world_->sleep(*this);
}

Object* Object::child(std::size_t i) const {
  return i < children_.size() ? children_[i].get() : nullptr;
}

std::vector<Object*> Object::children() const {
  std::vector<Object*> out;
  out.reserve(children_.size());
  for (auto& c : children_) out.push_back(c.get());
  return out;
}

int Object::drawOrder() const {
  const auto& list = parent_ ? parent_->children_ : world_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void Object::setDrawOrder(int index) {
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  const int cur = drawOrder();
  if (cur < 0) return;
  // bringToFront passes the list's size, one past the end: with 4 siblings, 4 becomes 3.
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (index == cur) return;
  world_->shapeChanging("an object was reordered");
  // The index counts places after the removal. Moving A to 2 in A B C D leaves B C D, then gives B
  // C A D.
  auto self = std::move(list[cur]);
  list.erase(list.begin() + cur);
  list.insert(list.begin() + index, std::move(self));
  world_->treeChanged();
}

void Object::bringToFront() {
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  setDrawOrder(static_cast<int>(list.size()));
}

void Object::setParent(Object* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  // A move under itself or its own descendant would make a cycle cut off from the roots; it is
  // ignored without a log entry.
  if (newParent && (newParent == this || newParent->isDescendantOf(this))) return;
  // A subtree being freed keeps its shape until it is gone: an object moved
  // in would be freed without its callbacks, one moved out would outlive
  // its own destroy callbacks.
  if (dying_) {
    world_->log().error("cannot move '" + path() + "': it is being destroyed with its tree; " +
                        "to keep it, move it out before destroying the tree");
    return;
  }
  if (newParent && newParent->dying_) {
    world_->log().error("cannot move '" + path() + "' under '" + newParent->path() +
                        "': that object is being destroyed; move it under an object that stays");
    return;
  }
  world_->shapeChanging("an object was moved to another parent");
  // These four follow the parent links, so they must be read before the object is relinked.
  const bool wasActive = activeInTree();
  const Vec3 wp = worldPosition();
  const Vec3 we = worldEuler();
  const Vec3 ws = worldScale();

  auto& from = parent_ ? parent_->children_ : world_->roots_;
  std::unique_ptr<Object> self;
  for (auto it = from.begin(); it != from.end(); ++it)
    if (it->get() == this) {
      self = std::move(*it);
      from.erase(it);
      break;
    }
  if (!self) return;
  parent_ = newParent;
  auto& to = newParent ? newParent->children_ : world_->roots_;
  // The object joins at the end, so it is drawn last among its new siblings.
  to.push_back(std::move(self));
  world_->treeChanged();

  if (keepWorldPose) {
    const Vec3 ps = newParent ? newParent->worldScale() : Vec3(1, 1, 1);
    // World scale 2 under a parent of scale 4 gives local 0.5. Where the parent's scale is nearly
    // zero, the world value is kept as the local one instead of dividing.
    auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-8f ? a : a / b; };
    localScale_ = Vec3(safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z));
    setWorldEuler(we);
    setWorldPosition(wp);
  }
  // The object's own flag is unchanged, but its new ancestors may differ from the old in being on
  // or off.
  if (prepared_) propagateActivation(wasActive);
}

// Each child's whole subtree is searched before the next sibling, so a deep match under the first
// child wins over a direct second child.
Object* Object::findDescendant(std::string_view n) const {
  for (auto& c : children_) {
    if (c->name_ == n) return c.get();
    if (auto* d = c->findDescendant(n)) return d;
  }
  return nullptr;
}

Object* Object::findPath(std::string_view p) const {
  const Object* cur = this;
  while (!p.empty()) {
    const auto slash = p.find('/');
    const std::string_view part = p.substr(0, slash);
    p = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
    // Empty parts are skipped, so "A//B" reads as "A/B" and a leading slash still starts from this
    // object.
    if (part.empty() || part == ".") continue;
    const Object* next = nullptr;
    // Only the first child of a given name is followed; a later twin is not tried if the rest of
    // the path fails.
    for (auto& c : cur->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Object*>(cur);
}

std::string Object::path() const {
  std::string out = name_;
  for (const Object* o = parent_; o; o = o->parent_) out = o->name_ + "/" + out;
  return out;
}

bool Object::isDescendantOf(const Object* ancestor) const {
  for (const Object* o = parent_; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

Affine Object::worldMatrix() const {
  // A turn about y narrows the width by its cosine: 60 degrees halves it, and 180 mirrors it.
  const float sx = localScale_.x * std::cos(localEuler_.y * kDegToRad);
  const float sy = localScale_.y * std::cos(localEuler_.x * kDegToRad);
  Affine local = Affine::translate(localPosition_.xy()) * Affine::rotateDeg(localEuler_.z) *
                 Affine::scale({sx, sy});
  return parent_ ? parent_->worldMatrix() * local : local;
}

Vec3 Object::worldPosition() const {
  if (!parent_) return localPosition_;
  const Vec2 p = parent_->worldMatrix().apply(localPosition_.xy());
  // Depth is a plain sum up the tree, untouched by the parents' scale or rotation.
  return {p.x, p.y, parent_->worldPosition().z + localPosition_.z};
}

void Object::setWorldPosition(Vec3 p) {
  if (!parent_) {
    localPosition_ = p;
    return;
  }
  const Vec2 l = parent_->worldMatrix().inverse().apply(p.xy());
  localPosition_ = {l.x, l.y, p.z - parent_->worldPosition().z};
}

Vec3 Object::worldEuler() const {
  Vec3 e = localEuler_;
  for (const Object* o = parent_; o; o = o->parent_) e = e + o->localEuler_;
  // Angles are added axis by axis and wrapped once at the end: 170 under 30 reads as -160.
  return {wrapDegrees(e.x), wrapDegrees(e.y), wrapDegrees(e.z)};
}

void Object::setWorldEuler(Vec3 e) {
  Vec3 pe{};
  for (const Object* o = parent_; o; o = o->parent_) pe = pe + o->localEuler_;
  // The local angle is stored unwrapped: world 10 under a parent at 350 gives -340.
  localEuler_ = e - pe;
}

Vec3 Object::worldScale() const {
  Vec3 s = localScale_;
  for (const Object* o = parent_; o; o = o->parent_)
    s = {s.x * o->localScale_.x, s.y * o->localScale_.y, s.z * o->localScale_.z};
  return s;
}

// attach returns a reference taken before the move, so every path here must hand the component to
// an owner that keeps it alive.
Component& Object::adopt(std::unique_ptr<Component> c) {
  Component& ref = *c;
  ref.object_ = this;
  ref.noEveryFrame_ = !ref.type().hasEveryFrame;
  ref.noAfterTweens_ = !ref.type().hasAfterTweens;
  if (refused_) {  // an object kept out of the world keeps its components, unregistered
    components_.push_back(std::move(c));
    return ref;
  }
  if (dying_) {
    world_->log().error("cannot add " + ref.type().name + " to '" + path() +
                        "': it is being destroyed; add it to an object that stays");
    world_->keepRefused(std::move(c));
    return ref;
  }
  components_.push_back(std::move(c));
  world_->treeChanged();
  world_->registerComponent(ref);
  // On an object already prepared and active the component is woken at once, as no change of
  // activation will follow to do it.
  if (prepared_ && activeInTree()) world_->wakeComponent(ref);
  return ref;
}

Component* Object::findByTypeName(std::string_view typeName) const {
  for (auto& c : components_)
    if (c->type().name == typeName) return c.get();
  return nullptr;
}

int Object::callByName(std::string_view method, const MethodArg& arg) {
  // A called method may add or free components, so ids are collected first and looked up again
  // before each call. Those freed meanwhile are skipped and not counted.
  std::vector<std::uint64_t> ids;
  for (auto& c : components_)
    if (c->type().findMethod(method)) ids.push_back(c->id());
  int n = 0;
  for (auto id : ids)
    if (Component* c = world_->findComponentById(id)) {
      c->callMethod(method, arg);
      ++n;
    }
  return n;
}

void Object::markDestroyPending() {
  destroyPending_ = true;
  // The whole subtree is marked, so isDestroyPending needs no walk up the parents.
  for (auto& c : children_) c->markDestroyPending();
  world_->treeChanged();
}

// -------------------------------------------------------------- Component

Component::Component() : id_(gNextComponentId++) {}
Component::~Component() = default;

World& Component::world() const { return object_->world(); }

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // Before the object is prepared only the flag is recorded. isLive is read after the change, so
  // enabling a component on an object that is off reports false.
  if (object_ && object_->prepared_ && !object_->dying_) world().notifyEnabled(*this, isLive());
}

bool Component::isLive() const {
  return enabled_ && object_ && object_->activeInTree();
}

void Component::callLater(std::string_view method, double delay) {
  // The name is copied into a string because the scheduled call can outlive the caller's view.
  world().schedule(*this, std::string(method), delay);
}
void Component::cancelCallLater(std::string_view method) { world().cancelScheduled(*this, method); }
bool Component::isCallPending(std::string_view method) const {
  return world().isScheduled(*this, method);
}
void Component::startRoutine(Routine routine) { world().startRoutine(*this, std::move(routine)); }
void Component::stopAllRoutines() { world().stopRoutines(*this); }

bool Component::callMethod(std::string_view method, const MethodArg& arg) {
  const MethodEntry* m = type().findMethod(method);
  if (!m) return false;
  m->call(*this, arg);
  return true;
}

}  // namespace rt
