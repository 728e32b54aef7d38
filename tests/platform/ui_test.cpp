// Pointer input: the letterbox camera, hit-testing in draw order, drag
// dispatch to handlers and button clicks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace {

using rt::Vec2;

// Records the drag calls it gets as "name:call" (drags with the pointer's x).
struct DragLog : rt::Component, rt::DragHandler {
  RT_COMPONENT(DragLog)
 public:
  std::string name;
  std::vector<std::string>* log = nullptr;
  std::function<void(DragLog&)> onDragHook;
  void dragStarted() override { log->push_back(name + ":begin"); }
  void dragMoved() override {
    const float x = world().system<rt::Input>().pointerWorld().x;
    log->push_back(name + ":drag" + std::to_string(static_cast<int>(x)));
    if (onDragHook) onDragHook(*this);
  }
  void dragEnded() override { log->push_back(name + ":end"); }
};

RT_TYPE_BEGIN(DragLog)
  RT_FIELD(name)
RT_TYPE_END

struct Counter : rt::Component {
  RT_COMPONENT(Counter)
 public:
  int hits = 0;
  void Hit() { ++hits; }
};

RT_TYPE_BEGIN(Counter)
  RT_METHOD(Hit)
RT_TYPE_END

rt::Object& image(rt::World& w, const std::string& name, Vec2 pos, Vec2 size,
                  rt::Object* parent = nullptr) {
  auto& o = w.createObject(name, parent);
  o.setLocalPosition({pos.x, pos.y, 0});
  o.setSize(size);
  o.setHasRect(true);
  o.attach<rt::Image>();
  return o;
}

constexpr double kDt = 1.0 / 60;

TEST(Input, HitTestFindsTheTopmostActiveTouchableImage) {
  rt::World w;
  auto& back = image(w, "Back", {0, 0}, {400, 400});
  image(w, "Badge", {-150, 100}, {50, 50}, &back);  // a child draws over its parent
  image(w, "Under", {100, 0}, {50, 50}, &back);     // ... but under the parent's later siblings
  auto& front = image(w, "Front", {100, 0}, {200, 200});
  image(w, "Hidden", {0, 0}, {100, 100}, &front).setOn(false);
  image(w, "Ghost", {0, 0}, {100, 100}, &front).find<rt::Image>()->touchable = false;
  image(w, "Off", {0, 0}, {100, 100}, &front).find<rt::Image>()->setEnabled(false);
  auto& inactiveParent = w.createObject("Shelf");
  inactiveParent.setOn(false);
  image(w, "OnShelf", {-150, 0}, {100, 100}, &inactiveParent);
  // A 200 x 20 bar along the diagonal: a 100 x 10 rectangle turned 45 degrees
  // under a parent scaled 2.
  auto& holder = w.createObject("Holder");
  holder.setLocalPosition({600, 0, 0});
  holder.setLocalScale({2, 2, 1});
  image(w, "Bar", {0, 0}, {100, 10}, &holder).setLocalEuler({0, 0, 45});

  const struct {
    Vec2 point;
    const char* expected;  // "" for no hit
  } cases[] = {
      {{100, 0}, "Front"},
      {{-150, 0}, "Back"},
      {{-150, 100}, "Badge"},
      {{0, 190}, "Back"},
      {{0, 210}, ""},
      {{665, 65}, "Bar"},   // far along the diagonal: only inside when the scale counts
      {{660, 0}, ""},       // beside the bar
      {{695, 0}, ""},       // inside the bar were it not turned
  };
  const auto& in = w.system<rt::Input>();
  for (const auto& c : cases) {
    const rt::Object* hit = in.hitTest(c.point);
    EXPECT_EQ(hit ? hit->name() : "", c.expected) << "at " << c.point.x << "," << c.point.y;
  }
}

TEST(Input, DragGoesToEnabledHandlersOfTheNearestDraggableAncestor) {
  rt::World w;
  auto& in = w.system<rt::Input>();
  std::vector<std::string> log;
  auto& tool = w.createObject("Tool");
  auto& a = tool.attach<DragLog>();
  auto& b = tool.attach<DragLog>();
  auto& c = tool.attach<DragLog>();
  a.name = "a", b.name = "b", c.name = "c";
  a.log = b.log = c.log = &log;
  b.setEnabled(false);
  // At the second drag move, a switches c off and b on: c hears only the
  // end of the drag it began, b nothing of a drag it did not begin.
  a.onDragHook = [&](DragLog&) {
    if (in.pointerWorld().x > 30) {
      c.setEnabled(false);
      b.setEnabled(true);
    }
  };
  image(w, "Picture", {0, 0}, {100, 100}, &tool);

  in.pointerDownWorld({0, 0});
  in.pointerMoveWorld({5, 0});  // within the tap tolerance: no drag yet
  w.step(kDt, kDt);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(in.dragged(), nullptr);

  in.pointerMoveWorld({20, 0});
  w.step(kDt, kDt);
  EXPECT_EQ(in.dragged(), &tool);
  in.pointerMoveWorld({40, 0});
  in.pointerMoveWorld({60, 0});
  in.pointerUpWorld({60, 0});
  w.step(kDt, kDt);
  EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "c:begin", "a:drag20", "c:drag20",
                                           "a:drag40", "a:drag60", "a:end", "c:end"}));
  EXPECT_EQ(in.dragged(), nullptr);
  EXPECT_FALSE(in.pointerHeld());
}

