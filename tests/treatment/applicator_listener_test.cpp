// The tool listener in a small world: contact rows by scene and tag roles,
// drag begin / end rows, the return to the resting pose, tools that stay
// where a row switched them off, and the staying flag of the continuous
// tools.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "core/game_manager.h"
#include "core/sound_manager.h"
#include "platform/physics/physics.h"
#include "platform/scene/journal.h"
#include "platform/scene/type_builder.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"
#include "tests/game_world.h"
#include "treatment/applicator_listener.h"

namespace {

using game::ApplicatorListener;
using game::GameManager;

// Counts the events a listener fires, by method name.
struct Receiver : rt::Component {
  RT_COMPONENT(Receiver)
 public:
  // Indexing a missing name inserts 0, so an event that never fired reads as zero calls.
  std::map<std::string, int> calls;
  void Enter() { ++calls["Enter"]; }
  void Exit() { ++calls["Exit"]; }
  void Staying() { ++calls["Staying"]; }
  void TouchEnd() { ++calls["TouchEnd"]; }
};

// The events are wired by method name, so a handler has to be registered here before an event can
// reach it.
RT_TYPE_BEGIN(Receiver)
  RT_METHOD(Enter)
  RT_METHOD(Exit)
  RT_METHOD(Staying)
  RT_METHOD(TouchEnd)
RT_TYPE_END

class Listener : public game_test::GameWorld {
 protected:
  GameManager* gm = nullptr;
  Receiver* receiver = nullptr;

  void SetUp() override {
    GameWorld::SetUp();
    gm = &world->createObject("GameManager").attach<GameManager>();
    world->instantiate("SoundManager");
    world->instantiate("ParticleManger");
    receiver = &world->createObject("View").attach<Receiver>();
    step();
  }

  int calls(const char* m) { return receiver->calls[m]; }

  // A draggable tool: an image that takes the pointer, a box collider, a
  // dynamic body without gravity, and the listener wired to the receiver.
  ApplicatorListener& tool(const std::string& tag, const std::string& name = "tool",
                           rt::Vec3 at = {0, 0, 0}, float rotation = 0) {
    rt::Object& o = world->createObject(name);
    o.setTag(tag);
    o.setLocalPosition(at);
    o.setLocalEuler({0, 0, rotation});
    o.setSize({100, 100});
    o.setHasRect(true);
    o.attach<rt::Image>();
    o.attach<rt::BoxCollider>();
    o.attach<rt::RigidBody>().gravityScale = 0;
    auto& l = o.attach<ApplicatorListener>();
    l.onEnterCollider.add(receiver->object(), "Enter");
    l.onExitCollider.add(receiver->object(), "Exit");
    l.onStayingCollider.add(receiver->object(), "Staying");
    l.onTouchEnd.add(receiver->object(), "TouchEnd");
    step();  // first run: the resting pose
    return l;
  }
  // A target: a collider and an image that starts switched off.
  rt::Object& target(const std::string& tag, const std::string& name, rt::Vec3 at = {400, 300, 0}) {
    rt::Object& o = world->createObject(name);
    o.setTag(tag);
    o.setLocalPosition(at);
    o.setSize({120, 120});
    o.setHasRect(true);
    o.attach<rt::Image>().setEnabled(false);
    o.attach<rt::BoxCollider>();
    return o;
  }
  static rt::Contact touch(rt::Object& other, std::vector<rt::Vec2> points = {}) {
    rt::Contact c;
    c.other = &other;
    for (rt::Vec2 p : points) {
      rt::ContactPoint cp;
      cp.point = p;
      c.points.push_back(cp);
    }
    return c;
  }
  static bool colliderOn(rt::Object& o) { return o.find<rt::BoxCollider>()->enabled(); }

