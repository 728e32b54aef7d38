// 2D physics: contact begin, stay and end reports on both objects, what
// ends a contact, who is told, falling bodies and collider geometry.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/register_platform.h"
#include "platform/scene/template.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace {

using rt::Vec2;
using Log = std::vector<std::string>;

// Writes "begin Other" / "end Other" into its log, counts stays and keeps
// the points of the last one.
struct ContactLog : rt::Component, rt::ContactHandler {
  RT_COMPONENT(ContactLog)
 public:
  std::vector<std::string> log;
  int stays = 0;
  std::vector<rt::ContactPoint> lastPoints;
  Log* shared = nullptr;  // also "Name: what" here, when set
  std::function<void(const rt::Contact&)> onBegin;
  void note(const std::string& s) {
    log.push_back(s);
    if (shared) shared->push_back(object().name() + ": " + s);
  }
  void onContactBegin(const rt::Contact& c) override {
    note("begin " + c.other->name());
    if (onBegin) onBegin(c);
  }
  void onContactStay(const rt::Contact& c) override {
    ++stays;
    lastPoints = c.points;
    EXPECT_EQ(c.collider->object().find<ContactLog>(), this);
  }
  void onContactEnd(const rt::Contact& c) override { note("end " + c.other->name()); }
  void beforeFree() override { note("destroyed"); }
};

RT_TYPE_BEGIN(ContactLog)
  RT_FIELD(stays)
RT_TYPE_END

constexpr double kDt = 1.0 / 60;

void run(rt::World& w, double seconds) {
  const int frames = static_cast<int>(seconds / kDt + 0.5);
  for (int i = 0; i < frames; ++i) w.step(kDt, kDt);
}

rt::Object& box(rt::World& w, const std::string& name, Vec2 pos, Vec2 size) {
  auto& o = w.createObject(name);
  o.setLocalPosition({pos.x, pos.y, 0});
  o.setSize(size);
  o.setHasRect(true);
  o.attach<rt::BoxCollider>();
  return o;
}

// Tools carry a dynamic body without gravity, as in the templates.
rt::Object& tool(rt::World& w, const std::string& name, Vec2 pos, Vec2 size) {
  auto& o = box(w, name, pos, size);
  o.attach<rt::RigidBody>().gravityScale = 0;
  return o;
}

void moveTo(rt::Object& o, Vec2 p) { o.setWorldPosition({p.x, p.y, 0}); }

TEST(Physics, ContactBeginsStaysWithPointsAndEnds) {
  rt::World w;
  auto& t = tool(w, "Tool", {-400, 0}, {100, 100});
  auto& g = box(w, "Target", {0, 0}, {100, 100});
  auto& tl = t.attach<ContactLog>();
  auto& gl = g.attach<ContactLog>();
  gl.setEnabled(false);  // disabled handlers are told all the same
  run(w, 0.1);
  EXPECT_TRUE(tl.log.empty());

  moveTo(t, {50, 20});  // overlaps x 0..50, y -30..50
  run(w, 1.0);          // 50 fixed steps: the first begins, the others stay
  EXPECT_EQ(tl.log, (Log{"begin Target"}));
  EXPECT_EQ(gl.log, (Log{"begin Tool"}));
  EXPECT_EQ(tl.stays, 49);
  EXPECT_EQ(gl.stays, 49);
  EXPECT_EQ(w.system<rt::Physics>().touchingCount(), 1u);
  ASSERT_FALSE(tl.lastPoints.empty());
  for (const auto& p : tl.lastPoints) {
    EXPECT_GE(p.point.x, -2);
    EXPECT_LE(p.point.x, 52);
    EXPECT_GE(p.point.y, -32);
    EXPECT_LE(p.point.y, 52);
    EXPECT_LT(p.normal.x, 0) << "the tool's normal points at the target on its left";
  }
  ASSERT_EQ(gl.lastPoints.size(), tl.lastPoints.size());
  EXPECT_GT(gl.lastPoints[0].normal.x, 0);
  EXPECT_EQ(t.worldPosition(), rt::Vec3(50, 20, 0)) << "a body without gravity stays put";

  moveTo(t, {400, 0});
  run(w, 0.1);
  EXPECT_EQ(tl.log, (Log{"begin Target", "end Target"}));
  EXPECT_EQ(gl.log, (Log{"begin Tool", "end Tool"}));
  EXPECT_EQ(w.system<rt::Physics>().touchingCount(), 0u);
}

