#include "platform/scene/world.h"
#include "platform/scene/ref.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/scene/template.h"

namespace rt {

namespace {
// The worlds alive on this thread, the current one last.
thread_local std::vector<World*> gWorlds;
}

// ----------------------------------------------------------------- Random

void Random::reseed(std::uint64_t seed) {
  // splitmix64 to spread the seed over the xorshift state.
  auto mix = [&seed]() {
    std::uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  s_[0] = mix();
  s_[1] = mix();
}

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  const std::uint64_t span = static_cast<std::uint64_t>(hi - lo);
  return lo + static_cast<int>(next() % span);
}


// ------------------------------------------------------------------ World

World::World() {
  gWorlds.push_back(this);
  log_.setTimeSource([this] { return clock_.time(); });
}

World::~World() {
  // Components' beforeFree runs for everything still loaded, then systems go.
  inFrame_ = false;
  tearingDown_ = true;
  for (auto& r : roots_) markDying(*r);
  while (!roots_.empty()) freeObject(*roots_.front());
  freeRefused();
  routines_.clear();
  systemSlots_.clear();  // none is found while they go
  systems_.clear();
  std::erase(gWorlds, this);
}

World* World::current() { return gWorlds.empty() ? nullptr : gWorlds.back(); }

void World::makeCurrent() {
  if (!gWorlds.empty() && gWorlds.back() == this) return;
  std::erase(gWorlds, this);
  gWorlds.push_back(this);
}

Object& World::createObject(std::string name, Object* parent) {
  auto obj = std::make_unique<Object>(*this, std::move(name));
  Object& ref = *obj;
  if (!parent && tearingDown_) {
    // Nothing is started in a world that is going: it would be freed
    // without being told, or keep the teardown going.
    log_.error("cannot create '" + ref.name() + "': the world is being destroyed");
    ref.dying_ = ref.destroyPending_ = ref.refused_ = true;
    refusedObjects_.push_back(std::move(obj));
    return ref;
  }
  if (parent && parent->dying_) {
    // Refused: it would be freed with the subtree without being told, or
    // outlive it. It is kept out of the world (never registered, found,
    // drawn or updated) and goes at the end of the frame. What is built
    // under a refused object goes with it, quietly, keeping its shape so
    // that the caller can go on.
    ref.dying_ = ref.destroyPending_ = ref.refused_ = true;
    if (parent->refused_) {
      ref.parent_ = parent;
      parent->children_.push_back(std::move(obj));
      return ref;
    }
    if (quietRefusals_ == 0)
      log_.error("cannot create '" + ref.name() + "' under '" + parent->path() +
                 "': that object is being destroyed; create it under an object that stays, " +
                 "or at the top level");
    refusedObjects_.push_back(std::move(obj));
    return ref;
  }
  shapeChanging("an object was created");
  ref.parent_ = parent;
  if (parent)
    parent->children_.push_back(std::move(obj));
  else
    roots_.push_back(std::move(obj));
  registerObject(ref);
  const bool parentLive = !parent || parent->prepared_;
  if (buildDepth_ == 0 && parentLive) ref.prepared_ = true;
  treeChanged();
  return ref;
}

std::vector<Object*> World::roots() const {
  std::vector<Object*> out;
  for (auto& r : roots_) out.push_back(r.get());
  return out;
}

void World::forEachObject(const std::function<void(Object&)>& fn) const {
  const Walking walking(*this);
  std::vector<Object*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    fn(*o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
}

namespace {
// Whether `a` comes before `b` depth-first (an ancestor before its
// descendants, then sibling order), `roots` being the top-level list.
bool drawnBefore(const Object* a, const Object* b, const std::vector<std::unique_ptr<Object>>& roots) {
  if (a == b) return false;
  std::vector<const Object*> pa, pb;  // each chain from the top down
  for (const Object* o = a; o; o = o->parent()) pa.push_back(o);
  for (const Object* o = b; o; o = o->parent()) pb.push_back(o);
  std::reverse(pa.begin(), pa.end());
  std::reverse(pb.begin(), pb.end());
  std::size_t i = 0;
  while (i < pa.size() && i < pb.size() && pa[i] == pb[i]) ++i;
  if (i == pa.size()) return true;   // a is an ancestor of b
  if (i == pb.size()) return false;  // b is an ancestor of a
  const Object* parent = i ? pa[i - 1] : nullptr;
  const std::size_t n = parent ? parent->childCount() : roots.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Object* c = parent ? parent->child(k) : roots[k].get();
    if (c == pa[i]) return true;
    if (c == pb[i]) return false;
  }
  return false;
}
}  // namespace

Object* World::findObject(std::string_view name) const {
  Object* found = nullptr;
  for (Object* o : objectsNamed(name))
    if (!found || drawnBefore(o, found, roots_)) found = o;
  return found;
}

const std::vector<Object*>& World::objectsNamed(std::string_view name) const {
  static const std::vector<Object*> kNone;
  auto it = byName_.find(name);
  return it == byName_.end() ? kNone : it->second;
}

// Each object knows its place in the list of its name, so that taking it
// out is one swap however many share the name (a world freeing thousands of
// particles of one name would otherwise be quadratic). The list's order
// means nothing: lookups order what they find by the tree.
void World::indexName(Object& o) {
  auto& list = byName_[o.name()];
  o.nameSlot_ = list.size();
  list.push_back(&o);
}

void World::unindexName(Object& o) {
  auto it = byName_.find(std::string_view(o.name()));
  if (it == byName_.end()) return;
  auto& list = it->second;
  if (o.nameSlot_ < list.size() && list[o.nameSlot_] == &o) {
    list[o.nameSlot_] = list.back();
    list[o.nameSlot_]->nameSlot_ = o.nameSlot_;
    list.pop_back();
  } else {
    std::erase(list, &o);
  }
  if (list.empty()) byName_.erase(it);
}

Object* World::findObjectById(ObjectId id) const {
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : it->second;
}

Component* World::findComponentById(std::uint64_t id) const {
  auto it = components_.find(id);
  return it == components_.end() ? nullptr : it->second;
}

Object* resolveObject(const World* world, ObjectId id) {
  return world ? world->findObjectById(id) : nullptr;
}
Component* resolveComponent(const World* world, std::uint64_t id) {
  return world ? world->findComponentById(id) : nullptr;
}

namespace {
std::atomic<std::uint64_t> gObjectsStamp{0};
std::atomic<std::uint64_t> gTreeStamp{0};
std::atomic<std::size_t> gSystemSlots{0};
}  // namespace

void World::treeChanged() { treeStamp_ = ++gTreeStamp; }

void World::shapeChanging(const char* what) const {
#ifndef NDEBUG
  if (walks_ > 0) {
    std::fprintf(stderr,
                 "World: %s while a walk over the tree (forEachObject, forEachActiveObject) is under way; "
                 "its visitor must not change the tree: collect ids and act after the walk\n",
                 what);
    std::abort();
  }
#else
  (void)what;
#endif
}

std::size_t World::nextSystemSlot() { return gSystemSlots++; }

void World::registerObject(Object& o) {
  objects_[o.id()] = &o;
  if (!o.registered_) {
    o.registered_ = true;
    indexName(o);
  }
  objectsStamp_ = ++gObjectsStamp;
  treeChanged();
}
void World::unregisterObject(Object& o) {
  objects_.erase(o.id());
  if (o.registered_) {
    o.registered_ = false;
    unindexName(o);
  }
  objectsStamp_ = ++gObjectsStamp;
  treeChanged();
}
void World::registerComponent(Component& c) { components_[c.id()] = &c; }
void World::unregisterComponent(Component& c) { components_.erase(c.id()); }

// --------------------------------------------------------------- lifecycle

void World::wakeComponent(Component& c) {
  if (!c.prepared_) {
    c.prepared_ = true;
    c.prepare();
  }
  if (c.enabled_ && !c.activeNotified_ && c.object_->activeInTree()) {
    c.activeNotified_ = true;
    c.becameActive();
  }
}

void World::wake(Object& o) {
  if (!o.activeInTree() || o.dying_) return;
  // Snapshot: prepare may add components or children.
  std::vector<std::uint64_t> comps;
  for (auto& c : o.components_) comps.push_back(c->id());
  for (auto id : comps)
    if (Component* c = findComponentById(id)) wakeComponent(*c);
  std::vector<ObjectId> kids;
  for (auto& ch : o.children_) kids.push_back(ch->id());
  for (auto id : kids)
    if (Object* ch = findObjectById(id)) {
      if (!ch->prepared_) {
        ch->prepared_ = true;
        treeChanged();
      }
      if (ch->on_) wake(*ch);
    }
}

void World::sleep(Object& o) {
  // Snapshots: becameInactive may add, move or reorder components and children.
  std::vector<std::uint64_t> comps;
  for (auto& c : o.components_) comps.push_back(c->id());
  for (auto id : comps)
    if (Component* c = findComponentById(id); c && c->activeNotified_) {
      c->activeNotified_ = false;
      c->becameInactive();
    }
  std::vector<ObjectId> kids;
  for (auto& ch : o.children_) kids.push_back(ch->id());
  for (auto id : kids) {
    Object* ch = findObjectById(id);
    // Only a child still here and now out of play: one that a callback
    // moved away (or whose parent it switched back on) stays as it is.
    if (ch && ch->parent_ == &o && ch->on_ && !ch->activeInTree()) sleep(*ch);
  }
}

void World::goLive(Object& o) {
  if (o.dying_) return;
  o.prepared_ = true;
  treeChanged();
  for (auto& ch : o.children_) goLive(*ch);
}

void World::notifyEnabled(Component& c, bool now) {
  if (now && !c.activeNotified_) {
    if (!c.prepared_) {
      c.prepared_ = true;
      c.prepare();
    }
    c.activeNotified_ = true;
    c.becameActive();
  } else if (!now && c.activeNotified_) {
    c.activeNotified_ = false;
    c.becameInactive();
  }
}

// ------------------------------------------------------------- destruction

void World::destroy(Object& obj, double delay) {
  if (delay > 0) {
    delayedDestroys_.push_back({clock_.time() + delay, obj.id()});
    return;
  }
  if (obj.destroyPending_) return;
  obj.markDestroyPending();
  destroyQueue_.push_back(obj.id());
}

void World::destroyComponent(Component& c) { componentDestroyQueue_.push_back(c.id()); }

void World::keepAcrossScenes(Object& obj) {
  Object* top = &obj;
  if (top->parent_) top->setParent(nullptr, true);
  top->persistent_ = true;
}

void World::markDying(Object& root) {
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->dying_ = true;
    o->destroyPending_ = true;
    for (auto& ch : o->children_) stack.push_back(ch.get());
  }
  treeChanged();
}