  // Pointer input through the real input layer.
  rt::Input& input() { return world->system<rt::Input>(); }
  // Each pointer call is followed by a step, so the press, each move and the release reach the
  // tool in separate updates.
  void press(rt::Vec2 p) { input().pointerDownWorld(p); step(); }
  void moveTo(rt::Vec2 p) { input().pointerMoveWorld(p); step(); }
  void release(rt::Vec2 p) { input().pointerUpWorld(p); step(); }
  std::string loop(const char* field) {
    // A loop that was never switched has no entry and reads as off.
    return world->system<rt::Journal>().state(std::string("loop.") + field, "off");
  }
  // Counts over the whole life of the world, so a caller compares with a count taken before the
  // act.
  int particles(const char* kind) {
    int n = 0;
    for (auto& e : world->system<rt::Journal>().entries()) n += e.channel == "particle" && e.value == kind;
    return n;
  }
};

// ------------------------------------------------------------- contacts

TEST_F(Listener, ContactRowsMatchSceneAndTagsInTheirRoles) {
  struct Case {
    const char* scene;
    const char* targetTag;
    const char* targetName;
    const char* toolTag;
    const char* toolName;
    bool fires;
    const char* item;  // currentItem afterwards; "before" when unchanged
    bool targetColliderOn, toolColliderOn, listenerOn, toolActive, targetImageOn;
    const char* particle;  // spawned at the target, or nullptr
  };
  const Case cases[] = {
      {"CatView", "rat", "rat", "rattrap", "ratTrap", true, "before", true, false, false, true, false, nullptr},
      {"CatView", "rattrap", "trap", "rat", "rat", false, "before", true, true, true, true, false, nullptr},
      {"CatView", "trash", "trash", "leaf", "Leaf3", true, "Leaf3", true, false, false, true, false, nullptr},
      {"CatView", "rashes", "Rash2", "rashbrush", "rashBrush", true, "Rash2", true, true, true, true, false, nullptr},
      {"CatView", "rashgerm2", "rashCream2StartPoint", "rashcream", "rashCream", true, "rashgerm2",
       false, true, false, true, false, nullptr},
      {"CatView", "talebandage", "taleBandage", "bandage", "bandage", true, "before",
       false, true, false, false, true, "star"},
      {"CatView", "mouth", "mouth", "meat", "meat", true, "before", false, false, false, true, false, nullptr},
      {"CatView", "tray", "Tray", "tweeker", "TweekerTool", true, "tray", true, true, true, true, false, nullptr},
      {"DogView", "rat", "rat", "rattrap", "ratTrap", false, "before", true, true, true, true, false, nullptr},
      {"DogView", "Cut", "Cut2", "Plaster", "plaster", true, "Cut2", false, false, false, true, false, nullptr},
      {"DogView", "stomachobjects", "Coin", "Picker", "picker", true, "Coin", false, true, true, true, false, nullptr},
      {"DogView", "mouth", "mouth", "Spoon", "spoon", false, "before", true, true, true, true, false, nullptr},
      {"BunnyView", "mouth", "mouth", "Spoon", "spoon", true, "mouth", false, true, false, true, false, nullptr},
      {"PandaView", "Plate", "plate", "Spoon", "spoon", true, "Plate", false, true, true, true, false, nullptr},
      {"PandaView", "HeadBandage", "headSpot", "HeadBandage", "head", true, "before",
       false, true, true, false, true, "pointing"},
      {"PandaView", "Bone3", "boneSpot", "Bone3", "bone", true, "before", false, true, true, false, true, "star"},
      {"PandaView", "Crack", "crack", "X", "xray", true, "before", false, false, true, true, false, nullptr},
      {"TigerView", "WaterVapors", "vapour", "Towel", "towel", true, "before", true, true, true, true, false, nullptr},
      {"ReceptionView", "rat", "rat", "rattrap", "ratTrap", false, "before", true, true, true, true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.targetTag + " / " + c.toolTag);
    gm->currentScene = c.scene;
    gm->currentItem = "before";
    receiver->calls.clear();
    ApplicatorListener& l = tool(c.toolTag, c.toolName);
    rt::Object& t = target(c.targetTag, c.targetName);
    const int before = c.particle ? particles(c.particle) : 0;
    l.onContactBegin(touch(t));
    EXPECT_EQ(calls("Enter"), c.fires ? 1 : 0);
    EXPECT_EQ(gm->currentItem, c.item);
    EXPECT_EQ(colliderOn(t), c.targetColliderOn);
    EXPECT_EQ(colliderOn(l.object()), c.toolColliderOn);
    EXPECT_EQ(l.enabled(), c.listenerOn);
    EXPECT_EQ(l.object().isOn(), c.toolActive);
    EXPECT_EQ(t.find<rt::Image>()->enabled(), c.targetImageOn);
    if (c.particle) {
      EXPECT_EQ(particles(c.particle), before + 1);
    }
    world->destroy(l.object());
    world->destroy(t);
    step();
  }
}

TEST_F(Listener, RowsThatDisableNothingFireOnEveryNewContact) {
  gm->currentScene = "CatView";
  ApplicatorListener& brush = tool("rashbrush", "rashBrush");
  rt::Object& rash = target("rashes", "Rash4");
  // The contacts begin again without an end in between; the row keeps no memory of its target.
  for (int i = 0; i < 3; ++i) brush.onContactBegin(touch(rash));
  EXPECT_EQ(calls("Enter"), 3);
  EXPECT_EQ(gm->currentItem, "Rash4");
}

TEST_F(Listener, ThornFiveIsLoggedWithTheTargetName) {
  gm->currentScene = "CatView";
  ApplicatorListener& tweezers = tool("tweeker", "TweekerTool");
  tweezers.onContactBegin(touch(target("Thorn5", "Thorn5")));
  EXPECT_TRUE(world->log().contains("plast point doneThorn5"));
  EXPECT_EQ(gm->currentItem, "Thorn5");
}

TEST_F(Listener, PickedTeethDirtIsLetGoAndGoneThreeSecondsLater) {
  gm->currentScene = "TigerView";
  ApplicatorListener& picker = tool("DirtPicker", "picker", {-500, 0, 0});
  rt::Object& dirt = target("TeethDirt", "dirt");
  auto& body = dirt.attach<rt::RigidBody>();
  body.gravityScale = 0;
  body.fixedX = body.fixedY = true;
  step();
  picker.onContactBegin(touch(dirt));
  EXPECT_FLOAT_EQ(body.gravityScale, 1);
  EXPECT_FALSE(body.fixedX || body.fixedY || body.fixedRotation);
  EXPECT_FALSE(colliderOn(dirt));
  const rt::ObjectId id = dirt.id();
  const float startY = dirt.worldPosition().y;
  seconds(2.9);
  ASSERT_NE(world->findObjectById(id), nullptr);
  EXPECT_LT(dirt.worldPosition().y, startY - 100) << "the picked dirt falls";
  seconds(0.2);
  EXPECT_EQ(world->findObjectById(id), nullptr);

  // Paste under the shower goes at once.
  ApplicatorListener& shower = tool("Shower", "shower", {-500, 0, 0});
  const rt::ObjectId paste = target("Paste", "paste").id();
  shower.onContactBegin(touch(*world->findObjectById(paste)));
  step();
  EXPECT_EQ(world->findObjectById(paste), nullptr);
}

// ---------------------------------------------------------------- drags

TEST_F(Listener, AToolFollowsThePointerAndReturnsToItsRestingPose) {
  gm->currentScene = "ReceptionView";  // no rows: the drag alone
  ApplicatorListener& l = tool("rattrap", "ratTrap", {-200, 100, 0}, 30);
  // The press hits the tool's centre, so the tool's position can be compared with the pointer
  // directly.
  press({-200, 100});
  moveTo({-150, 120});
  moveTo({250, -40});
  const rt::Vec3 p = l.object().worldPosition();
  EXPECT_NEAR(p.x, 250, 0.01);
  EXPECT_NEAR(p.y, -40, 0.01);
  EXPECT_EQ(p.z, 0);
  release({250, -40});
  EXPECT_EQ(l.object().localPosition(), (rt::Vec3{-200, 100, 0}));
  EXPECT_NEAR(l.object().worldEuler().z, 30, 1e-3);
  EXPECT_EQ(calls("Staying") + calls("Exit") + calls("Enter"), 0);
}

// A tool whose collider sits off its middle (the dropper's tip) is held by
// that point, turned with the tool: a drop with the finger on the eye works.
// Switched off, the tool's middle follows the finger.
TEST_F(Listener, AToolIsHeldByItsWorkingPoint) {
  gm->currentScene = "BunnyView";
  ApplicatorListener& l = tool("EyeDropper", "eyeDropper", {600, 0, 0}, 90);
  rt::BoxCollider& tip = *l.object().find<rt::BoxCollider>();
  tip.size = {40, 60};
  tip.offset = {0, -90};  // turned a quarter: 90 px to the right in the world
  rt::Object& eye = target("RightEye", "rightEyeTarget", {-300, 200, 0});
  eye.setSize({60, 60});
  press({600, 0});
  moveTo({560, 10});
  moveTo({-300, 200});
  EXPECT_NEAR(l.object().worldPosition().x, -390, 0.01) << "the tip is under the finger";
  EXPECT_NEAR(l.object().worldPosition().y, 200, 0.01);
  step();
  EXPECT_EQ(calls("Enter"), 1);
  EXPECT_EQ(gm->currentItem, "RightEye");

  world->system<rt::SystemServices>().setConfig("tools.tipUnderFinger", "false");
  ApplicatorListener& other = tool("EyeDropper", "other", {600, -300, 0});
  other.object().find<rt::BoxCollider>()->offset = {0, -90};
  press({600, -300});
  moveTo({560, -290});
  moveTo({0, -100});
  EXPECT_EQ(other.object().worldPosition(), (rt::Vec3{0, -100, 0}));
  release({0, -100});
}

TEST_F(Listener, TweezersStandUprightWhileDraggedAndLieBackOnRelease) {
  gm->currentScene = "CatView";
  ApplicatorListener& l = tool("tweeker", "TweekerTool", {300, 0, 0}, -25);
  press({300, 0});
  moveTo({260, 30});
  // The resting angle is -25, so 0 here shows that the drag turned the tool.
  EXPECT_NEAR(l.object().worldEuler().z, 0, 1e-3);
  EXPECT_EQ(calls("Staying"), 1);
  moveTo({100, 60});
  EXPECT_NEAR(l.object().worldEuler().z, 0, 1e-3);
  release({100, 60});
  EXPECT_EQ(calls("Exit"), 1);
  EXPECT_NEAR(l.object().worldEuler().z, -25, 1e-3);
  EXPECT_EQ(l.object().localPosition(), (rt::Vec3{300, 0, 0}));
}

TEST_F(Listener, AToolSwitchedOffByItsRowStaysWhereItTouched) {
  gm->currentScene = "CatView";
  ApplicatorListener& trap = tool("rattrap", "ratTrap", {-400, 0, 0});
  rt::Object& rat = target("rat", "rat", {0, 0, 0});
  press({-400, 0});
  // Towards the rat in short steps until the physics reports the touch.
  rt::Vec2 at{-400, 0};
  // The loop ends even if no touch is ever reported: from -400 in steps of 20 it makes at most 20
  // moves. Small steps matter, as a jump could pass the rat without an overlap.
  while (calls("Enter") == 0 && at.x < 0) {
    at.x += 20;
    moveTo(at);
  }
  ASSERT_EQ(calls("Enter"), 1);
  EXPECT_FALSE(trap.enabled());
  // Taken after the row has switched the listener off; later moves must not carry the tool on, nor
  // the release send it back to -400.
  const rt::Vec3 touched = trap.object().worldPosition();
  moveTo({300, 300});
  release({300, 300});
  EXPECT_EQ(trap.object().worldPosition(), touched);
  EXPECT_TRUE(colliderOn(rat));
}

TEST_F(Listener, AToolSwitchedOffWhileDraggedStopsItsLoopOnReleaseAndFiresNothing) {
  gm->currentScene = "DogView";
  ApplicatorListener& scanner = tool("scanner", "scanner");
  press({0, 0});
  moveTo({40, 40});
  ASSERT_EQ(loop("scanningLoop"), "on");
  scanner.setEnabled(false);  // as a view takes a tool away mid-drag
  moveTo({80, 80});
  release({80, 80});
  EXPECT_EQ(loop("scanningLoop"), "off");
  EXPECT_EQ(calls("Exit"), 0);
  // The last place before the listener went off: the tool neither follows to (80, 80) nor returns
  // to the origin. Only the loop is still cleaned up.
  EXPECT_EQ(scanner.object().worldPosition(), (rt::Vec3{40, 40, 0}));
}

TEST_F(Listener, DragRowsRunTheirStepsAndLoops) {
  struct Case {
    const char* scene;
    const char* toolTag;
    const char* loop;  // loop field switched, or nullptr
    bool loopOnWhileDragged;
    int staying, exit, touchEnd;  // events after a whole drag
  };
  const Case cases[] = {
      {"CatView", "tweeker", nullptr, false, 1, 1, 0},
      {"CatView", "rashbrush", "rubbingLoop", false, 1, 1, 0},
      {"DogView", "scanner", "scanningLoop", true, 1, 1, 0},
      {"DogView", "Picker", nullptr, false, 0, 1, 0},
      {"BunnyView", "Brush", nullptr, false, 1, 1, 0},
      {"TigerView", "Shower", "showerLoop", true, 1, 1, 0},
      {"TigerView", "Towel", "rubbingLoop", false, 1, 1, 0},
      {"TigerView", "ToothBrush", "brushingLoop", false, 0, 1, 0},
      {"TigerView", "Sponge", "soapLoop", false, 0, 1, 0},
      {"PandaView", "X", "scanningLoop", true, 1, 1, 1},  // its exit fires on the move
      {"DogView", "tweeker", nullptr, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.toolTag);
    gm->currentScene = c.scene;
    receiver->calls.clear();
    ApplicatorListener& l = tool(c.toolTag, c.toolTag);
    rt::Object& water = world->createObject("water", &l.object());
    water.setOn(false);
    if (c.loop) world->system<rt::Journal>().setState(std::string("loop.") + c.loop, "on");
    press({0, 0});
    moveTo({40, 40});
    if (c.loop && c.loopOnWhileDragged) {
      EXPECT_EQ(loop(c.loop), "on");
    }
    EXPECT_EQ(water.isOn(), std::string(c.toolTag) == "Shower");
    release({40, 40});
    EXPECT_EQ(calls("Staying"), c.staying);
    EXPECT_EQ(calls("Exit"), c.exit);
    EXPECT_EQ(calls("TouchEnd"), c.touchEnd);
    EXPECT_FALSE(water.isOn());
    if (c.loop) {
      EXPECT_EQ(loop(c.loop), "off");
    }
    world->destroy(l.object());
    step();
  }
}

TEST_F(Listener, AToolDestroyedWhileDraggedStopsTheLoopItsReleaseWouldHaveStopped) {
  // Leaving a view with the back key destroys the tool under the finger; no
  // drag end follows, and the loop must not play on in the next view.
  struct Case {
    const char* scene;
    const char* toolTag;
    const char* loop;
  };
  const Case cases[] = {
      {"CatView", "rashbrush", "rubbingLoop"},
      {"DogView", "scanner", "scanningLoop"},
      {"TigerView", "Shower", "showerLoop"},
  };
  auto* sound = game::SoundManager::instance();
  ASSERT_NE(sound, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.toolTag);
    gm->currentScene = c.scene;
    ApplicatorListener& l = tool(c.toolTag, c.toolTag);
    press({0, 0});
    moveTo({40, 40});
    // The brush's loop is started by the view on a rash; the others by the
    // drag begin itself.
    if (std::string(c.loop) == "rubbingLoop") sound->PlayRubbingLoop(true);
    EXPECT_EQ(loop(c.loop), "on");
    world->destroy(l.object());
    // The destruction takes effect in this step, and the loop must be off before the pointer is
    // lifted.
    step();
    EXPECT_EQ(loop(c.loop), "off");
    // Lifts the pointer with no tool under it, so the next row starts from a fresh press.
    input().pointerUpWorld({40, 40});
    step();
  }