TEST(Physics, ContactsNeedADynamicBodyAndNeverPush) {
  rt::World w;
  // Two static colliders overlap: nothing is reported.
  auto& a = box(w, "A", {0, 0}, {100, 100});
  auto& b = box(w, "B", {20, 0}, {100, 100});
  auto& al = a.attach<ContactLog>();
  // Two tools overlap: reported, and neither moves the other.
  auto& t1 = tool(w, "T1", {500, 0}, {100, 100});
  tool(w, "T2", {540, 0}, {100, 100});
  auto& t1l = t1.attach<ContactLog>();
  run(w, 0.5);
  EXPECT_TRUE(al.log.empty());
  EXPECT_EQ(t1l.log, (Log{"begin T2"}));
  EXPECT_EQ(t1.worldPosition(), rt::Vec3(500, 0, 0));
  EXPECT_EQ(b.worldPosition(), rt::Vec3(20, 0, 0));
}

TEST(Physics, WhatEndsAContactAndWhoHearsIt) {
  const struct {
    const char* name;
    std::function<void(rt::World&, rt::Object& target)> act;
    bool inBeginHandler;  // act while the tool is told of the contact
    Log tool, target;
  } cases[] = {
      {"collider disabled", [](rt::World&, rt::Object& g) {
         g.find<rt::BoxCollider>()->setEnabled(false); },
       false, {"begin Target", "end Target"}, {"begin Tool", "end Tool"}},
      {"collider disabled by a handler", [](rt::World&, rt::Object& g) {
         g.find<rt::BoxCollider>()->setEnabled(false); },
       true, {"begin Target", "end Target"}, {"begin Tool", "end Tool"}},
      {"target deactivated", [](rt::World&, rt::Object& g) { g.setOn(false); },
       false, {"begin Target", "end Target"}, {"begin Tool"}},
      {"target destroyed by a handler", [](rt::World& w, rt::Object& g) { w.destroy(g); },
       true, {"begin Target", "end Target"}, {}},
      {"collider removed", [](rt::World& w, rt::Object& g) {
         w.destroyComponent(*g.find<rt::BoxCollider>()); },
       false, {"begin Target", "end Target"}, {"begin Tool", "end Tool"}},
  };
  for (const auto& c : cases) {
    rt::World w;
    auto& t = tool(w, "Tool", {0, 0}, {100, 100});
    auto& g = box(w, "Target", {60, 0}, {100, 100});
    auto& tl = t.attach<ContactLog>();
    auto& gl = g.attach<ContactLog>();
    const rt::ObjectId targetId = g.id();  // g may be freed below
    if (c.inBeginHandler) tl.onBegin = [&](const rt::Contact&) { c.act(w, g); };
    run(w, 0.1);
    if (!c.inBeginHandler) c.act(w, g);
    run(w, 0.1);
    EXPECT_EQ(tl.log, c.tool) << c.name;
    if (w.findObjectById(targetId)) {
      EXPECT_EQ(gl.log, c.target) << c.name;
    }
    EXPECT_EQ(w.system<rt::Physics>().touchingCount(), 0u) << c.name;
  }
}

