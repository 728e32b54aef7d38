// The views' motion helpers (slides, scales, turns, shakes, alpha steps,
// fade and fill routines) and ActionManager's idle animations, driven
// through a real world at 60 frames a second.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "core/action_manager.h"
#include "core/motion.h"
#include "platform/scene/template.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace game {
// Each test builds a fresh world holding one view object, asks the view for a motion or starts one
// of its routines, steps the world by whole frames and compares positions, scales, alpha or fill
// with values worked out from the elapsed time. The Idle tests use an ActionManager instead, which
// picks its animation from its type and begins it in its first enabled frame. Several tests end by
// counting live tweens or routines, to show that nothing is left running.
void registerMotionTypes(rt::TypeRegistry& reg);
}

namespace {

using game::ActionManager;
using game::TweenActionType;
using rt::Ease;
using rt::LoopType;
using rt::TweenKind;
using rt::Vec3;

// Thirty steps make half a second, which turns the frame counts below into durations: 15 is 0.25 s
// and 12 is 0.2 s.
constexpr double kDt = 1.0 / 60;

// Adds nothing to the base, so the helpers are tested as they are; the second constructor lets a
// test choose the shake amount and the fill-out style.
struct TestView : game::MotionView {
  RT_COMPONENT(TestView)
 public:
  TestView() = default;
  explicit TestView(game::MotionSettings s) : MotionView(s) {}
};

const rt::TypeInfo& TestView::staticType() {
  static const rt::TypeInfo info = rt::TypeBuilder<TestView>("TestView").build();
  return info;
}

class Motion : public ::testing::Test {
 protected:
  // Declaration order matters: the object is created in w and the view is attached to that object,
  // so w has to be initialised first.
  rt::World w;
  rt::Object& viewObj = w.createObject("View");
  TestView& view = viewObj.attach<TestView>();