  // A tool destroyed at rest leaves the loops alone.
  gm->currentScene = "CatView";
  ApplicatorListener& brush = tool("rashbrush", "brush");
  press({0, 0});
  moveTo({40, 40});
  release({40, 40});
  // Switched on after the drag has ended, so this loop is not the brush's to stop.
  sound->PlayRubbingLoop(true);
  world->destroy(brush.object());
  step();
  EXPECT_EQ(loop("rubbingLoop"), "on");
}

TEST_F(Listener, ADragReachingTheToolBeforeItsFirstUpdateKeepsItsRestingPose) {
  // A tool enabled by a delayed call may be grabbed in the very next input
  // stage, before the world has run its start.
  gm->currentScene = "ReceptionView";
  rt::Object& o = world->createObject("late");
  o.setLocalPosition({120, -60, 0});
  o.setSize({100, 100});
  o.setHasRect(true);
  o.attach<rt::Image>();
  auto& l = o.attach<ApplicatorListener>();
  l.setEnabled(false);
  step();
  l.setEnabled(true);
  input().pointerDownWorld({120, -60});
  input().pointerMoveWorld({300, 0});
  step();
  release({300, 0});
  EXPECT_EQ(o.localPosition(), (rt::Vec3{120, -60, 0}));
}

// --------------------------------------------------------- staying flag