TEST(Physics, InactiveObjectsHearNothingAndRejoinWhenActivated) {
  rt::World w;
  auto& t = tool(w, "Tool", {0, 0}, {100, 100});
  auto& g = box(w, "Target", {60, 0}, {100, 100});
  auto& tl = t.attach<ContactLog>();
  auto& gl = g.attach<ContactLog>();
  // The target goes inactive at the moment the tool is told of the first
  // contact: from then on the target hears nothing, not even that contact.
  tl.onBegin = [&](const rt::Contact&) {
    if (tl.log.size() == 1) g.setOn(false);
  };
  run(w, 0.2);
  EXPECT_EQ(tl.log, (Log{"begin Target", "end Target"}));
  EXPECT_EQ(gl.stays, 0);
  if (!gl.log.empty()) {
    EXPECT_EQ(gl.log, (Log{"begin Tool"})) << "told before the tool";
  }

  gl.log.clear();
  g.setOn(true);
  run(w, 0.1);
  EXPECT_EQ(tl.log, (Log{"begin Target", "end Target", "begin Target"}));
  EXPECT_EQ(gl.log, (Log{"begin Tool"}));
}

TEST(Physics, BodiesFallByTheirGravityScaleUnlessFrozen) {
  const struct {
    const char* name;
    float gravityScale;
    bool fixedX, fixedY;
    bool falls;
  } cases[] = {
      {"gravity 1", 1, false, false, true},
      {"gravity 0", 0, false, false, false},
      {"gravity 1, fixed in y", 1, false, true, false},
      {"gravity 1, fixed", 1, true, true, false},
  };
  for (const auto& c : cases) {
    rt::World w;
    auto& o = box(w, "Dirt", {100, 0}, {40, 40});
    auto& rb = o.attach<rt::RigidBody>();
    rb.gravityScale = c.gravityScale;
    rb.fixedX = c.fixedX;
    rb.fixedY = c.fixedY;
    run(w, 1.0);
    const rt::Vec3 p = o.worldPosition();
    EXPECT_EQ(p.x, 100) << c.name;
    if (c.falls) {
      // Half of 2000 px/s^2 times 1 s squared, give or take the stepping.
      EXPECT_LT(p.y, -950) << c.name;
      EXPECT_GT(p.y, -1100) << c.name;
      EXPECT_LT(rb.velocity().y, -1900) << c.name;
    } else {
      EXPECT_EQ(p.y, 0) << c.name;
    }
  }

  // Held in place until picked, then let go: it falls from where it was.
  rt::World w;
  auto& o = box(w, "Dirt", {0, 300}, {40, 40});
  auto& rb = o.attach<rt::RigidBody>();
  rb.fixedX = rb.fixedY = true;
  run(w, 0.5);
  EXPECT_EQ(o.worldPosition().y, 300);
  rb.setGravityScale(1);
  rb.setFixed(false, false, false);
  run(w, 0.5);
  EXPECT_LT(o.worldPosition().y, 100);

  // Picked dirt has its collider switched off before it is let go: the body
  // falls all the same, and goes when its object is deactivated.
  auto& picked = box(w, "Picked", {300, 300}, {40, 40});
  auto& held = picked.attach<rt::RigidBody>();
  held.fixedX = held.fixedY = true;
  run(w, 0.1);
  picked.find<rt::BoxCollider>()->setEnabled(false);
  held.setGravityScale(1);
  held.setFixed(false, false, false);
  run(w, 0.5);
  EXPECT_LT(picked.worldPosition().y, 100);
  picked.setOn(false);
  const float at = picked.worldPosition().y;
  run(w, 0.2);
  EXPECT_EQ(picked.worldPosition().y, at);
}