void World::freeObject(Object& obj) {
  shapeChanging("an object was freed");
  // Disable and destroy the components of the whole subtree first, while
  // every object is still there to be looked at. The subtree is marked
  // first: from here on it hears no contacts or drags, and its tree cannot
  // change (objects created under it, components added to it and moves into
  // or out of it are refused), so the lists walked below stay as they are.
  markDying(obj);
  std::vector<Object*> subtree;
  std::vector<Object*> stack{&obj};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    for (auto& ch : o->children_) stack.push_back(ch.get());
  }
  for (Object* o : subtree)
    for (auto& c : o->components_)
      if (c->activeNotified_) {
        c->activeNotified_ = false;
        c->becameInactive();
      }
  for (Object* o : subtree)
    for (auto& c : o->components_)
      if (c->prepared_) c->beforeFree();
  for (Object* o : subtree) {
    for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->objectDestroyed(*o);
    for (auto& c : o->components_) {
      stopRoutines(*c);
      unregisterComponent(*c);
    }
    unregisterObject(*o);
  }
  auto& list = obj.parent_ ? obj.parent_->children_ : roots_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == &obj) {
      auto holder = std::move(*it);
      list.erase(it);
      treeChanged();
      holder.reset();
      return;
    }
}

void World::freeRefused() {
  if (refusedObjects_.empty() && refusedComponents_.empty()) return;
  auto objects = std::move(refusedObjects_);
  auto components = std::move(refusedComponents_);
  refusedObjects_.clear();
  refusedComponents_.clear();
  // A system may have been handed one within the call that made it.
  std::vector<Object*> stack;
  for (auto& o : objects) stack.push_back(o.get());
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->objectDestroyed(*o);
    for (auto& c : o->components_) stopRoutines(*c);
    for (auto& ch : o->children_) stack.push_back(ch.get());
  }
  for (auto& c : components) stopRoutines(*c);
}