// The game manager outlives every room, so what it keeps of a contact is
// the point alone: a whole contact record would carry pointers to the
// room's bodies and colliders, left dangling once the tiger's room is freed.
static_assert(std::is_same_v<decltype(GameManager::contact), rt::Vec2>,
              "GameManager::contact keeps the contact's point, never a record that points into a room");

TEST_F(Listener, ToothBrushOnDirtFiresOnEveryMoveUntilTheContactEnds) {
  gm->currentScene = "TigerView";
  ApplicatorListener& brush = tool("ToothBrush", "brush");
  rt::Object& upper = target("TeethUpperDirt", "upper");
  rt::Object& lower = target("TeethLowerDirt", "lower");
  press({0, 0});
  moveTo({30, 0});
  EXPECT_EQ(calls("Enter"), 0) << "not staying yet";

  brush.onContactStay(touch(upper, {{12, 34}}));
  EXPECT_TRUE(brush.isStayingInCollider);
  EXPECT_EQ(gm->currentItem, "TeethUpperDirt");
  EXPECT_EQ(gm->contact, (rt::Vec2{12, 34}));
  moveTo({40, 0});
  moveTo({50, 0});
  EXPECT_EQ(calls("Enter"), 2);

  brush.onContactStay(touch(lower, {{1, 2}}));
  EXPECT_EQ(gm->currentItem, "TeethLowerDirt");
  brush.onContactEnd(touch(lower));
  EXPECT_FALSE(brush.isStayingInCollider);
  moveTo({60, 0});
  EXPECT_EQ(calls("Enter"), 2);

  // A report without points leaves the flag and the contact alone.
  brush.onContactStay(touch(upper));
  EXPECT_FALSE(brush.isStayingInCollider);
  EXPECT_EQ(gm->contact, (rt::Vec2{1, 2}));

  // The sponge on the body copies the point but leaves currentItem.
  ApplicatorListener& sponge = tool("Sponge", "sponge", {500, 0, 0});
  sponge.onContactStay(touch(target("TigerBody", "body"), {{7, 8}}));
  EXPECT_TRUE(sponge.isStayingInCollider);
  EXPECT_EQ(gm->currentItem, "TeethUpperDirt");
  EXPECT_EQ(gm->contact, (rt::Vec2{7, 8}));
  // Outside the tiger view the stay rows do nothing.
  gm->currentScene = "CatView";
  brush.onContactStay(touch(upper, {{3, 3}}));
  EXPECT_FALSE(brush.isStayingInCollider);
}