// While nothing moves Box2D is left alone; whatever changes then (a
// collider grown, added or switched off, a parent moved, a body let fall)
// is seen at the next fixed step as if it had stepped all along.
TEST(Physics, ChangesAfterAQuietSpellAreSeenAtTheNextStep) {
  const struct {
    const char* name;
    std::function<void(rt::World&, rt::Object& toolObj, rt::Object& holder)> change;
    Log heard;  // by the target
  } cases[] = {
      {"collider grown", [](rt::World&, rt::Object& t, rt::Object&) { t.find<rt::BoxCollider>()->size = {400, 100}; },
       Log{"begin Tool"}},
      {"parent moved", [](rt::World&, rt::Object&, rt::Object& h) { h.setLocalPosition({150, 0, 0}); }, Log{"begin Tool"}},
      {"collider added", [](rt::World& w, rt::Object&, rt::Object&) { tool(w, "Late", {30, 0}, {20, 20}); }, Log{"begin Late"}},
      {"let fall", [](rt::World&, rt::Object& t, rt::Object&) { t.find<rt::RigidBody>()->setGravityScale(1); }, Log{}},
  };
  for (const auto& c : cases) {
    rt::World w;
    auto& holder = w.createObject("Holder");
    auto& t = box(w, "Tool", {-200, 0}, {100, 100});
    t.setParent(&holder, false);
    t.attach<rt::RigidBody>().gravityScale = 0;
    auto& target = box(w, "Target", {0, 0}, {100, 100});
    auto& heard = target.attach<ContactLog>();
    run(w, 0.5);
    c.change(w, t, holder);
    w.step(kDt, kDt);
    w.step(kDt, kDt);  // at least one fixed step
    EXPECT_EQ(heard.log, c.heard) << c.name;
    run(w, 0.5);
    if (c.heard.empty()) EXPECT_LT(t.worldPosition().y, -100) << c.name << ": falls from where it rested";
    else EXPECT_GE(heard.stays, 20) << c.name << ": stays are told while nothing moves";
  }
}

TEST(Physics, CollidersFollowTheObjectsScaleTurnAndOffset) {
  // A 20 x 20 tool at x = 78 against a 100 x 100 target at the origin: the
  // plain target reaches x = 50, short of the tool's edge at 68.
  const struct {
    const char* name;
    std::function<void(rt::Object& target)> shape;
    bool touches;
  } cases[] = {
      {"plain", [](rt::Object&) {}, false},
      {"scaled by its parent", [](rt::Object& g) {
         auto& parent = g.world().createObject("Parent");
         parent.setLocalScale({1.5f, 1.5f, 1});
         g.setParent(&parent, false); },
       true},
      {"turned 45 degrees", [](rt::Object& g) { g.setLocalEuler({0, 0, 45}); }, true},
      {"offset right", [](rt::Object& g) { g.find<rt::BoxCollider>()->offset = {30, 0}; }, true},
      {"offset left", [](rt::Object& g) { g.find<rt::BoxCollider>()->offset = {-30, 0}; }, false},
      {"own size", [](rt::Object& g) { g.find<rt::BoxCollider>()->size = {150, 10}; }, true},
      {"own size, scaled down", [](rt::Object& g) {
         g.find<rt::BoxCollider>()->size = {150, 10};
         g.setLocalScale({0.5f, 1, 1}); },
       false},
  };
  for (const auto& c : cases) {
    rt::World w;
    auto& t = tool(w, "Tool", {78, 0}, {20, 20});
    auto& g = box(w, "Target", {0, 0}, {100, 100});
    auto& tl = t.attach<ContactLog>();
    run(w, 0.1);
    c.shape(g);  // changed after the fixtures exist: they must follow
    run(w, 0.1);
    EXPECT_EQ(tl.log, c.touches ? Log{"begin Target"} : Log{}) << c.name;
  }
}

