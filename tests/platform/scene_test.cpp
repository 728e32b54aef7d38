// The scene core: lifecycle order, delayed calls and routines that end with
// their object, messages by name and template errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/scene/template.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "tests/failed_thread_starts.h"

namespace {

struct Probe : rt::Component {
  RT_COMPONENT(Probe)
 public:
  std::vector<std::string>* log = nullptr;
  int hits = 0;
  std::uint8_t level = 0;
  float speed = 0;
  rt::Vec3 offset;
  rt::Color tint;
  rt::Ref<rt::Object> target;
  rt::Event onPoke;
  std::function<void(Probe&)> inactiveHook, freeHook;
  void note(const std::string& s) { if (log) log->push_back(s); }
  void prepare() override { note("prepare"); }
  void becameActive() override { note("active"); }
  void beforeFirstFrame() override { note("firstFrame"); }
  void becameInactive() override {
    note("inactive");
    if (inactiveHook) inactiveHook(*this);
  }
  void beforeFree() override {
    note("free");
    if (freeHook) freeHook(*this);
  }
  void Hit() { ++hits; note("Hit"); }
  void Poke() { onPoke.fire(world()); }
};

// Callers by name and templates reach the members listed here, so a rename must also be made in
// the quoted names in the tests. The log and the hooks are not listed and are set from C++.
RT_TYPE_BEGIN(Probe)
  RT_METHOD(Hit)
  RT_METHOD(Poke)
  RT_FIELD(hits)
  RT_FIELD(level)
  RT_FIELD(speed)
  RT_FIELD(offset)
  RT_FIELD(tint)
  RT_FIELD(target)
  RT_FIELD(onPoke)
RT_TYPE_END

constexpr double kDt = 1.0 / 60;

// Steps whole frames, rounded to the nearest: 0.25 s gives 15 and 0.1 s gives 6. Without the added
// 0.5, a quotient just under a whole number would lose a frame in the cast.
void run(rt::World& w, double seconds) {
  const int frames = static_cast<int>(seconds / kDt + 0.5);
  for (int i = 0; i < frames; ++i) w.step(kDt, kDt);
}

TEST(Scene, LifecycleOrderAndDeferredDestroy) {
  rt::World w;
  std::vector<std::string> log;
  auto& o = w.createObject("A");
  auto& p = o.attach<Probe>();
  p.log = &log;  // prepare and becameActive ran before the log was attached
  o.setOn(false);
  o.setOn(true);
  w.step(kDt, kDt);
  w.destroy(o);
  EXPECT_NE(w.findObject("A"), nullptr) << "destruction waits for the end of the frame";
  w.step(kDt, kDt);
  EXPECT_EQ(w.findObject("A"), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"inactive", "active", "firstFrame", "inactive", "free"}));
}

TEST(Scene, DelayedCallsRunOnceAndEndWithTheirObject) {
  rt::World w;
  auto& a = w.createObject("A");
  auto& pa = a.attach<Probe>();
  auto& b = w.createObject("B");
  auto& pb = b.attach<Probe>();
  pa.callLater("Hit", 0.5);
  pb.callLater("Hit", 0.5);
  run(w, 0.25);
  w.destroy(b);
  run(w, 0.5);
  EXPECT_EQ(pa.hits, 1);
  EXPECT_EQ(w.pendingCallCount(), 0u);
  pa.callLater("NoSuchMethod", 0.1);
  EXPECT_TRUE(w.log().contains("no method 'NoSuchMethod'"));
}

// Counts before it waits, so the count is one more than the number of finished waits. The routine
// keeps a reference to steps, so that int must live for as long as the routine can be resumed.
rt::Routine countSteps(int& steps, double waitSeconds) {
  for (;;) {
    ++steps;
    co_await rt::wait(waitSeconds);
  }
}

TEST(Scene, RoutineWaitsEndOnTheFirstFrameAfterTheirTime) {
  rt::World w;
  auto& a = w.createObject("A");
  auto& p = a.attach<Probe>();
  int steps = 0;
  p.startRoutine(countSteps(steps, 0.02));
  EXPECT_EQ(steps, 1) << "a routine runs at once up to its first wait";
  run(w, 1.0);  // 0.02 s waits last two frames at 60 fps
  EXPECT_EQ(steps, 31);
  w.destroy(a);
  w.step(kDt, kDt);
  EXPECT_EQ(w.routineCount(), 0u);
}

TEST(Scene, APausedClockHoldsDelayedCallsAndRoutinesWhileFramesRunOn) {
  rt::World w;
  auto& a = w.createObject("A");
  auto& p = a.attach<Probe>();
  int steps = 0;
  p.startRoutine(countSteps(steps, 0.5));
  p.callLater("Hit", 0.4);
  run(w, 0.2);
  w.clock().setPaused(true);
  run(w, 5);
  EXPECT_EQ(p.hits, 0);
  EXPECT_EQ(steps, 1);
  EXPECT_NEAR(w.clock().time(), 0.2, 1e-9);
  EXPECT_EQ(w.clock().deltaTime(), 0);
  EXPECT_NEAR(w.clock().watchTime(), 5.2, 1e-9);
  EXPECT_NEAR(w.clock().realtime(), 5.2, 1e-9) << "real time goes on";
  w.clock().setPaused(false);
  run(w, 0.25);
  EXPECT_EQ(p.hits, 1) << "the call comes 0.4 s of game time after it was asked for";
  EXPECT_EQ(steps, 1);
  run(w, 0.1);
  EXPECT_EQ(steps, 2);
}