void World::flushDestroys() {
  if (!delayedDestroys_.empty()) {
    const double now = clock_.time() + Clock::kEpsilon;
    for (auto it = delayedDestroys_.begin(); it != delayedDestroys_.end();) {
      if (it->due <= now) {
        if (Object* o = findObjectById(it->object)) destroy(*o);
        it = delayedDestroys_.erase(it);
      } else {
        ++it;
      }
    }
  }
  while (!componentDestroyQueue_.empty()) {
    auto ids = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto id : ids) {
      Component* c = findComponentById(id);
      if (!c) continue;
      if (c->activeNotified_) {
        c->activeNotified_ = false;
        c->becameInactive();
      }
      if (c->prepared_) c->beforeFree();
      stopRoutines(*c);
      unregisterComponent(*c);
      auto& list = c->object_->components_;
      list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }),
                 list.end());
      treeChanged();
    }
  }
  while (!destroyQueue_.empty()) {
    auto ids = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto id : ids)
      if (Object* o = findObjectById(id)) freeObject(*o);
  }
  freeRefused();
  if (!routines_.empty())
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](auto& s) { return !s->alive; }),
                    routines_.end());
}

// --------------------------------------------------- templates and scenes

void World::setTemplates(std::shared_ptr<const TemplateLibrary> lib) { templates_ = std::move(lib); }