TEST(Physics, TemplatesSetColliderAndBodyFields) {
  rt::TypeRegistry types;
  rt::registerPlatformTypes(types);
  auto lib = std::make_shared<rt::TemplateLibrary>(types);
  lib->addText("Dirt", R"({"rect": [0, 0, 50, 50],
      "collider": {"size": [30, 20], "offset": [5, -5]},
      "body": {"bodyType": "kinematic", "gravityScale": 1, "fixedX": true, "fixedY": true, "fixedRotation": false}})");
  rt::World w;
  w.setTemplates(lib);
  auto& o = w.instantiate("Dirt");
  const auto* col = o.find<rt::BoxCollider>();
  const auto* rb = o.find<rt::RigidBody>();
  ASSERT_TRUE(col && rb);
  EXPECT_EQ(col->size, Vec2(30, 20));
  EXPECT_EQ(col->offset, Vec2(5, -5));
  EXPECT_EQ(rb->gravityScale, 1);
  EXPECT_EQ(rb->bodyType, rt::BodyType::Kinematic);
  EXPECT_TRUE(rb->fixedX && rb->fixedY && !rb->fixedRotation);

  const struct {
    const char* json;
    const char* error;
  } bad[] = {
      {R"({"collider": {"size": [30]}})", "BoxCollider.size: expected [x, y]"},
      // A number would read differently in another engine's order: only names are taken.
      {R"({"body": {"bodyType": 0}})", R"(RigidBody.bodyType: expected "static", "kinematic" or "dynamic")"},
      {R"({"body": {"bodyType": "floating"}})", "RigidBody.bodyType: expected"},
      {R"({"body": {"constraints": 7}})", "constraints"},
  };
  for (const auto& b : bad) {
    try {
      lib->addText("Bad", b.json, "Bad.json");
      ADD_FAILURE() << b.json << " loaded";
    } catch (const rt::TemplateError& e) {
      EXPECT_NE(std::string(e.what()).find(b.error), std::string::npos) << e.what();
    }
  }
}

// A scene load frees every object that is not kept: the doomed ones hear no
// more contacts, whatever order their components and colliders go in; a
// kept object touching one of them hears the end.
TEST(Physics, ASceneLoadEndsContactsWithoutTellingTheDoomed) {
  rt::TypeRegistry types;
  rt::registerPlatformTypes(types);
  auto lib = std::make_shared<rt::TemplateLibrary>(types);
  lib->addText("Next", "{}");
  Log heard;  // "Name: what", outliving the freed components and the world
  rt::World w;
  w.setTemplates(lib);
  w.setSceneList({"Next"});
  // The handler comes before the collider, so its destroy callback runs
  // before the collider goes and reports the ends.
  auto handled = [&](const std::string& name, float x, rt::Object* parent) -> ContactLog& {
    auto& o = w.createObject(name, parent);
    o.setLocalPosition({x, 0, 0});
    o.setSize({100, 100});
    o.setHasRect(true);
    auto& l = o.attach<ContactLog>();
    l.shared = &heard;
    o.attach<rt::BoxCollider>();
    o.attach<rt::RigidBody>();
    return l;
  };
  auto& room = w.createObject("Room");
  handled("Tool", 0, &room);
  handled("Target", 60, &room);
  handled("Other", 120, &w.createObject("OtherRoot"));
  auto& hand = w.createObject("HandRoot");
  auto& handLog = handled("Hand", -60, &hand);
  w.keepAcrossScenes(hand);
  run(w, 0.1);
  ASSERT_EQ(handLog.log, (Log{"begin Tool"}));

  heard.clear();
  w.loadScene(0);
  w.step(kDt, kDt);
  EXPECT_EQ(handLog.log, (Log{"begin Tool", "end Tool"}));
  int destroyed = 0;
  for (const auto& line : heard) {
    if (line.rfind("Hand: ", 0) == 0) continue;
    const bool isDestroy = line.size() > 11 && line.compare(line.size() - 11, 11, ": destroyed") == 0;
    destroyed += isDestroy;
    EXPECT_TRUE(isDestroy) << "told after the scene load began: " << line;
  }
  EXPECT_EQ(destroyed, 3);
}

}  // namespace