TEST(Scene, AwayTheClockHoldsRealTimeWaitsToo) {
  rt::World w;
  auto& a = w.createObject("A");
  auto& p = a.attach<Probe>();
  int steps = 0;
  p.startRoutine([](int& n) -> rt::Routine {
    ++n;
    co_await rt::waitRealtime(1);
    ++n;
  }(steps));
  run(w, 0.5);
  w.clock().setAway(true);
  run(w, 5);
  EXPECT_EQ(steps, 1) << "a countdown in real seconds does not run on unseen";
  EXPECT_NEAR(w.clock().realtime(), 0.5, 1e-9);
  EXPECT_TRUE(w.clock().paused());
  w.clock().setAway(false);
  run(w, 0.45);
  EXPECT_EQ(steps, 1);
  run(w, 0.1);
  EXPECT_EQ(steps, 2) << "it goes on where it was";
}

TEST(Scene, MessagesReachEveryComponentWithTheMethod) {
  rt::World w;
  auto& a = w.createObject("A");
  auto& p1 = a.attach<Probe>();
  auto& p2 = a.attach<Probe>();
  EXPECT_EQ(a.callByName("Hit"), 2);
  EXPECT_EQ(a.callByName("Nobody"), 0);
  EXPECT_EQ(p1.hits + p2.hits, 2);
}

TEST(Scene, WorldPoseSurvivesReparenting) {
  rt::World w;
  auto& parent = w.createObject("P");
  parent.setLocalPosition({100, 50, 0});
  parent.setLocalScale({2, 2, 1});
  auto& child = w.createObject("C");
  child.setLocalPosition({10, 10, 0});
  // The child keeps its place in the world, so its local values are worked out anew: x = (10 -
  // 100) / 2 = -45 and scale = 1 / 2 = 0.5.
  child.setParent(&parent);
  EXPECT_FLOAT_EQ(child.worldPosition().x, 10);
  EXPECT_FLOAT_EQ(child.localPosition().x, -45);
  EXPECT_FLOAT_EQ(child.localScale().x, 0.5f);
}

// Gives each test a registry that knows Probe. A test that needs further component types has to
// add them before it loads a template using them.
class Templates : public ::testing::Test {
 protected:
  rt::TypeRegistry types;
  void SetUp() override { types.add<Probe>(); }
  // Loads the text as template T from T.json and returns the message of the error it throws. Those
  // two names are why the expected messages begin with T.json and their object paths with T.
  std::string errorOf(const std::string& text) {
    // A new library for each call, so no case can see a template that another one loaded.
    rt::TemplateLibrary lib(types);
    try {
      lib.addText("T", text, "T.json");
    } catch (const rt::TemplateError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(Templates, BindsReferencesAndEventsByPath) {
  auto lib = std::make_shared<rt::TemplateLibrary>(types);
  lib->addText("View", R"({"children": [
      {"name": "Box", "components": [{"type": "Probe"}], "children": [{"name": "Lid"}]},
      {"name": "Btn", "components": [{"type": "Probe", "fields": {
          "target": "Box/Lid", "onPoke": [{"target": "Box", "method": "Hit"}]}}]}],
    "components": []})");
  rt::World w;
  w.setTemplates(lib);
  auto& v = w.instantiate("View");
  EXPECT_EQ(v.name(), "View");
  auto* btn = v.findPath("Btn")->find<Probe>();
  ASSERT_NE(btn, nullptr);
  EXPECT_EQ(btn->target, v.findPath("Box/Lid"));
  btn->Poke();
  EXPECT_EQ(v.findPath("Box")->find<Probe>()->hits, 1);

  // A bound field whose target is destroyed reads as empty, not as freed memory.
  w.destroy(*v.findPath("Box/Lid"));
  w.step(kDt, kDt);
  EXPECT_EQ(btn->target.get(), nullptr);
  EXPECT_TRUE(btn->target.gone());
}

TEST_F(Templates, BrokenTemplatesNameFileObjectAndField) {
  struct Case { const char* json; const char* expected; };
  const Case cases[] = {
      {"{", "T.json: not valid JSON"},
      {R"({"children": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "T.json: T/A: components: unknown component 'Nope'"},
      {R"({"children": [{"name": "A", "components": [{"type": "Probe", "fields": {"bogus": 1}}]}]})",
       "T.json: T/A: Probe.bogus: unknown field"},
      {R"({"children": [{"name": "A", "components": [{"type": "Probe", "fields": {"target": "Gone"}}]}]})",
       "T.json: T/A: Probe.target: no object at path 'Gone'"},
      {R"({"children": [{"name": "A", "components": [{"type": "Probe", "fields": {"onPoke": [{"target": "A", "method": "Missing"}]}}]}]})",
       "T.json: T/A: Probe.onPoke: no component of 'T/A' has a method 'Missing'"},
      {R"({"children": [{"name": "A", "colour": 1}]})", "T.json: T/A: colour: unknown key"},
      // A component entry's own shape, and a part's.
      {R"({"components": [{"fields": {}}]})", "T.json: T: components: each component needs a \"type\""},
      {R"({"components": [{"type": 5}]})", "T.json: T: components: each component needs a \"type\""},
      {R"({"components": {"type": "Probe"}})", "T.json: T: components: expected a list"},
      {R"({"components": [{"type": "Probe", "colour": 1}]})", "T.json: T: Probe: unknown key 'colour'"},
      {R"({"components": [{"type": "Probe", "fields": [1]}]})", "T.json: T: Probe: \"fields\" must be an object"},
      {R"({"components": [{"type": "Probe", "enabled": 1}]})", "T.json: T: Probe.enabled: expected true or false"},
      {R"({"image": 5})", "T.json: T: image: expected an object of fields"},
      {R"({"image": {}})", "T.json: T: components: unknown component 'Image'"},
      {R"({"children": [{"name": 5}]})", "T.json: T/: name: expected a text"},
      // Numbers beyond a double, a float or the field's integer type.
      {R"({"rect": [0, 0,
          1e400, 1]})", "T.json: a number is out of range (1e400) at line 2, column 11"},
      {R"({"rect": [0, 0, 1e300, 1]})", "T.json: T: rect: expected [x, y, width, height]"},
      {R"({"scale": -1e39})", "T.json: T: scale: expected a number or [x, y, z]"},
      {R"({"components": [{"type": "Probe", "fields": {"hits": 1e10}}]})", "T.json: T: Probe.hits: expected an integer"},
      {R"({"components": [{"type": "Probe", "fields": {"hits": 4294967296}}]})", "Probe.hits: expected an integer"},
      {R"({"components": [{"type": "Probe", "fields": {"level": 256}}]})", "Probe.level: expected an integer from 0 to 255"},
      {R"({"components": [{"type": "Probe", "fields": {"speed": 1e300}}]})", "T.json: T: Probe.speed: expected a number"},
      // Arrays of things that are not numbers.
      {R"({"components": [{"type": "Probe", "fields": {"offset": ["a", 1, 2]}}]})", "Probe.offset: expected [x, y, z]"},
      {R"({"components": [{"type": "Probe", "fields": {"tint": [1, null, 1]}}]})", "Probe.tint: expected [r, g, b]"},
      {R"({"components": [{"type": "Probe", "fields": {"tint": [1, 1, 1, 1e39]}}]})", "Probe.tint: expected [r, g, b]"},
  };
  for (const auto& c : cases) {
    const std::string err = errorOf(c.json);
    EXPECT_NE(err.find(c.expected), std::string::npos) << c.json << "\n  gave: " << err;
  }
  // Nesting deeper than building recurses safely: refused before it is built.
  std::string deep;
  for (int i = 0; i < 30000; ++i) deep += R"({"name": "n", "children": [)";
  EXPECT_NE(errorOf(deep).find("T.json: nested deeper than 128 levels at line 1, column "), std::string::npos)
      << errorOf(deep);
}

}  // namespace