TEST(Input, ADeactivatedDragObjectHearsOnlyItsEndADestroyedOneNothing) {
  rt::World w;
  auto& in = w.system<rt::Input>();
  std::vector<std::string> log;
  auto& tool = image(w, "Tool", {0, 0}, {100, 100});
  auto& h = tool.attach<DragLog>();
  h.name = "t";
  h.log = &log;

  // Deactivated while dragged: the moves are not heard, the end is.
  in.pointerDownWorld({0, 0});
  in.pointerMoveWorld({30, 0});
  w.step(kDt, kDt);
  tool.setOn(false);
  in.pointerMoveWorld({50, 0});
  in.pointerUpWorld({50, 0});
  w.step(kDt, kDt);
  EXPECT_EQ(log, (std::vector<std::string>{"t:begin", "t:drag30", "t:end"}));

  // Destroyed by its own handler: the moves queued behind it and the
  // release find nothing, within the frame and after it.
  tool.setOn(true);
  log.clear();
  h.onDragHook = [&](DragLog& self) { self.world().destroy(self.object()); };
  in.pointerDownWorld({0, 0});
  in.pointerMoveWorld({30, 0});
  in.pointerMoveWorld({40, 0});
  w.step(kDt, kDt);
  in.pointerMoveWorld({50, 0});
  in.pointerUpWorld({50, 0});
  w.step(kDt, kDt);
  EXPECT_EQ(log, (std::vector<std::string>{"t:begin", "t:drag30"}));
  EXPECT_EQ(w.findObject("Tool"), nullptr);
  EXPECT_EQ(in.dragged(), nullptr);
}

TEST(Input, ButtonClicksOnlyOnReleaseInsideThePressedButton) {
  const struct {
    const char* name;
    Vec2 press, release;
    bool interactable;
    int clicks;
  } cases[] = {
      {"inside to inside", {80, 40}, {-80, 0}, true, 1},
      {"on the label to the button", {0, 0}, {-80, 0}, true, 1},
      {"inside to outside", {80, 0}, {300, 0}, true, 0},
      {"inside to another button", {80, 0}, {500, 0}, true, 0},
      {"another button to inside", {500, 0}, {80, 0}, true, 0},
      {"not interactable", {80, 0}, {80, 0}, false, 0},
  };
  for (const auto& c : cases) {
    rt::World w;
    auto& in = w.system<rt::Input>();
    auto& counter = w.createObject("Counter").attach<Counter>();
    auto& play = image(w, "Play", {0, 0}, {200, 100});
    auto& button = play.attach<rt::Button>();
    button.interactable = c.interactable;
    button.onClick.add(counter.object(), "Hit");
    image(w, "Label", {0, 0}, {50, 20}, &play);
    image(w, "Other", {500, 0}, {200, 100}).attach<rt::Button>();

    in.pointerDownWorld(c.press);
    w.step(kDt, kDt);
    EXPECT_EQ(button.pressed(), c.interactable && c.press.x < 200) << c.name;
    in.pointerUpWorld(c.release);
    w.step(kDt, kDt);
    EXPECT_FALSE(button.pressed()) << c.name;
    EXPECT_EQ(counter.hits, c.clicks) << c.name;
  }
}