TEST_F(Listener, XrayFiresExitOnEveryMoveFromItsDragBeginUntilItLeavesATarget) {
  gm->currentScene = "PandaView";
  ApplicatorListener& xray = tool("X", "xray");
  press({0, 0});
  // The drag begin sets the flag by itself, with no contact, and the move that carries it fires
  // the first Exit.
  moveTo({20, 0});  // begin + first move
  EXPECT_TRUE(xray.isStayingInCollider);
  EXPECT_TRUE(world->log().contains("begin"));
  EXPECT_EQ(loop("scanningLoop"), "on");
  moveTo({30, 0});
  EXPECT_EQ(calls("Exit"), 2);
  // The end of a contact clears the flag, so the next move leaves the count at 2.
  xray.onContactEnd(touch(target("Crack", "crack")));
  moveTo({40, 0});
  EXPECT_EQ(calls("Exit"), 2);
  // Set by hand, as the contact end cleared it; only then can the release show that it leaves the
  // flag alone and fires TouchEnd instead of Exit.
  xray.isStayingInCollider = true;
  release({40, 0});
  EXPECT_TRUE(xray.isStayingInCollider) << "a drag end leaves the flag";
  EXPECT_EQ(calls("TouchEnd"), 1);
  EXPECT_EQ(calls("Exit"), 2);
  EXPECT_EQ(loop("scanningLoop"), "off");
}

}  // namespace