namespace {
// A part ("image": {...}) is its component, added before the listed ones,
// with its fields bound and its "enabled" switch taken as the switch.
TEST_F(Templates, PartsAreTheirComponentsWithTheirSwitch) {
  types.add<rt::Image>();
  auto lib = std::make_shared<rt::TemplateLibrary>(types);
  lib->addText("View", R"({"children": [
      {"name": "On", "image": {"sprite": "a", "color": [1, 0, 0, 1]},
       "components": [{"type": "Probe", "enabled": false, "fields": {"hits": 3}}]},
      {"name": "Off", "image": {"enabled": false, "sprite": "b"}}]})");
  rt::World w;
  w.setTemplates(lib);
  auto& v = w.instantiate("View");
  const rt::Object& on = *v.findPath("On");
  ASSERT_EQ(on.components().size(), 2u);
  auto* image = dynamic_cast<rt::Image*>(on.components()[0].get());
  ASSERT_NE(image, nullptr) << "the part first";
  EXPECT_EQ(image->sprite.name, "a");
  EXPECT_EQ(image->color, (rt::Color{1, 0, 0, 1}));
  EXPECT_TRUE(image->enabled());
  auto* probe = on.find<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->hits, 3);
  EXPECT_FALSE(probe->enabled());
  auto* off = v.findPath("Off")->find<rt::Image>();
  ASSERT_NE(off, nullptr);
  EXPECT_FALSE(off->enabled());
  EXPECT_EQ(off->sprite.name, "b");
  const struct {
    const char* json;
    const char* expected;
  } broken[] = {
      {R"({"image": {"enabled": "no"}})", "T.json: T: Image.enabled: expected true or false"},
      {R"({"image": {"sprite": "a", "bogus": 1}})", "T.json: T: Image.bogus: unknown field"},
  };
  for (const auto& c : broken) {
    const std::string err = errorOf(c.json);
    EXPECT_NE(err.find(c.expected), std::string::npos) << c.json << "\n  gave: " << err;
  }
}

TEST_F(Templates, NestedTemplatesBindAgainstTheirOwnRoot) {
  auto lib = std::make_shared<rt::TemplateLibrary>(types);
  lib->addText("Part", R"({"children": [{"name": "Inner"}],
      "components": [{"type": "Probe", "fields": {"target": "Inner"}}]})");
  lib->addText("Whole", R"({"children": [{"name": "P2", "template": "Part", "position": [5, 6]}]})");
  rt::World w;
  w.setTemplates(lib);
  auto& v = w.instantiate("Whole");
  rt::Object* p2 = v.findPath("P2");
  ASSERT_NE(p2, nullptr);
  EXPECT_FLOAT_EQ(p2->localPosition().x, 5);
  EXPECT_EQ(p2->find<Probe>()->target, p2->findPath("Inner"));
  EXPECT_NE(errorOf(R"({"template": "Nope"})").find("unknown template 'Nope'"), std::string::npos);
}
}  // namespace