// A grab (a full-screen ad coming up) ends the press in progress: its drag
// as on a release, its button without a click; the finger's later moves and
// up reach nobody. A press that began under the grab stays the grabber's to
// its release, even when the grab ends first.
TEST(Input, AGrabEndsThePressInProgressAndKeepsItsOwnPressesFromTheGame) {
  rt::World w;
  auto& in = w.system<rt::Input>();
  std::vector<std::string> log;
  auto& tool = w.createObject("Tool");
  auto& drag = tool.attach<DragLog>();
  drag.name = "tool";
  drag.log = &log;
  image(w, "Picture", {0, 0}, {100, 100}, &tool);
  auto& counter = w.createObject("Counter").attach<Counter>();
  auto& next = image(w, "Next", {400, 0}, {200, 100});
  next.attach<rt::Button>().onClick.add(counter.object(), "Hit");

  in.pointerDownWorld({0, 0});
  in.pointerMoveWorld({30, 0});
  w.step(kDt, kDt);
  ASSERT_EQ(in.dragged(), &tool);
  in.grabPointer(true);
  EXPECT_EQ(log, (std::vector<std::string>{"tool:begin", "tool:drag30", "tool:end"}));
  EXPECT_FALSE(in.pointerHeld());
  EXPECT_EQ(in.dragged(), nullptr);
  in.pointerMoveWorld({60, 0});
  in.pointerUpWorld({60, 0});
  w.step(kDt, kDt);
  EXPECT_EQ(log.size(), 3u) << "moves and the up after the grab reach the tool no more";

  // A button held when the grab begins comes up without a click.
  in.grabPointer(false);
  in.pointerDownWorld({400, 0});
  w.step(kDt, kDt);
  in.grabPointer(true);
  in.pointerUpWorld({400, 0});
  w.step(kDt, kDt);
  EXPECT_EQ(counter.hits, 0);

  // Under the grab, and after it ends mid-press, the game sees no press.
  in.pointerDownWorld({0, 0});
  w.step(kDt, kDt);
  EXPECT_FALSE(in.pointerHeld());
  in.grabPointer(false);
  in.pointerMoveWorld({40, 0});
  w.step(kDt, kDt);
  EXPECT_FALSE(in.pointerHeld());
  EXPECT_EQ(in.dragged(), nullptr);
  in.pointerUpWorld({40, 0});
  w.step(kDt, kDt);
  in.pointerDownWorld({0, 0});
  w.step(kDt, kDt);
  EXPECT_TRUE(in.pointerHeld()) << "the next press is the game's again";
}

TEST(Input, BackKeyIsDownForExactlyTheNextFrame) {
  rt::World w;
  auto& in = w.system<rt::Input>();
  in.backKey();
  EXPECT_FALSE(in.backKeyDown());
  w.step(kDt, kDt);
  EXPECT_TRUE(in.backKeyDown());
  w.step(kDt, kDt);
  EXPECT_FALSE(in.backKeyDown());
}

TEST(Camera, LetterboxesTheReferenceCanvasAtAnyAspect) {
  const struct {
    int w, h;
    float scale, ox, oy;
  } cases[] = {
      {1920, 1080, 1.f, 0, 0},          // 16:9, native
      {1280, 720, 2.f / 3, 0, 0},       // 16:9, smaller
      {1024, 768, 1024.f / 1920, 0, (768 - 576) / 2.f},   // 4:3: bars above and below
      {2560, 1080, 1.f, 320, 0},        // 21:9: bars left and right
  };
  for (const auto& c : cases) {
    rt::Camera cam;
    cam.setViewport(c.w, c.h);
    const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_FLOAT_EQ(cam.scale(), c.scale) << at;
    EXPECT_NEAR(cam.offset().x, c.ox, 1e-3) << at;
    EXPECT_NEAR(cam.offset().y, c.oy, 1e-3) << at;
    // The canvas corners and the window centre.
    const Vec2 topLeft = cam.screenToWorld({c.ox, c.oy});
    const Vec2 bottomRight = cam.screenToWorld({c.w - c.ox, c.h - c.oy});
    const Vec2 centre = cam.screenToWorld({c.w / 2.f, c.h / 2.f});
    EXPECT_NEAR(topLeft.x, -960, 1e-2) << at;
    EXPECT_NEAR(topLeft.y, 540, 1e-2) << at;
    EXPECT_NEAR(bottomRight.x, 960, 1e-2) << at;
    EXPECT_NEAR(bottomRight.y, -540, 1e-2) << at;
    EXPECT_NEAR(centre.x, 0, 1e-2) << at;
    EXPECT_NEAR(centre.y, 0, 1e-2) << at;
    const Vec2 back = cam.screenToWorld(cam.worldToScreen({-300, 125}));
    EXPECT_NEAR(back.x, -300, 1e-2) << at;
    EXPECT_NEAR(back.y, 125, 1e-2) << at;
  }

  // Input maps window pixels through its camera: a press in the 4:3 window's
  // top bar lands above the canvas, a press on the button's pixels hits it.
  rt::World w;
  auto& in = w.system<rt::Input>();
  in.camera().setViewport(1024, 768);
  auto& target = image(w, "Target", {480, 270}, {100, 100});
  const Vec2 onTarget = in.camera().worldToScreen({480, 270});
  EXPECT_EQ(in.hitTest(in.camera().screenToWorld(onTarget)), &target);
  in.pointerDown({512, 10});
  w.step(kDt, kDt);
  EXPECT_GT(in.pointerWorld().y, 540);
}

}  // namespace