Object& World::instantiate(const std::string& name, Object* parent, bool activate) {
  if (!templates_) throw TemplateError("no template library loaded (wanted '" + name + "')");
  Object* root;
  const auto& siblings = parent ? parent->children_ : roots_;
  const std::size_t before = siblings.size();
  const bool refused = parent && parent->dying_;
  if (refused) {
    // Built all the same so the caller can go on, but out of the tree; the
    // refusal is said once, here, not for each of its objects.
    log_.error("cannot instantiate '" + name + "' under '" + parent->path() +
               "': that object is being destroyed; instantiate it under an object that stays, " +
               "or at the top level");
    ++quietRefusals_;
  }
  try {
    BuildScope scope(*this);
    root = &templates_->build(*this, name, parent);
    if (refused) --quietRefusals_;
  } catch (...) {
    if (refused) --quietRefusals_;
    // A half-built tree must not stay in the world (it would be drawn):
    // nothing of it has started its lifecycle, so it goes without callbacks.
    while (siblings.size() > before) freeObject(*siblings.back());
    throw;
  }
  if (!activate) {
    root->on_ = false;
    treeChanged();
  }
  const bool parentLive = !parent || parent->prepared_;
  if (parentLive) {
    goLive(*root);
    if (root->activeInTree()) wake(*root);
  }
  return *root;
}

void World::loadScene(int sceneIndex) { pendingScene_ = sceneIndex; }

void World::loadSceneNow(int sceneIndex) { doLoadScene(sceneIndex); }

void World::doLoadScene(int index) {
  if (index < 0 || index >= static_cast<int>(sceneList_.size())) {
    log_.error("no scene with scene index " + std::to_string(index));
    return;
  }
  std::vector<Object*> doomed;
  for (auto& r : roots_)
    if (!r->persistent_) doomed.push_back(r.get());
  // All are marked before any is freed: the ones freed later are not told
  // of contacts ending with the ones freed first.
  for (Object* o : doomed) markDying(*o);
  for (Object* o : doomed) freeObject(*o);
  activeScene_ = index;
  instantiate(sceneList_[index], nullptr, true);
}

}  // namespace rt