namespace {
// Receives event arguments: one method takes a number, the other true or false. The level starts
// at -1, so a dial that was never set can be told from one that was.
struct Dial : rt::Component {
  RT_COMPONENT(Dial)
 public:
  float level = -1;
  bool on = false;
  void SetLevel(float v) { level = v; }
  void Switch(bool b) { on = b; }
};
// The two values are not registered as fields; the template in the next test changes them through
// the methods.
RT_TYPE_BEGIN(Dial)
  RT_METHOD(SetLevel)
  RT_METHOD(Switch)
RT_TYPE_END

TEST(Events, PassTheirWiredArgumentAndAreCheckedAgainstIt) {
  rt::TypeRegistry types;
  types.add<Probe>();
  types.add<Dial>();
  auto lib = std::make_shared<rt::TemplateLibrary>(types);
  lib->addText("V", R"({"components": [{"type": "Dial"}, {"type": "Probe", "fields": {"onPoke": [
      {"target": ".", "method": "SetLevel", "arg": 0.25}, {"target": ".", "method": "Switch", "arg": true}]}}]})");
  rt::World w;
  w.setTemplates(lib);
  auto& v = w.instantiate("V");
  v.find<Probe>()->Poke();
  EXPECT_FLOAT_EQ(v.find<Dial>()->level, 0.25f);
  EXPECT_TRUE(v.find<Dial>()->on);

  std::string err;
  try {
    lib->addText("W", R"({"components": [{"type": "Dial"}, {"type": "Probe", "fields": {"onPoke": [
        {"target": ".", "method": "Switch"}]}}]})", "W.json");
  } catch (const rt::TemplateError& e) {
    err = e.what();
  }
  EXPECT_NE(err.find("method 'Switch' takes true or false, the event passes no argument"), std::string::npos) << err;
}
}  // namespace