// Tools that rest (no velocity, no gravity) are not stepped again until
// something changes, yet hear everything as a moving one would: a static
// object sliding onto them and away, one made or switched on over them;
// and while everything rests,
// their contacts go on being told at every fixed step.
TEST(Physics, RestingToolsHearWhatComesToThem) {
  const struct {
    const char* name;
    std::function<void(rt::World&, rt::Object& other)> change;
    Log heard;  // by the resting tool, after the change
    bool touchingAfter;
  } cases[] = {
      {"a static object slides onto it", [](rt::World&, rt::Object& o) { moveTo(o, {40, 0}); },
       Log{"begin Other"}, true},
      {"a static object slides away", [](rt::World&, rt::Object& o) { moveTo(o, {400, 0}); },
       Log{"end Other"}, false},
      {"a static object is made over it", [](rt::World& w, rt::Object&) { box(w, "New", {20, 0}, {50, 50}); },
       Log{"begin New"}, true},
      {"a collider is switched on over it", [](rt::World&, rt::Object& o) {
         o.find<rt::BoxCollider>()->setEnabled(false);
         moveTo(o, {40, 0});
         o.find<rt::BoxCollider>()->setEnabled(true);
       }, Log{"begin Other"}, true},
  };
  for (const auto& c : cases) {
    rt::World w;
    auto& t = tool(w, "Tool", {0, 0}, {100, 100});
    auto& tl = t.attach<ContactLog>();
    // Touching the tool at first for the case that ends the contact.
    const bool startsTouching = std::string(c.name).find("away") != std::string::npos;
    auto& other = box(w, "Other", {startsTouching ? 40.f : 400.f, 0}, {50, 50});
    run(w, 0.5);
    tl.log.clear();
    c.change(w, other);
    const int staysBefore = tl.stays;
    run(w, 0.5);
    EXPECT_EQ(tl.log, c.heard) << c.name;
    EXPECT_EQ(w.system<rt::Physics>().touchingCount() > 0, c.touchingAfter) << c.name;
    if (c.touchingAfter) EXPECT_GE(tl.stays - staysBefore, 20) << c.name << ": stays are told while all rests";
    EXPECT_EQ(t.worldPosition(), rt::Vec3(0, 0, 0)) << c.name;
  }
}

namespace {

// A body that sweeps its path hears what it passed over between two steps
// as a contact that begins and ends in that step; one that does not (or a
// jump made with the sweep off) hears nothing. A pass over something it
// still touches, or just left, is Box2D's own contact and is not told twice.
TEST(Physics, ASweepingBodyTouchesWhatItPassesOverBetweenTwoSteps) {
  rt::World w;
  auto& t = tool(w, "Tool", {-400, 0}, {100, 100});
  auto& g = box(w, "Target", {0, 0}, {100, 100});
  auto& tl = t.attach<ContactLog>();
  auto& gl = g.attach<ContactLog>();
  run(w, 0.1);

  moveTo(t, {400, 0});  // clear of the target before and after
  run(w, 0.05);
  EXPECT_TRUE(tl.log.empty()) << "no step saw the tool over the target";

  auto& body = *t.find<rt::RigidBody>();
  body.sweepsPath = true;
  moveTo(t, {-400, 10});
  run(w, 0.05);
  EXPECT_EQ(tl.log, (Log{"begin Target", "end Target"}));
  EXPECT_EQ(gl.log, (Log{"begin Tool", "end Tool"}));
  ASSERT_EQ(tl.lastPoints.size(), 0u) << "a pass has no stays";
  EXPECT_EQ(w.system<rt::Physics>().touchingCount(), 0u);

  // Onto the target: Box2D's own begin, once; then off it across nothing.
  tl.log.clear();
  moveTo(t, {300, 10});
  run(w, 0.05);
  moveTo(t, {20, 10});
  run(w, 0.05);
  moveTo(t, {20, 300});
  run(w, 0.05);
  EXPECT_EQ(tl.log, (Log{"begin Target", "end Target", "begin Target", "end Target"}));

  body.sweepsPath = false;  // a jump back to rest touches nothing on its way
  tl.log.clear();
  moveTo(t, {20, -400});
  run(w, 0.05);
  EXPECT_TRUE(tl.log.empty());
}

}  // namespace