  void frames(int n) {
    for (int i = 0; i < n; ++i) w.step(kDt, kDt);
  }
  // The three colour channels differ, so a helper that touched more than alpha would show up.
  // Without a parent argument the image hangs under the view's object and goes with it; pass
  // another parent when it has to outlive the view.
  rt::Image& image(float alpha, float fill = 1, rt::Object* parent = nullptr) {
    auto& o = w.createObject("Img", parent ? parent : &viewObj);
    auto& img = o.attach<rt::Image>();
    img.color = {0.2f, 0.4f, 0.6f, alpha};
    img.fillAmount = fill;
    return img;
  }
  // Runs frames until `read` has not changed for `quiet` seconds (or until
  // game time `limit`); returns the call's time followed by the game times
  // at which the value changed.
  std::vector<double> changes(const std::function<float()>& read, double limit = 10,
                              double quiet = 2) {
    // Entry 0 is the time of the call, not of a change seen here. A routine that took its first
    // step inside startRoutine() has already done so by then, so for those the size equals the
    // number of steps.
    std::vector<double> at{w.clock().time()};
    float last = read();
    double quietSince = w.clock().time();
    // The limit is compared with the world's clock, not with the time since the call, so earlier
    // waits in the same test use part of it up.
    while (w.clock().time() < limit && w.clock().time() - quietSince < quiet) {
      frames(1);
      if (read() != last) {
        last = read();
        at.push_back(w.clock().time());
        quietSince = w.clock().time();
      }
    }
    return at;
  }
};

TEST_F(Motion, HelpersIssueTheirTweens) {
  auto& obj = w.createObject("Tool");
  obj.setLocalScale({3, 3, 3});
  obj.setLocalEuler({0, 0, 200});
  view.ScaleAction(&obj, 1, 0.5f, Ease::linear, LoopType::none);
  view.RotateAction(&obj, 0, 0.5f, Ease::linear, LoopType::none);
  frames(30);
  EXPECT_EQ(obj.localScale(), (Vec3{1, 1, 0})) << "the z target is 0";
  EXPECT_NEAR(obj.worldEuler().z, 0, 1e-3);
  view.RotateActionFull(&obj, 1, 0.5f, Ease::linear, LoopType::none);
  frames(15);
  EXPECT_NEAR(obj.worldEuler().z, 180, 1e-3);
  frames(15);
  // The earlier turn went the short way from 200, up 160 degrees to 360, which reads as 0 in world
  // angles. A full turn from there passes 540, seen as 180 at the halfway check, and ends at 720
  // because the local angle is not wrapped.
  EXPECT_NEAR(obj.localEuler().z, 720, 1e-3) << "a full turn further";

  // The marker is read at the call: moving it later does not redirect.
  auto& marker = w.createObject("Marker", &viewObj);
  // The view's offset makes the marker's world and local positions differ: 100 + 50 gives x 150,
  // while a slide to the local position would stop at 50.
  viewObj.setLocalPosition({100, 0, 0});
  marker.setLocalPosition({50, 40, 9});
  view.MoveAction(&obj, &marker, 0.5f, Ease::linear, LoopType::none);
  marker.setLocalPosition({0, 0, 0});
  frames(30);
  EXPECT_EQ(obj.worldPosition(), (Vec3{150, 40, 0})) << "world x and y; z untouched";
}

TEST_F(Motion, ANewSlideTakesOverFromTheCurrentPosition) {
  auto& tool = w.createObject("Tool");
  auto& in = w.createObject("In");
  auto& out = w.createObject("Out");
  in.setLocalPosition({200, 0, 0});
  out.setLocalPosition({100, 300, 0});
  view.MoveAction(&tool, &in, 1, Ease::linear, LoopType::none);
  frames(30);
  // The tool is halfway along the first slide here, at x 100, which is also the new target's x.
  // Had the first slide kept running, x would reach 150 in the next 15 frames instead of holding
  // at 100.
  view.MoveAction(&tool, &out, 0.5f, Ease::linear, LoopType::none);
  frames(15);
  EXPECT_NEAR(tool.worldPosition().x, 100, 1e-3);
  EXPECT_NEAR(tool.worldPosition().y, 150, 1e-3);
  frames(15);
  EXPECT_EQ(tool.worldPosition(), (Vec3{100, 300, 0}));
  EXPECT_EQ(rt::tween::count(w), 0u);
}

TEST_F(Motion, ShakeUsesTheViewsAmountAndKeepsGoing) {
  for (float amount : {0.05f, 0.02f}) {
    auto& o = w.createObject("V");
    auto& v = o.attach<TestView>(game::MotionSettings{amount});
    auto& animal = w.createObject("Animal");
    v.ShakeAction(&animal);
    float reach = 0;
    for (int i = 0; i < 180; ++i) {
      frames(1);
      const Vec3 p = animal.localPosition();
      reach = std::max({reach, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    EXPECT_LE(reach, amount);
    // The lower bound rules out a shake that passes the upper one by hardly moving.
    EXPECT_GT(reach, amount / 4);
    EXPECT_TRUE(rt::tween::isRunning(animal, TweenKind::Shake)) << "ping-pong never ends";
  }
}

TEST_F(Motion, MissingReferencesDoNothing) {
  auto& obj = w.createObject("Tool");
  view.ScaleAction(nullptr, 1, 1, Ease::linear, LoopType::none);
  view.MoveAction(nullptr, &obj, 1, Ease::linear, LoopType::none);
  view.MoveAction(&obj, nullptr, 1, Ease::linear, LoopType::none);
  view.RotateAction(nullptr, 1, 1, Ease::linear, LoopType::none);
  view.RotateActionFull(nullptr, 1, 1, Ease::linear, LoopType::none);
  view.ShakeAction(nullptr);
  view.colorIncreases(nullptr, 0.1f);
  view.colorDecreases(nullptr, 0.1f);
  view.startRoutine(view.FadeOutAction(nullptr));
  view.startRoutine(view.FillInAction(nullptr));
  view.startRoutine(view.FillOutAction(nullptr));
  frames(1);
  EXPECT_EQ(rt::tween::count(w), 0u);
  EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(Motion, AlphaStepsDoNotClamp) {
  auto& rash = image(1);
  // Five steps of 0.2f from 1 end just above zero, so the sixth is still taken and lands near
  // -0.2. The seventh finds a negative alpha and changes nothing: what counts is the value before
  // the step, not after it.
  for (int i = 0; i < 5; ++i) view.colorDecreases(&rash, 0.2f);
  EXPECT_GT(rash.alpha(), 0) << "single-precision rounding leaves a sliver";
  EXPECT_LT(rash.alpha(), 1e-6);
  view.colorDecreases(&rash, 0.2f);
  const float crossed = rash.alpha();
  EXPECT_LT(crossed, 0);
  view.colorDecreases(&rash, 0.2f);
  EXPECT_EQ(rash.alpha(), crossed);

  auto& glow = image(0.9f);
  // 0.9 is still below 1, so the whole step is added; the second call finds 1.1 and leaves it.
  view.colorIncreases(&glow, 0.2f);
  EXPECT_FLOAT_EQ(glow.alpha(), 1.1f);
  view.colorIncreases(&glow, 0.2f);
  EXPECT_FLOAT_EQ(glow.alpha(), 1.1f);
  EXPECT_EQ(glow.color.r, 0.2f);
  EXPECT_EQ(glow.color.b, 0.6f);
}

TEST_F(Motion, FadeStepsUntilBelowZero) {
  auto& thorn = image(1);
  view.startRoutine(view.FadeOutAction(&thorn));
  // Each step takes off 0.03: 33 of them leave 0.01, still above zero, so a 34th runs and ends at
  // -0.02. The 33 waits of 0.05 s between them make up the 1.65 s.
  const auto at = changes([&] { return thorn.alpha(); });
  ASSERT_EQ(at.size(), 34u) << "34 steps, the first at the call";
  EXPECT_GE(at.back() - at.front() + 1e-9, 1.65);
  EXPECT_NEAR(thorn.alpha(), -0.02f, 1e-5);
  EXPECT_EQ(thorn.color.g, 0.4f);
  EXPECT_EQ(w.routineCount(), 0u);

  auto& clear = image(0);
  view.startRoutine(view.FadeOutAction(&clear));
  EXPECT_EQ(clear.alpha(), 0);
  frames(1);
  EXPECT_EQ(w.routineCount(), 0u) << "ends at once";
}

TEST_F(Motion, FadeEndsWithTheViewOrItsImage) {
  // An image outside the view, destroyed mid-fade: the chain stops safely.
  auto& loose = w.createObject("Loose");
  auto& doomed = loose.attach<rt::Image>();
  auto& keep = w.createObject("Keep");
  // Parented to Keep rather than to the view, so that destroying the view ends the routine but
  // leaves the image to be read.
  auto& kept = image(1, 1, &keep);
  view.startRoutine(view.FadeOutAction(&doomed));
  view.startRoutine(view.FadeOutAction(&kept));
  frames(10);
  w.destroy(loose);
  frames(10);
  // Destroying the view ends the chain on an image that lives on.
  w.destroy(viewObj);
  // Destruction is complete only after a frame, so the reference value is read after one. The 30
  // frames that follow would fit about ten more steps if the fade were still alive.
  frames(1);
  const float held = kept.alpha();
  frames(30);
  EXPECT_EQ(kept.alpha(), held);
  EXPECT_LT(held, 1);
  EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(Motion, FillRoutines) {
  auto& bar = image(1, 0);
  view.startRoutine(view.FillInAction(&bar));
  auto at = changes([&] { return bar.fillAmount; });
  EXPECT_EQ(at.size(), 5u) << "five steps to full, the first at the call";
  EXPECT_EQ(bar.fillAmount, 1);
  // Five steps have four waits between them, so each wait is 0.2 s.
  EXPECT_NEAR(at[4] - at[0], 0.8, 1e-6);

  // Repeating fill-out (cat): six steps from full, rounding leaves a sliver
  // after five.
  view.startRoutine(view.FillOutAction(&bar));
  at = changes([&] { return bar.fillAmount; });
  EXPECT_EQ(at.size(), 6u);
  // Exactly 0, unlike the fade: the sixth step would carry the sliver below zero, and that
  // overshoot is not kept.
  EXPECT_EQ(bar.fillAmount, 0);

  bar.setFillAmount(1);
  view.startRoutine(view.FillInAction(&bar));  // already full: ends at once
  frames(1);
  EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(Motion, SingleStepFillOut) {
  auto& o = w.createObject("Dog");
  auto& dog = o.attach<TestView>(game::MotionSettings{0.05f, game::FillOutStyle::SingleStep});
  auto& bar = image(1);
  dog.startRoutine(dog.FillOutAction(&bar));
  // The step comes after a wait of 0.5 s, so 29 frames leave the bar full and the 30th takes 0.35
  // off.
  frames(29);
  EXPECT_EQ(bar.fillAmount, 1);
  frames(1);
  EXPECT_FLOAT_EQ(bar.fillAmount, 0.65f);
  frames(60);
  EXPECT_FLOAT_EQ(bar.fillAmount, 0.65f) << "once only";

  bar.setFillAmount(0);
  dog.startRoutine(dog.FillOutAction(&bar));
  frames(1);
  EXPECT_EQ(w.routineCount(), 0u) << "an empty image ends at once, without the wait";
}

// ------------------------------------------------------------ ActionManager

class Idle : public Motion {
 protected:
  rt::Object& add(TweenActionType type, bool enabled = true) {
    auto& o = w.createObject("Idle");
    // Attaching does not start the animation yet, so the type and the enabled flag can still be
    // set before the first frame reads them.
    auto& am = o.attach<ActionManager>();
    am.actionType = type;
    am.setEnabled(enabled);
    return o;
  }
};

TEST_F(Idle, StartDispatchRunsTheTableOnce) {
  using Read = float (*)(const rt::Object&);
  struct Row {
    TweenActionType type;
    TweenKind kind;
    int frames;
    Read read;
    float expected;
  };
  // The first frame only starts the tween, so a row of n frames samples it after n - 1: 25 frames
  // give 24/60 = 0.4 s, half of a 0.8 s turn, hence -180. For SCALE, a bounce-in is at 0.234375
  // halfway, which over a growth of 0.1 gives 1.0234375.
  const Row rows[] = {
      // Halfway through the first 0.5 s pulse, eased in with a bounce.
      {TweenActionType::SCALE, TweenKind::Scale, 16, [](const rt::Object& o) { return o.localScale().x; }, 1.0234375f},
      // A quarter into the 0.6 s rock, eased in and out.
      {TweenActionType::ROTATE, TweenKind::Rotate, 10, [](const rt::Object& o) { return o.localEuler().z; }, -11.25f},
      {TweenActionType::ROTATE360, TweenKind::Rotate, 25, [](const rt::Object& o) { return o.localEuler().z; }, -180},
      {TweenActionType::ROTATE360FLIPY, TweenKind::Rotate, 25, [](const rt::Object& o) { return o.localEuler().y; }, -180},
      {TweenActionType::SHAKE, TweenKind::Shake, 61, [](const rt::Object& o) { return o.localPosition().z; }, 0},
      {TweenActionType::PUNCH, TweenKind::Punch, 13, [](const rt::Object& o) { return o.localPosition().x; }, 0.1428f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.type));
    auto& o = add(r.type);
    frames(r.frames);  // beforeFirstFrame() runs in the first frame
    EXPECT_NEAR(r.read(o), r.expected, 1e-3);
    EXPECT_TRUE(rt::tween::isRunning(o, r.kind)) << "repeats forever";
    // The tween ends with its object, which is what brings the count after the loop to zero.
    w.destroy(o);
    frames(1);
  }
  EXPECT_EQ(rt::tween::count(w), 0u);

  auto& odd = add(static_cast<TweenActionType>(9));
  frames(5);
  EXPECT_EQ(rt::tween::count(w), 0u) << "an unknown type does nothing";
  w.destroy(odd);

  // Starts only once active and enabled, and only once.
  auto& later = add(TweenActionType::ROTATE360, false);
  frames(5);
  EXPECT_EQ(rt::tween::count(w), 0u);
  later.find<ActionManager>()->setEnabled(true);
  frames(13);
  EXPECT_NEAR(later.localEuler().z, -90, 1e-3);
  // The turn stands at -90 here. Twelve frames later it must have reached -180, without losing the
  // frame that a fresh start takes.
  later.find<ActionManager>()->setEnabled(false);
  later.find<ActionManager>()->setEnabled(true);
  frames(12);
  EXPECT_NEAR(later.localEuler().z, -180, 1e-3) << "re-enabling does not restart it";
}

TEST_F(Idle, BlinkEyeFlashesForATenthEveryTwoOrThreeSeconds) {
  auto& eye = add(TweenActionType::BLINKEYE);
  frames(1);
  const double started = w.clock().time();
  // The default quiet time of 2 s could end the recording inside a 3 s pause, so both bounds are
  // 30 s and the clock alone ends it.
  auto at = changes([&] { return eye.localScale().x; }, 30, 30);
  at[0] = started;
  ASSERT_GE(at.size(), 10u);
  EXPECT_NEAR(at[1] - at[0], 0.1, 1e-6) << "hides 0.1 s after it starts";
  bool saw2 = false, saw3 = false;
  // Odd entries are when the eye disappears and even ones when it comes back, so each pass takes
  // one hidden and one shown stretch. The i + 1 bound skips a last showing whose end was not
  // recorded.
  for (std::size_t i = 2; i + 1 < at.size(); i += 2) {
    const double hidden = at[i] - at[i - 1], shown = at[i + 1] - at[i];
    EXPECT_NEAR(shown, 0.1, 1e-6);
    EXPECT_TRUE(std::fabs(hidden - 2) < 1e-6 || std::fabs(hidden - 3) < 1e-6) << hidden;
    saw2 |= std::fabs(hidden - 2) < 1e-6;
    saw3 |= std::fabs(hidden - 3) < 1e-6;
  }
  EXPECT_TRUE(saw2 && saw3);
}

TEST_F(Idle, BlinkAlternatesEveryFifthOfASecond) {
  auto& o = add(TweenActionType::BLINK);
  frames(1);
  const double started = w.clock().time();
  auto at = changes([&] { return o.localScale().x; }, 3);
  at[0] = started;
  ASSERT_GE(at.size(), 10u);
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 0.2, 1e-6);
}

TEST_F(Idle, ClassLevelPauseResumeAndStopCoverChildren) {
  auto& panel = w.createObject("Panel");
  auto& spinner = add(TweenActionType::ROTATE360);
  spinner.setParent(&panel);
  frames(13);
  // The call gets the parent while the tween sits on the child. The angle must hold at -90 for the
  // 30 frames and then go on from there, not jump ahead by the time spent paused.
  ActionManager::PauseAllInScene(&panel);
  frames(30);
  EXPECT_NEAR(spinner.localEuler().z, -90, 1e-3);
  ActionManager::ResumeAllInScene(&panel);
  frames(12);
  EXPECT_NEAR(spinner.localEuler().z, -180, 1e-3);
  ActionManager::StopAllInScene(&panel);
  ActionManager::StopAllInScene(nullptr);
  // No frame runs before the count, so stopping has to take effect within the call.
  EXPECT_EQ(rt::tween::count(w), 0u);
}

TEST_F(Idle, TemplatesSetTheActionType) {
  rt::TypeRegistry types;
  game::registerMotionTypes(types);
  auto lib = std::make_shared<rt::TemplateLibrary>(types);
  lib->addText("Sign", R"({"components": [{"type": "ActionManager", "fields": {"actionType": 7}}]})");
  w.setTemplates(lib);
  auto& sign = w.instantiate("Sign");
  frames(13);
  EXPECT_EQ(sign.localScale().x, 0) << "a BLINK hides after 0.2 s";
}

}  // namespace