namespace {
// Adds 1 before it stops itself and 1 after, so 2 means that it ran on past the stop and 3 would
// mean that it outlived its next wait.
rt::Routine stopsItsOwnRoutines(Probe& p, int& steps, bool waitFirst) {
  std::string local = "kept in the routine's frame";
  if (waitFirst) co_await rt::nextFrame();
  ++steps;
  // This ends the routine that is running this very line. Its frame holds the local string and
  // must stay until the next wait, or the lines below would use freed memory.
  p.stopAllRoutines();
  local += ", still there after the stop";
  steps += static_cast<int>(local.size() > 0);
  co_await rt::nextFrame();
  ++steps;  // never reached: the stop ends it at this wait
}

TEST(Scene, ARoutineThatStopsItsOwnComponentsRoutinesEndsAtItsNextWait) {
  for (bool waitFirst : {false, true}) {
    SCOPED_TRACE(waitFirst ? "after a wait" : "before its first wait");
    rt::World w;
    auto& p = w.createObject("A").attach<Probe>();
    int steps = 0;
    p.startRoutine(stopsItsOwnRoutines(p, steps, waitFirst));
    run(w, 0.1);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(w.routineCount(), 0u);
  }
}

// A part of a view whose destroy callbacks try to change the tree around
// it: the change is refused, logged with what to do instead, and nothing
// that was made stays registered once the view is freed.
TEST(Scene, TreeChangesUnderASubtreeBeingDestroyedAreRefused) {
  struct Made {
    std::vector<rt::ObjectId> objects;
    std::vector<std::uint64_t> components;
  };
  const struct {
    const char* name;
    bool inDisable;  // from becameInactive instead of beforeFree
    std::function<void(rt::World&, rt::Object& dying, rt::Object& living, Made&)> change;
    const char* hint;
    int errors;  // one per refused call: what is built under a refused object is refused quietly
  } cases[] = {
      {"objects created under it", false,
       [](rt::World& w, rt::Object& dying, rt::Object&, Made& m) {
         auto& late = w.createObject("Late", &dying);
         m.objects.push_back(late.id());
         m.objects.push_back(w.createObject("Later", &late).id());
         m.components.push_back(late.attach<Probe>().id());
       },
       "create it under an object that stays", 1},
      {"a template instantiated under it", false,
       [](rt::World& w, rt::Object& dying, rt::Object&, Made& m) {
         auto& piece = w.instantiate("Piece", &dying);
         m.objects.push_back(piece.id());
         m.objects.push_back(piece.findPath("Inner")->id());
       },
       "instantiate it under an object that stays", 1},
      {"components added to it", true,
       [](rt::World&, rt::Object& dying, rt::Object&, Made& m) {
         for (int i = 0; i < 8; ++i) m.components.push_back(dying.attach<Probe>().id());
       },
       "add it to an object that stays", 8},
      {"a living object moved under it", false,
       [](rt::World&, rt::Object& dying, rt::Object& living, Made&) { living.setParent(&dying); },
       "move it under an object that stays", 1},
      {"a dying object moved out", true,
       [](rt::World&, rt::Object& dying, rt::Object&, Made&) { dying.setParent(nullptr); },
       "move it out before destroying", 1},
  };
  rt::TypeRegistry types;
  types.add<Probe>();
  auto lib = std::make_shared<rt::TemplateLibrary>(types);
  lib->addText("Piece", R"({"children": [{"name": "Inner", "components": [{"type": "Probe"}]}]})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> livingLog;
    rt::World w;
    w.setTemplates(lib);
    auto& view = w.createObject("View");
    auto& part = w.createObject("Part", &view);
    auto& probe = part.attach<Probe>();
    auto& living = w.createObject("Living");
    living.attach<Probe>().log = &livingLog;
    Made made;
    auto hook = [&](Probe& self) { c.change(w, self.object(), living, made); };
    (c.inDisable ? probe.inactiveHook : probe.freeHook) = hook;
    w.destroy(view);
    w.step(kDt, kDt);
    EXPECT_EQ(w.findObject("View"), nullptr);
    EXPECT_EQ(w.findObject("Part"), nullptr);
    for (auto id : made.objects) EXPECT_EQ(w.findObjectById(id), nullptr);
    for (auto id : made.components) EXPECT_EQ(w.findComponentById(id), nullptr);
    ASSERT_EQ(w.findObjectById(living.id()), &living);
    EXPECT_EQ(living.parent(), nullptr);
    EXPECT_EQ(livingLog, (std::vector<std::string>{"firstFrame"})) << "neither disabled nor destroyed";
    EXPECT_TRUE(w.log().contains("is being destroyed")) << c.name;
    EXPECT_EQ(std::count_if(w.log().lines().begin(), w.log().lines().end(),
                            [](const rt::LogLine& l) { return l.level == rt::LogLevel::Error; }),
              c.errors);
    EXPECT_TRUE(w.log().contains(c.hint)) << c.name;
    run(w, 0.1);  // the refused objects go at the end of the frame, never drawn or updated
  }
}

// A world that goes starts nothing new: what a destroy callback creates then
// is never registered or woken.
TEST(Scene, AWorldBeingDestroyedStartsNothingNew) {
  int made = 0, registered = 0;
  {
    rt::World w;
    w.createObject("A").attach<Probe>().freeHook = [&](Probe& self) {
      auto& late = self.world().createObject("Late");
      ++made;
      registered += self.world().findObjectById(late.id()) != nullptr;
    };
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(registered, 0);
}

// A destroy callback that looks a component up by type (as the game's
// singletons do) never gets one that is being freed with it.
TEST(Scene, NothingBeingFreedIsFoundByType) {
  rt::World w;
  auto& view = w.createObject("View");
  auto& a = w.createObject("A", &view).attach<Probe>();
  w.createObject("B", &view).attach<Dial>();
  w.createObject("Stays").attach<Dial>().level = 1;
  Dial* seen = nullptr;
  a.freeHook = [&](Probe&) { seen = w.findFirst<Dial>(); };
  w.destroy(view);
  w.step(kDt, kDt);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->level, 1);
}

// Deactivating a parent tells every child that was active, even when a
// child's becameInactive changes the parent's list of children.
TEST(Scene, DeactivationReachesEachChildWhileCallbacksChangeTheChildList) {
  const struct {
    const char* name;
    std::function<void(rt::World&, rt::Object& parent, rt::Object& a, rt::Object& c)> change;
    bool cDisabled;
  } cases[] = {
      {"A adds siblings", [](rt::World& w, rt::Object& p, rt::Object&, rt::Object&) {
         for (int i = 0; i < 8; ++i) w.createObject("More", &p); }, true},
      {"A leaves the parent", [](rt::World&, rt::Object&, rt::Object& a, rt::Object&) {
         a.setParent(nullptr); }, true},
      {"A takes C out", [](rt::World&, rt::Object&, rt::Object&, rt::Object& c) {
         c.setParent(nullptr); }, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::map<std::string, std::vector<std::string>> logs;  // outlives the world
    rt::World w;
    auto& parent = w.createObject("P");
    std::map<std::string, rt::Object*> kids;
    for (const char* n : {"A", "B", "C"}) {
      kids[n] = &w.createObject(n, &parent);
      kids[n]->attach<Probe>().log = &logs[n];
    }
    kids["A"]->find<Probe>()->inactiveHook = [&](Probe&) {
      k.change(w, parent, *kids["A"], *kids["C"]);
    };
    parent.setOn(false);
    kids["A"]->find<Probe>()->inactiveHook = nullptr;
    EXPECT_EQ(logs["A"].front(), "inactive");
    EXPECT_EQ(logs["B"], (std::vector<std::string>{"inactive"}));
    EXPECT_EQ(logs["C"].empty(), !k.cDisabled);
    EXPECT_EQ(kids["C"]->find<Probe>()->isLive(), !k.cDisabled);
  }
}
}  // namespace

namespace {
TEST_F(Templates, ChecksInScratchWorldsLeaveTheCurrentWorldAlone) {
  rt::World w;
  rt::TemplateLibrary lib(types);
  lib.addText("T", R"({"components": [{"type": "Probe"}]})");
  // Loading a template must leave the current world as it was. Below, a newer world takes over as
  // the current one and hands back to this one when it goes.
  EXPECT_EQ(rt::World::current(), &w);
  {
    rt::World other;
    EXPECT_EQ(rt::World::current(), &other);
  }
  EXPECT_EQ(rt::World::current(), &w);
}

// A folder's files are read together: the first one in name order that
// does not read is the one named, and none of the folder is kept; a folder
// that reads lets its templates name each other whatever their order.
TEST_F(Templates, AFolderIsReadWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("template_folder_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto put = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
  for (int i = 0; i < 12; ++i) put("Part" + std::to_string(10 + i) + ".json", R"({"children": [{"name": "Inner"}]})");
  put("Apex.json", R"({"children": [{"name": "P", "template": "Part21"}]})");
  put("Part13.json", R"({"children": [)");
  put("Part17.json", R"({"name": 7})");
  auto lib = std::make_shared<rt::TemplateLibrary>(types);
  try {
    lib->loadFolder(dir.string());
    ADD_FAILURE() << "a broken folder loaded";
  } catch (const rt::TemplateError& e) {
    EXPECT_NE(std::string(e.what()).find("Part13.json"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(lib->has("Apex"));
  EXPECT_FALSE(lib->has("Part10"));
  put("Part13.json", R"({"children": [{"name": "Inner"}]})");
  put("Part17.json", R"({})");
  ASSERT_NO_THROW(lib->loadFolder(dir.string()));
  rt::World w;
  w.setTemplates(lib);
  EXPECT_NE(w.instantiate("Apex").findPath("P/Inner"), nullptr);
  fs::remove_all(dir);
}

// A folder is read on helper threads; those the system refuses leave their
// share to this thread (all of them, or all but the first).
TEST_F(Templates, AFolderIsReadWhenHelperThreadsCannotStart) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("template_threads_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (int i = 0; i < 8; ++i) std::ofstream(dir / ("Part" + std::to_string(i) + ".json")) << R"({"children": [{"name": "Inner"}]})";
  for (int firstStarts : {0, 1}) {
    test_support::FailedThreadStarts refused(firstStarts);
    auto lib = std::make_shared<rt::TemplateLibrary>(types);
    ASSERT_NO_THROW(lib->loadFolder(dir.string())) << firstStarts;
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(lib->has("Part" + std::to_string(i))) << firstStarts;
  }
  fs::remove_all(dir);
}

TEST_F(Templates, AFailedTemplateIsNotKeptAndAHalfBuiltTreeIsTakenDown) {
  auto lib = std::make_shared<rt::TemplateLibrary>(types);
  const char* broken = R"({"components": [{"type": "Probe", "fields": {"bogus": 1}}]})";
  lib->addText("Part", R"({"children": [{"name": "Inner"}]})");
  // Replacing a template that loads with a broken one throws and keeps the old one, as the
  // instantiate below shows. A new name that fails is not added at all.
  EXPECT_THROW(lib->addText("Part", broken), rt::TemplateError);
  EXPECT_THROW(lib->addText("New", broken), rt::TemplateError);
  EXPECT_FALSE(lib->has("New"));
  rt::World w;
  w.setTemplates(lib);
  EXPECT_NE(w.instantiate("Part").findPath("Inner"), nullptr) << "the part that loaded stays";

  // A view nesting a piece that binds into its own nested part: when that
  // part is replaced by one without the bound object, the view no longer
  // builds, and nothing of it is left behind.
  lib->addText("Piece", R"({"children": [{"name": "P", "template": "Part"}],
      "components": [{"type": "Probe", "fields": {"target": "P/Inner"}}]})");
  // Box comes before the piece that will fail, so it is already built when the error is thrown.
  // That makes it the object to look for afterwards.
  lib->addText("View", R"({"children": [{"name": "Box"}, {"name": "Piece", "template": "Piece"}]})");
  // This replacement is accepted although Piece binds to the Inner it drops. The broken binding
  // comes to light when View is instantiated.
  lib->addText("Part", R"({"children": [{"name": "Other"}]})");
  auto& holder = w.createObject("Holder");
  const std::size_t roots = w.roots().size();
  // Builds both under a parent and as a root, since a leftover would show up in a different list
  // for each. The 40 failures would also add up in a nesting count that was not restored.
  for (int i = 0; i < 20; ++i) {
    EXPECT_THROW(w.instantiate("View", &holder), rt::TemplateError);
    EXPECT_THROW(w.instantiate("View"), rt::TemplateError);
  }
  EXPECT_EQ(holder.childCount(), 0u);
  EXPECT_EQ(w.roots().size(), roots);
  EXPECT_EQ(w.findObject("Box"), nullptr);
  // Failed builds leave the nesting count as it was: no cycle is reported.
  lib->addText("Twice", R"({"children": [{"template": "Part"}, {"template": "Part"}]})");
  // The same template twice side by side is not a cycle, so this has to build even after all the
  // failures above.
  EXPECT_NO_THROW(w.instantiate("Twice"));
}
}  // namespace

// ----------------------------------------------------------- lookups

struct Stepper : rt::Component {
  RT_COMPONENT(Stepper)
 public:
  int updates = 0;
  void everyFrame() override { ++updates; }
};
RT_TYPE_BEGIN(Stepper)
RT_TYPE_END

struct LateStepper : rt::Component {
  RT_COMPONENT(LateStepper)
 public:
  int afterUpdates = 0;
  bool started = false;
  void beforeFirstFrame() override { started = true; }
  void afterTweens() override { ++afterUpdates; }
};
RT_TYPE_BEGIN(LateStepper)
RT_TYPE_END

// A class between the component and the one asked for, and one beside it
// (a second base reached by a cross cast).
struct Listener {
  virtual ~Listener() = default;
  int heard = 0;
};
struct LoudStepper : Stepper, Listener {};

// An everyFrame that calls the one it overrides, as overrides often do.
struct PoliteStepper : rt::Component {
  RT_COMPONENT(PoliteStepper)
 public:
  int updates = 0;
  void everyFrame() override {
    rt::Component::everyFrame();
    ++updates;
  }
};
RT_TYPE_BEGIN(PoliteStepper)
RT_TYPE_END

// Objects are found by name through the world's index: as they are
// created, renamed (by the object or by a template's instance name),
// moved and freed; the first in depth-first order when several share it.
TEST(Scene, ObjectsAreFoundByNameAsTheyAreMadeRenamedMovedAndFreed) {
  rt::World w;
  auto& a = w.createObject("A");
  auto& b = w.createObject("B");
  auto& deep = w.createObject("Twin", &a);
  auto& top = w.createObject("Twin");
  EXPECT_EQ(w.findObject("Twin"), &deep) << "A's subtree comes before the later top-level object";
  EXPECT_EQ(w.objectsNamed("Twin").size(), 2u);

  deep.setName("Solo");
  EXPECT_EQ(w.findObject("Twin"), &top);
  EXPECT_EQ(w.findObject("Solo"), &deep);
  EXPECT_TRUE(w.objectsNamed("Twin").size() == 1 && w.objectsNamed("Twin")[0] == &top);

  top.setParent(&a);  // now after Solo under A
  b.setName("Twin");
  EXPECT_EQ(w.findObject("Twin"), &top) << "A and its children come before B";
  top.setDrawOrder(0);
  deep.setName("Twin");
  EXPECT_EQ(w.findObject("Twin"), &top) << "first among A's children";

  w.destroy(top);
  w.step(kDt, kDt);
  EXPECT_EQ(w.findObject("Twin"), &deep);
  EXPECT_EQ(w.objectsNamed("Twin").size(), 2u);
  w.destroy(a);
  w.step(kDt, kDt);
  EXPECT_EQ(w.findObject("Twin"), &b);
  EXPECT_TRUE(w.objectsNamed("Solo").empty());
  EXPECT_EQ(w.findObject("nothing"), nullptr);
}

// Components are found by class (exact, base or cross cast) the same on
// every lookup, whichever class was asked about first, and an object's
// components are told apart.
TEST(Scene, ComponentsAreFoundByTheirClassAndItsBases) {
  rt::World w;
  auto& o = w.createObject("O");
  auto& probe = o.attach<Probe>();
  auto& loud = o.attach<LoudStepper>();
  auto& late = w.createObject("P").attach<LateStepper>();
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(o.find<Probe>(), &probe);
    EXPECT_EQ(o.find<Stepper>(), static_cast<Stepper*>(&loud));
    EXPECT_EQ(o.find<LoudStepper>(), &loud);
    EXPECT_EQ(o.find<Listener>(), static_cast<Listener*>(&loud)) << "a cross cast keeps its offset";
    EXPECT_EQ(o.find<LateStepper>(), nullptr);
    EXPECT_EQ(late.object().find<Stepper>(), nullptr);
    EXPECT_EQ(late.object().find<LateStepper>(), &late);
    EXPECT_EQ(o.findAll<rt::Component>().size(), 2u);
    // Several classes at once: each as find finds it.
    auto [p, s, l, ls] = o.firstComponents<Probe, Stepper, Listener, LateStepper>();
    EXPECT_EQ(p, &probe);
    EXPECT_EQ(s, static_cast<Stepper*>(&loud));
    EXPECT_EQ(l, static_cast<Listener*>(&loud));
    EXPECT_EQ(ls, nullptr);
    auto [c, none] = late.object().firstComponents<rt::Component, Stepper>();
    EXPECT_EQ(c, &late);
    EXPECT_EQ(none, nullptr);
  }
}

// Classes without an everyFrame (or afterTweens) of their own are left out
// of those passes, and still start; the others are called every frame, also
// when they call the version they override.
TEST(Scene, UpdatesReachTheClassesThatHaveThem) {
  std::vector<std::string> log;  // outlives the world, whose teardown notes too
  rt::World w;
  auto& o = w.createObject("O");
  auto& early = o.attach<Stepper>();
  auto& late = o.attach<LateStepper>();
  auto& loud = o.attach<LoudStepper>();
  auto& polite = o.attach<PoliteStepper>();
  auto& probe = o.attach<Probe>();
  probe.log = &log;
  for (int i = 0; i < 4; ++i) w.step(kDt, kDt);
  EXPECT_EQ(early.updates, 4);
  EXPECT_EQ(polite.updates, 4);
  EXPECT_FALSE(Probe::staticType().hasEveryFrame);
  EXPECT_TRUE(LoudStepper().type().hasEveryFrame);
  EXPECT_EQ(loud.updates, 4);
  EXPECT_TRUE(late.started);
  EXPECT_EQ(late.afterUpdates, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"firstFrame"}));
  late.setEnabled(false);
  w.step(kDt, kDt);
  late.setEnabled(true);
  w.step(kDt, kDt);
  EXPECT_EQ(late.afterUpdates, 5);
  auto& more = w.createObject("Q").attach<Stepper>();
  w.step(kDt, kDt);
  EXPECT_EQ(more.updates, 1);
  EXPECT_EQ(early.updates, 7);
}

// Notes its object's name on each update (and afterTweens), so that a
// frame's log shows who was updated, in which order.
struct NameNoter : rt::Component {
  RT_COMPONENT(NameNoter)
 public:
  std::vector<std::string>* log = nullptr;
  void everyFrame() override { log->push_back(object().name()); }
  void afterTweens() override { log->push_back("late " + object().name()); }
};
RT_TYPE_BEGIN(NameNoter)
RT_TYPE_END

// The everyFrame and afterTweens passes keep what their walk over the tree found while the tree
// keeps its shape: every change of shape (made, moved, reordered, switched
// off or on, destroyed, a component added or removed) shows in the next
// frame's updates, and a component switched off or on between frames too.
TEST(Scene, UpdatePassesFollowEveryChangeOfTheTree) {
  struct Case {
    const char* change;
    std::function<void(rt::World&, std::vector<std::string>&)> apply;
    std::vector<std::string> next;  // the updates of the frame after it
  };
  auto named = [](rt::World& w, const char* n) { return w.findObject(n); };
  const std::vector<Case> cases = {
      {"nothing", [](rt::World&, auto&) {}, {"A", "B", "C"}},
      {"an object made", [](rt::World& w, auto& log) {
         w.createObject("D").attach<NameNoter>().log = &log;
       }, {"A", "B", "C", "D"}},
      {"a component added", [&](rt::World& w, auto& log) {
         named(w, "A")->attach<NameNoter>().log = &log;
       }, {"A", "A", "B", "C"}},
      {"a component switched off", [&](rt::World& w, auto&) {
         named(w, "B")->find<NameNoter>()->setEnabled(false);
       }, {"A", "C"}},
      {"an object switched off", [&](rt::World& w, auto&) { named(w, "A")->setOn(false); },
       {"B", "C"}},
      {"a parent switched off", [&](rt::World& w, auto&) { named(w, "B")->setOn(false); },
       {"A"}},
      {"moved under another parent", [&](rt::World& w, auto&) {
         named(w, "A")->setParent(named(w, "C"));
       }, {"B", "C", "A"}},
      {"reordered", [&](rt::World& w, auto&) { named(w, "B")->setDrawOrder(0); },
       {"B", "C", "A"}},
      {"destroyed", [&](rt::World& w, auto&) { w.destroy(*named(w, "B")); }, {"A"}},
      {"a component removed", [&](rt::World& w, auto&) {
         w.destroyComponent(*named(w, "A")->find<NameNoter>());
       }, {"B", "C"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    {
      rt::World w;
      // A and B at the top, C under B.
      for (auto [name, parent] : {std::pair{"A", ""}, {"B", ""}, {"C", "B"}})
        w.createObject(name, *parent ? w.findObject(parent) : nullptr).attach<NameNoter>().log = &log;
      w.step(kDt, kDt);
      w.step(kDt, kDt);
      const std::uint64_t stamp = w.treeStamp();
      c.apply(w, log);
      // A destroy takes effect at the end of a frame.
      if (std::string(c.change) == "destroyed" || std::string(c.change) == "a component removed")
        w.step(kDt, kDt);
      else if (std::string(c.change) != "a component switched off" && std::string(c.change) != "nothing")
        EXPECT_NE(w.treeStamp(), stamp) << c.change;
      log.clear();
      w.step(kDt, kDt);
      std::vector<std::string> early;
      for (const auto& s : log)
        if (s.rfind("late ", 0) != 0) early.push_back(s);
      EXPECT_EQ(early, c.next) << c.change;
      std::vector<std::string> late;
      for (const auto& s : log)
        if (s.rfind("late ", 0) == 0) late.push_back(s.substr(5));
      EXPECT_EQ(late, c.next) << c.change << " (afterTweens)";
      log.clear();
    }
  }
}

namespace {
// A walk's visitor that changes the tree's shape is stopped, in debug
// builds, with a message naming what it did; reading and switching objects
// on and off is fine.
TEST(Scene, AWalkOverTheTreeRefusesChangesToItsShape) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is made in debug builds";
#else
  const auto build = [](rt::World& w) {
    auto& a = w.createObject("A");
    w.createObject("B", &a);
    w.createObject("C");
  };
  {
    rt::World w;
    build(w);
    int seen = 0;
    w.forEachObject([&](rt::Object& o) {
      ++seen;
      o.setOn(true);
    });
    EXPECT_EQ(seen, 3);
  }
  const struct {
    const char* name;
    std::function<void(rt::World&, rt::Object&)> change;
    const char* message;
  } cases[] = {
      {"create", [](rt::World& w, rt::Object& o) { w.createObject("New", &o); }, "an object was created"},
      {"move", [](rt::World& w, rt::Object& o) { o.setParent(w.findObject("C")); }, "moved to another parent"},
      {"reorder", [](rt::World&, rt::Object& o) { o.setDrawOrder(1); }, "an object was reordered"},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          rt::World w;
          build(w);
          w.forEachActiveObject([&](rt::Object& o) {
            if (o.name() == "A") c.change(w, o);
          });
        },
        c.message)
        << c.name;
  }
#endif
}
}  // namespace
