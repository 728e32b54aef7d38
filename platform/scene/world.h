// A world: the loaded objects, the clock, delayed calls, routines, the log,
// the seeded random source and the platform systems (tweens, physics,
// input, audio, ...). One frame runs in a fixed order:
//
//   tweens that end in this frame land -> input -> fixed-step physics and
//   contacts -> everyFrame -> delayed calls and routines -> tweens ->
//   afterTweens -> end-of-frame routines -> deferred destroys and scene loads
//
// Rendering reads the world after the frame. Headless and windowed runs
// step exactly the same way.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/time/clock.h"
#include "platform/time/routine.h"

namespace rt {

class TemplateLibrary;

// FrameStart runs after the clock has advanced, before anything else of the
// frame.
enum class FramePhase { FrameStart, Input, Physics, EveryFrame, Timers, Tweens, AfterTweens, EndOfFrame };

// A platform module that takes part in the frame (tweens, physics, input,
// audio ...). Systems are owned by the world and created on first use.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual void step(World&, FramePhase) {}
  // The object is about to be freed: drop everything that refers to it.
  virtual void objectDestroyed(Object&) {}
};

// Seeded uniform random source (one per world so runs replay exactly).
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  // xorshift128+ (inline: shakes and particles draw several a frame each).
  std::uint64_t next() {
    std::uint64_t s1 = s_[0];
    const std::uint64_t s0 = s_[1];
    const std::uint64_t result = s0 + s1;
    s_[0] = s0;
    s1 ^= s1 << 23;
    s_[1] = s1 ^ s0 ^ (s1 >> 18) ^ (s0 >> 5);
    return result;
  }
  // Uniform integer in [lo, hi) (hi exclusive); lo when hi <= lo.
  int range(int lo, int hi);
  // Uniform float in [lo, hi].
  float rangef(float lo, float hi) {
    const double u = static_cast<double>(next() >> 11) / static_cast<double>(1ull << 53);
    return lo + static_cast<float>(u) * (hi - lo);
  }

 private:
  std::uint64_t s_[2];
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world whose frame is running or that was made current last; used by
  // the lazy `instance` accessors of the game's singletons. A new world is
  // current at once; when the current world goes, the one that was current
  // before it (and still lives) is current again, so a scratch world (a
  // template check) leaves the game's world current.
  static World* current();
  void makeCurrent();

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  Log& log() { return log_; }
  Random& random() { return random_; }

  // Objects. Under a parent that is being destroyed the object is refused
  // with an error in the log: the object returned is never registered,
  // found, drawn or updated, and is freed at the end of the frame.
  Object& createObject(std::string name, Object* parent = nullptr);
  std::vector<Object*> roots() const;
  // The first object of that name depth-first over the top-level objects in
  // order, then their subtrees.
  Object* findObject(std::string_view name) const;
  // Every object of this world bearing `name` (in no particular order),
  // from an index kept as objects are created, renamed and freed: no walk
  // over the tree. An object moved under another parent keeps its entry.
  const std::vector<Object*>& objectsNamed(std::string_view name) const;
  Object* findObjectById(ObjectId id) const;
  Component* findComponentById(std::uint64_t id) const;
  // A number that changes whenever an object of this world is created or
  // freed, never the same in two worlds: caches of lookups compare it.
  std::uint64_t objectsStamp() const { return objectsStamp_; }
  // A number that changes whenever the shape of this world's tree changes:
  // an object made, freed, woken, moved, reordered, switched on or off or
  // marked for destruction, a component added or removed. Never the same in
  // two worlds. A walk over the tree that keeps what it found (the objects
  // in play, their components) may use it again while this stays the same;
  // what can change without it (a component switched on or off, a field)
  // is to be read each time.
  std::uint64_t treeStamp() const { return treeStamp_; }
  // First component of type T on an object that is active in the
  // hierarchy, depth first over the loaded objects; never one on an object
  // that is being freed (it would be handed out as it goes).
  template <class T>
  T* findFirst() const {
    T* found = nullptr;
    forEachActiveObject([&](Object& o) {
      if (!o.isDying()) found = o.find<T>();
      return found != nullptr;
    });
    return found;
  }
  // fn reads; it must not change the tree's shape (create, free, move or
  // reorder objects): collect ids and act after the walk. Debug builds stop
  // with a message naming what was tried.
  void forEachObject(const std::function<void(Object&)>& fn) const;
  // The same walk, leaving out every object that is not active in the
  // hierarchy (and so everything below it): what can be on screen or be
  // touched. A visitor that returns bool ends the walk by returning true.
  template <class Fn>
  void forEachActiveObject(Fn&& fn) const {
    const Walking walking(*this);
    std::vector<Object*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      if (!o->isOn()) continue;
      if constexpr (std::is_same_v<std::invoke_result_t<Fn&, Object&>, bool>) {
        if (fn(*o)) return;
      } else {
        fn(*o);
      }
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
  }

  // Destroys the object (and its subtree) at the end of this frame, or after
  // `delay` seconds of game time.
  void destroy(Object& obj, double delay = 0);
  void destroyComponent(Component& c);
  // Marks a top-level object (or the top-level ancestor of one) to survive
  // scene loads.
  void keepAcrossScenes(Object& obj);

  // Templates and scenes.
  void setTemplates(std::shared_ptr<const TemplateLibrary> lib);
  const TemplateLibrary* templates() const { return templates_.get(); }
  // Instantiates a template under `parent` (nullptr: top level). The
  // instance bears the template's name. With activate=false the root is
  // created inactive and its components wake when it is activated. A build
  // that fails leaves nothing of the tree behind and rethrows.
  Object& instantiate(const std::string& templateName, Object* parent = nullptr,
                      bool activate = true);
  // Scenes are templates listed by scene index; loading one destroys every
  // top-level object not marked to survive and instantiates the scene's
  // root children at the top level. Deferred to the end of the frame.
  void setSceneList(std::vector<std::string> templateNames) { sceneList_ = std::move(templateNames); }
  const std::vector<std::string>& sceneList() const { return sceneList_; }
  void loadScene(int sceneIndex);
  int activeSceneIndex() const { return activeScene_; }
  // Loads at once (start-up; not during a frame).
  void loadSceneNow(int sceneIndex);

  // Systems.
  // Each system class has a slot of its own, numbered once for the whole
  // program: systems are looked up many times a frame, by index rather than
  // by hashing their class.
  template <class T>
  T& system() {
    if (T* found = findSystem<T>()) return *found;
    auto sys = std::make_unique<T>(*this);  // may make the systems it needs first
    T& ref = *sys;
    systemOrder_.push_back(sys.get());
    const std::size_t slot = systemSlot<T>();
    if (slot >= systemSlots_.size()) systemSlots_.resize(slot + 1, nullptr);
    systemSlots_[slot] = sys.get();
    systems_.emplace(std::type_index(typeid(T)), std::move(sys));
    return ref;
  }
  template <class T>
  T* findSystem() const {
    const std::size_t slot = systemSlot<T>();
    return slot < systemSlots_.size() ? static_cast<T*>(systemSlots_[slot]) : nullptr;
  }
  // Runs one frame with the given game and real deltas.
  void step(double dt, double realDt);
  bool inFrame() const { return inFrame_; }
  // Requests the application to end after this frame (the quit service).
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Delayed calls and routines (used by Component).
  void schedule(Component& c, std::string method, double delay);
  void cancelScheduled(Component& c, std::string_view method);
  bool isScheduled(const Component& c, std::string_view method) const;
  void startRoutine(Component& c, Routine r);
  void stopRoutines(Component& c);
  std::size_t pendingCallCount() const { return timers_.size(); }
  std::size_t routineCount() const { return routines_.size(); }

  // While alive, created objects do not start their lifecycle (template
  // building); goLive starts it.
  class BuildScope {
   public:
    explicit BuildScope(World& w) : w_(w) { ++w_.buildDepth_; }
    ~BuildScope() { --w_.buildDepth_; }
   private:
    World& w_;
  };

  // Lifecycle plumbing used by Object.
  void registerObject(Object& o);
  void unregisterObject(Object& o);
  void registerComponent(Component& c);
  void unregisterComponent(Component& c);
  void wake(Object& o);    // prepare + becameActive on a newly active subtree
  void sleep(Object& o);   // disable on a subtree that became inactive
  void wakeComponent(Component& c);
  void goLive(Object& o);  // starts the lifecycle of a built subtree
  void notifyEnabled(Component& c, bool nowActiveAndEnabled);
  // Holds a component refused by a dying object until the end of the frame.
  void keepRefused(std::unique_ptr<Component> c) { refusedComponents_.push_back(std::move(c)); }

 private:
  friend class Object;
  friend class TemplateLibrary;
  struct Timer {
    double due;
    std::uint64_t seq;
    std::uint64_t component;
    std::string method;
    bool operator>(const Timer& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  struct RoutineSlot {
    std::uint64_t component;
    Routine routine;
    WaitRequest wait;
    double started = 0;   // game or real time when the wait began
    std::uint64_t frame = 0;  // frame in which it last stopped
    bool alive = true;
    bool running = false;
  };
  struct PendingDestroy {
    double due;
    ObjectId object;
  };

  void runUpdates(bool afterTweens);
  void runTimers();
  void runRoutines(bool endOfFrame);
  void advanceRoutine(RoutineSlot& slot);
  void flushDestroys();
  void markDying(Object& root);
  void freeObject(Object& obj);
  void freeRefused();
  void doLoadScene(int index);

  Clock clock_;
  Log log_;
  Random random_;
  std::vector<std::unique_ptr<Object>> roots_;
  std::unordered_map<ObjectId, Object*> objects_;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<Object*>, NameHash, std::equal_to<>> byName_;
  void indexName(Object& o);
  void unindexName(Object& o);
  std::uint64_t objectsStamp_ = 0;
  std::uint64_t treeStamp_ = 0;
  void treeChanged();
  // Walks over the tree under way (forEachObject, forEachActiveObject).
  mutable int walks_ = 0;
  struct Walking {
    const World& w;
    explicit Walking(const World& world) : w(world) { ++w.walks_; }
    ~Walking() { --w.walks_; }
    Walking(const Walking&) = delete;
    Walking& operator=(const Walking&) = delete;
  };
  // Called before the tree's shape changes: in debug builds, a change made
  // by a walk's visitor stops the program with a message naming `what`.
  void shapeChanging(const char* what) const;
  std::unordered_map<std::uint64_t, Component*> components_;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
  std::uint64_t timerSeq_ = 0;
  std::vector<std::unique_ptr<RoutineSlot>> routines_;
  std::vector<PendingDestroy> delayedDestroys_;
  std::vector<ObjectId> destroyQueue_;
  std::vector<std::uint64_t> componentDestroyQueue_;
  // Objects and components refused under a dying subtree; never registered.
  std::vector<std::unique_ptr<Object>> refusedObjects_;
  std::vector<std::unique_ptr<Component>> refusedComponents_;
  static std::size_t nextSystemSlot();
  template <class T>
  static std::size_t systemSlot() {
    static const std::size_t slot = nextSystemSlot();
    return slot;
  }
  std::unordered_map<std::type_index, std::unique_ptr<WorldSystem>> systems_;
  std::vector<WorldSystem*> systemSlots_;  // by systemSlot<T>(); null: none yet
  std::vector<WorldSystem*> systemOrder_;
  std::vector<std::uint64_t> updateIds_;  // runUpdates' lists, kept for their room
  std::vector<Object*> updateStack_;
  // The components each pass of runUpdates may call, in order, as the walk
  // over the tree found them when treeStamp() was `stamp`: every component
  // of a prepared object in play, less those whose class has been seen to
  // have no everyFrame (or afterTweens) of its own once started.
  struct UpdateList {
    std::uint64_t stamp = 0;
    bool valid = false;
    std::vector<Component*> components;
  };
  UpdateList updateList_[2];  // update, afterTweens
  std::shared_ptr<const TemplateLibrary> templates_;
  std::vector<std::string> sceneList_;
  int buildDepth_ = 0;
  int quietRefusals_ = 0;  // > 0: a refusal has been logged for the whole build
  int activeScene_ = -1;
  int pendingScene_ = -1;
  bool inFrame_ = false;
  bool tearingDown_ = false;
  bool quitRequested_ = false;
};

}  // namespace rt
