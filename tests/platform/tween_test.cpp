// The tween service: the easing curves, timing, one tween per kind with
// replacement and dropped repeats, loops, pause, stop, completion calls by
// name, and tweens ending with their object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace {

using rt::Ease;
using rt::LoopType;
using rt::TweenKind;
using rt::Vec3;
namespace tween = rt::tween;

// Steps a scene world at a fixed 1/60 s and compares poses, tween counts and completion calls with
// values worked out by hand. Time moves only through the fixture's frames(), so a duration is also
// a frame count: 0.5 s is 30 frames. Requests take their settings from args(), and completions and
// delayed calls come back into Listener and Chain by method name. Each fixture test has its own
// world, while the easing test evaluates the curves directly without one.
constexpr double kDt = 1.0 / 60;

// The default curve is linear so that mid-flight values are plain proportions of the elapsed time.
// With no target, the completion goes to the tweened object itself; the tests that pass "Done"
// alone rely on that.
rt::TweenArgs args(double time, Ease ease = Ease::linear, LoopType loop = LoopType::none,
                   std::string onComplete = {}, rt::Object* target = nullptr) {
  rt::TweenArgs a;
  a.time = time;
  a.ease = ease;
  a.loop = loop;
  a.onComplete = std::move(onComplete);
  a.completionTarget = target;
  return a;
}

// Receives completion calls; optionally starts a new scale tween from inside
// the completion.
struct Listener : rt::Component {
  RT_COMPONENT(Listener)
 public:
  int done = 0;
  // Starts true so that the later check for false passes only if Done really ran and overwrote it.
  bool scaleRunningAtCall = true;
  Vec3 scaleAtCall{};
  bool restart = false;
  // Reached through callLater, so that the tween is requested from inside a frame rather than
  // between two steps.
  void Kick() { tween::scaleTo(object(), Vec3{0, 0, 0}, args(0.5, Ease::linear, LoopType::none, "Done")); }
  void Done() {
    ++done;
    // Both observations must come before the restart below: a new scale tween would make isRunning
    // true and hide whether the old one had been removed.
    scaleRunningAtCall = tween::isRunning(object(), TweenKind::Scale);
    scaleAtCall = object().localScale();
    if (restart) {
      // Cleared first, so one completion starts at most one follow-up tween.
      restart = false;
      // No completion name is set, so the follow-up ends silently and the count of calls stays
      // where it was.
      rt::TweenArgs a;
      a.time = 0.5;
      a.ease = Ease::linear;
      tween::scaleTo(object(), Vec3{3, 3, 3}, a);
    }
  }
};

// A chain of slides whose next step is a delayed call timed to the end of
// the slide before it, as the views chain theirs.
struct Chain : rt::Component {
  RT_COMPONENT(Chain)
 public:
  rt::Object* mover = nullptr;   // slides, then shakes from where it landed
  rt::Object* parent = nullptr;  // slides, carrying `marker`
  rt::Object* marker = nullptr;
  rt::Object* follower = nullptr;  // slides to the marker once the parent stops
  // World positions exactly as the delayed steps found them, kept so the test can examine them
  // after the chain has moved on.
  Vec3 seenAtShake{};
  Vec3 markerAtFollow{};
  // Each delay equals the duration of the slide requested just before it, in the same frame, so
  // the call and the slide's end fall due together. The two pairs run independently, at 0.5 s and
  // 2.5 s.
  void Start() {
    tween::moveTo(*mover, -405.f, 0.f, args(0.5));
    callLater("Shake", 0.5);
    tween::moveTo(*parent, 300.f, 0.f, args(2.5));
    callLater("Follow", 2.5);
  }
  void Shake() {
    // Read before the shake is requested, since the shake displaces the object from this very
    // position.
    seenAtShake = mover->worldPosition();
    tween::shake(*mover, Vec3{8, 8, 0}, args(0.5));
  }
  void Follow() {
    markerAtFollow = marker->worldPosition();
    // The target is passed as plain numbers, so a stale reading is never corrected later. The
    // parent covers 300 units in 150 frames; a marker read one frame early would leave the
    // follower 2 units short.
    tween::moveTo(*follower, markerAtFollow.x, markerAtFollow.y, args(1));
  }
};

// callLater names these methods by string, so a method renamed in the struct must be renamed here
// and in those strings too.
RT_TYPE_BEGIN(Chain)
  RT_METHOD(Start)
  RT_METHOD(Shake)
  RT_METHOD(Follow)
RT_TYPE_END

RT_TYPE_BEGIN(Listener)
  RT_METHOD(Kick)
  RT_METHOD(Done)
RT_TYPE_END

class Tween : public ::testing::Test {
 protected:
  rt::World w;
  void frames(int n) {
    for (int i = 0; i < n; ++i) w.step(kDt, kDt);
  }
};

// A macro rather than a function, so a failure reports the line of the calling test. The argument
// is evaluated once into v_, and the do/while makes the three checks a single statement.
#define EXPECT_VEC3_NEAR(v, ex, ey, ez, tol) \
  do {                                       \
    const Vec3 v_ = (v);                     \
    EXPECT_NEAR(v_.x, ex, tol);              \
    EXPECT_NEAR(v_.y, ey, tol);              \
    EXPECT_NEAR(v_.z, ez, tol);              \
  } while (0)

// Expected values from the closed forms, start 2, end 12, at t = 0, 0.2,
// 0.7 and 1, in the enumeration's order.
TEST(Ease, CurvesFollowTheirEquationsInEnumerationOrder) {
  struct Row {
    Ease curve;
    const char* name;
    float at0, at02, at07, at1;
  };
  // For example, easeInQuad at 0.2 is 2 + 10 * 0.04 = 2.4. Not every curve meets its ends:
  // easeInExpo at 0 gives 2 + 10 * 2^-10 = 2.009766, and punch returns to the start value at 1.
  // Back, spring and elastic rows may leave the range 2 to 12.
  const Row rows[] = {
      {Ease::easeInQuad, "easeInQuad", 2.000000f, 2.400000f, 6.900000f, 12.000000f},
      {Ease::easeOutQuad, "easeOutQuad", 2.000000f, 5.600000f, 11.100000f, 12.000000f},
      {Ease::easeInOutQuad, "easeInOutQuad", 2.000000f, 2.800000f, 10.200000f, 12.000000f},
      {Ease::easeInCubic, "easeInCubic", 2.000000f, 2.080000f, 5.430000f, 12.000000f},
      {Ease::easeOutCubic, "easeOutCubic", 2.000000f, 6.880000f, 11.730000f, 12.000000f},
      {Ease::easeInOutCubic, "easeInOutCubic", 2.000000f, 2.320000f, 10.920000f, 12.000000f},
      {Ease::easeInQuart, "easeInQuart", 2.000000f, 2.016000f, 4.401000f, 12.000000f},
      {Ease::easeOutQuart, "easeOutQuart", 2.000000f, 7.904000f, 11.919000f, 12.000000f},
      {Ease::easeInOutQuart, "easeInOutQuart", 2.000000f, 2.128000f, 11.352000f, 12.000000f},
      {Ease::easeInQuint, "easeInQuint", 2.000000f, 2.003200f, 3.680700f, 12.000000f},
      {Ease::easeOutQuint, "easeOutQuint", 2.000000f, 8.723200f, 11.975700f, 12.000000f},
      {Ease::easeInOutQuint, "easeInOutQuint", 2.000000f, 2.051200f, 11.611200f, 12.000000f},
      {Ease::easeInSine, "easeInSine", 2.000000f, 2.489435f, 7.460095f, 12.000000f},
      {Ease::easeOutSine, "easeOutSine", 2.000000f, 5.090170f, 10.910065f, 12.000000f},
      {Ease::easeInOutSine, "easeInOutSine", 2.000000f, 2.954915f, 9.938926f, 12.000000f},
      {Ease::easeInExpo, "easeInExpo", 2.009766f, 2.039062f, 3.250000f, 12.000000f},
      {Ease::easeOutExpo, "easeOutExpo", 2.000000f, 9.500000f, 11.921875f, 11.990234f},
      {Ease::easeInOutExpo, "easeInOutExpo", 2.004883f, 2.078125f, 11.687500f, 11.995117f},
      {Ease::easeInCirc, "easeInCirc", 2.000000f, 2.202041f, 4.858572f, 12.000000f},
      {Ease::easeOutCirc, "easeOutCirc", 2.000000f, 8.000000f, 11.539392f, 12.000000f},
      {Ease::easeInOutCirc, "easeInOutCirc", 2.000000f, 2.417424f, 11.000000f, 12.000000f},
      {Ease::linear, "linear", 2.000000f, 4.000000f, 9.000000f, 12.000000f},
      {Ease::spring, "spring", 2.000000f, 7.572999f, 12.220800f, 12.000000f},
      {Ease::easeInBounce, "easeInBounce", 2.000000f, 2.600000f, 5.193750f, 12.000000f},
      {Ease::easeOutBounce, "easeOutBounce", 2.000000f, 5.025000f, 11.306250f, 12.000000f},
      {Ease::easeInOutBounce, "easeInOutBounce", 2.000000f, 3.137500f, 11.550000f, 12.000000f},
      {Ease::easeInBack, "easeInBack", 2.000000f, 1.535494f, 2.928677f, 12.000000f},
      {Ease::easeOutBack, "easeOutBack", 2.000000f, 9.058022f, 12.801995f, 12.000000f},
      {Ease::easeInOutBack, "easeInOutBack", 2.000000f, 1.074443f, 12.788335f, 12.000000f},
      {Ease::easeInElastic, "easeInElastic", 2.000000f, 1.980469f, 3.250000f, 12.000000f},
      {Ease::easeOutElastic, "easeOutElastic", 2.000000f, 13.250000f, 12.039062f, 12.000000f},
      {Ease::easeInOutElastic, "easeInOutElastic", 2.000000f, 1.960938f, 11.760611f, 12.000000f},
      {Ease::punch, "punch", 2.000000f, -0.165064f, 2.067658f, 2.000000f},
  };
  // Ties the table to the enumeration's count, so a curve counted there but missing here fails at
  // once.
  ASSERT_EQ(std::size(rows), static_cast<std::size_t>(rt::kEaseCount));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    // Pins the numeric value of each curve to its row index; reordering the enumeration fails here
    // even if the equations are right.
    EXPECT_EQ(static_cast<int>(r.curve), static_cast<int>(i));
    EXPECT_STREQ(rt::easeName(r.curve), r.name);
    EXPECT_NEAR(rt::ease(r.curve, 2, 12, 0), r.at0, 1e-4);
    EXPECT_NEAR(rt::ease(r.curve, 2, 12, 0.2f), r.at02, 1e-4);
    EXPECT_NEAR(rt::ease(r.curve, 2, 12, 0.7f), r.at07, 1e-4);
    EXPECT_NEAR(rt::ease(r.curve, 2, 12, 1), r.at1, 1e-4);
  }
  EXPECT_STREQ(rt::easeName(static_cast<Ease>(99)), "unknown");
  EXPECT_FLOAT_EQ(rt::ease(static_cast<Ease>(99), 2, 12, 0.5f), 7) << "unknown curves run linear";
}

TEST_F(Tween, ScaleEndsOnTimeThenCallsItsCompletionWithTheTweenGone) {
  auto& o = w.createObject("O");
  auto& l = o.attach<Listener>();
  l.restart = true;
  o.setLocalScale({2, 2, 2});
  tween::scaleTo(o, Vec3{1, 1, 0}, args(0.5, Ease::linear, LoopType::none, "Done"));
  frames(15);
  EXPECT_VEC3_NEAR(o.localScale(), 1.5f, 1.5f, 1.f, 1e-4);
  frames(14);
  EXPECT_EQ(l.done, 0) << "0.5 s is 30 frames; the request frame adds no time";
  frames(1);
  ASSERT_EQ(l.done, 1);
  EXPECT_EQ(l.scaleAtCall, (Vec3{1, 1, 0})) << "the final value is applied before the call";
  EXPECT_FALSE(l.scaleRunningAtCall) << "the tween is removed before the call";
  EXPECT_TRUE(tween::isRunning(o, TweenKind::Scale)) << "the completion started a new one";
  frames(30);
  EXPECT_EQ(o.localScale(), (Vec3{3, 3, 3}));
  EXPECT_EQ(tween::count(w), 0u);

  // Requested during a frame (here by a delayed call), the tween's time
  // starts in that frame: it ends 0.5 s later, not one frame early.
  l.callLater("Kick", 0);
  frames(30);
  EXPECT_EQ(l.done, 1);
  frames(1);
  EXPECT_EQ(l.done, 2);
}

TEST_F(Tween, CompletionGoesToItsTargetAndTimersLeaveTheScaleAlone) {
  auto& o = w.createObject("O");
  auto& other = w.createObject("Other");
  auto& mine = o.attach<Listener>();
  auto& theirs = other.attach<Listener>();
  o.setLocalScale({0.5f, 0.5f, 1});
  tween::scaleTo(o, std::nullopt, args(0.2, Ease::linear, LoopType::none, "Done", &other));
  frames(12);
  EXPECT_EQ(mine.done, 0);
  EXPECT_EQ(theirs.done, 1);
  EXPECT_EQ(o.localScale(), (Vec3{0.5f, 0.5f, 1}));

  // Time 0 lands on the end value at the next tween step.
  tween::scaleTo(o, Vec3{4, 4, 4}, args(0, Ease::linear, LoopType::none, "Done"));
  EXPECT_EQ(o.localScale(), (Vec3{0.5f, 0.5f, 1}));
  frames(1);
  EXPECT_EQ(o.localScale(), (Vec3{4, 4, 4}));
  EXPECT_EQ(mine.done, 1);
}

TEST_F(Tween, NewRequestReplacesFromTheCurrentValueAndAnIdenticalOneIsDropped) {
  auto& o = w.createObject("O");
  auto& l = o.attach<Listener>();
  tween::moveTo(o, 100.f, 0.f, args(1));
  frames(30);
  tween::moveTo(o, 100.f, 0.f, args(1));  // the same request: keeps going
  frames(30);
  EXPECT_VEC3_NEAR(o.worldPosition(), 100.f, 0.f, 0.f, 1e-3);
  EXPECT_FALSE(tween::isRunning(o, TweenKind::Move));

  o.setLocalPosition({0, 0, 0});
  tween::moveTo(o, 100.f, 0.f, args(1));
  frames(30);
  tween::moveTo(o, 0.f, 100.f, args(1));  // a new target: starts at (50, 0)
  frames(30);
  EXPECT_VEC3_NEAR(o.worldPosition(), 25.f, 50.f, 0.f, 1e-3);
  // Differing only in the completion is a different request.
  tween::moveTo(o, 0.f, 100.f, args(1, Ease::linear, LoopType::none, "Done"));
  frames(30);
  EXPECT_VEC3_NEAR(o.worldPosition(), 12.5f, 75.f, 0.f, 1e-3);
  frames(30);
  EXPECT_EQ(l.done, 1);
  // Kinds are independent: a scale does not replace a move.
  tween::moveTo(o, 0.f, 0.f, args(1));
  tween::scaleTo(o, Vec3{2, 2, 2}, args(1));
  EXPECT_EQ(tween::count(w), 2u);
}

TEST_F(Tween, MoveSetsWorldXYAndLeavesZAndMissingAxes) {
  auto& parent = w.createObject("P");
  parent.setLocalPosition({100, 0, 3});
  parent.setLocalScale({2, 2, 1});
  auto& o = w.createObject("O", &parent);
  o.setLocalPosition({10, 10, 5});
  tween::moveTo(o, 300.f, -50.f, args(0.5));
  frames(30);
  // The target is in world units although the parent is offset and scaled: local x must become
  // (300 - 100) / 2 = 100. World z stays 3 + 5 = 8.
  EXPECT_VEC3_NEAR(o.worldPosition(), 300.f, -50.f, 8.f, 1e-3);
  EXPECT_FLOAT_EQ(o.localPosition().z, 5);
  // A missing axis keeps its present value, so x remains at the 300 reached above.
  tween::moveTo(o, std::nullopt, 70.f, args(0.5));
  frames(30);
  EXPECT_VEC3_NEAR(o.worldPosition(), 300.f, 70.f, 8.f, 1e-3);
}

TEST_F(Tween, RotateToTakesTheShorterArcAndKeepsXAndY) {
  struct Case {
    float from, to, halfway, end;  // local z angles
  };
  // Angles are not wrapped into 0 to 360. From 350 to 10 the shorter way is +20, so the angle
  // passes 360 and ends at 370; from 720 to 0 there is nothing to turn, so it stays at 720.
  const Case cases[] = {
      {0, -3, -1.5f, -3},
      {350, 10, 360, 370},
      {10, 350, 0, -10},
      {720, 0, 720, 720},
      {90, 270, 180, 270},  // half a turn either way: goes forward
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    auto& o = w.createObject("O");
    o.setLocalEuler({30, 40, c.from});
    tween::rotateTo(o, c.to, args(1));
    frames(30);
    EXPECT_NEAR(o.localEuler().z, c.halfway, 1e-3);
    frames(30);
    EXPECT_NEAR(o.localEuler().z, c.end, 1e-3);
    EXPECT_EQ(o.localEuler().x, 30);
    EXPECT_EQ(o.localEuler().y, 40);
  }
  // The target is a world angle: under a parent turned by 90 the local
  // angle goes to -90.
  auto& parent = w.createObject("P");
  parent.setLocalEuler({0, 0, 90});
  auto& child = w.createObject("C", &parent);
  // The child's world angle starts at 90, so reaching 0 takes a turn of -90 from its local 0.
  tween::rotateTo(child, 0, args(0.5));
  frames(30);
  EXPECT_NEAR(child.localEuler().z, -90, 1e-3);
}

TEST_F(Tween, LoopRestartsAndPingPongTurnsBackForever) {
  auto& looped = w.createObject("L");
  auto& pingPong = w.createObject("P");
  auto& l1 = looped.attach<Listener>();
  auto& l2 = pingPong.attach<Listener>();
  tween::rotateBy(looped, Vec3{0, 0, 1}, args(1, Ease::linear, LoopType::loop, "Done"));
  tween::rotateBy(pingPong, Vec3{0, 0, 1}, args(1, Ease::linear, LoopType::pingPong, "Done"));
  frames(75);
  EXPECT_NEAR(looped.localEuler().z, 90, 1e-2);
  EXPECT_NEAR(pingPong.localEuler().z, 270, 1e-2);
  frames(60);
  EXPECT_NEAR(looped.localEuler().z, 90, 1e-2);
  EXPECT_NEAR(pingPong.localEuler().z, 90, 1e-2);
  frames(600);
  EXPECT_NEAR(looped.localEuler().z, 90, 1e-2) << "no drift over many cycles";
  EXPECT_NEAR(pingPong.localEuler().z, 90, 1e-2);
  EXPECT_EQ(l1.done + l2.done, 0) << "loops never end by themselves";
  EXPECT_EQ(tween::count(w), 2u);
}

TEST_F(Tween, PauseHoldsAndResumeContinuesOptionallyWithChildren) {
  auto& parent = w.createObject("P");
  auto& child = w.createObject("C", &parent);
  // The two moves use different axes, so the child's y shows its own tween alone, undisturbed by
  // the parent's motion. Both run at one unit per frame.
  tween::moveTo(parent, 60.f, std::nullopt, args(1));
  tween::moveTo(child, std::nullopt, 60.f, args(1));
  frames(15);
  tween::pause(parent);
  frames(15);
  EXPECT_NEAR(parent.worldPosition().x, 15, 1e-3);
  EXPECT_NEAR(child.worldPosition().y, 30, 1e-3) << "children run on unless included";
  // The parent is already paused; this call adds the child. A single resume then frees both, so
  // pauses do not stack.
  tween::pause(parent, true);
  frames(15);
  EXPECT_NEAR(child.worldPosition().y, 30, 1e-3);
  tween::resume(parent, true);
  frames(15);
  // Paused time does not count: the parent goes on from 15 and the child from 30, each by 15
  // frames.
  EXPECT_NEAR(parent.worldPosition().x, 30, 1e-3);
  EXPECT_NEAR(child.worldPosition().y, 45, 1e-3);
}

TEST_F(Tween, StopEndsWithoutRestoringOrCompleting) {
  auto& parent = w.createObject("P");
  auto& child = w.createObject("C", &parent);
  auto& l = child.attach<Listener>();
  auto& other = w.createObject("Other");
  tween::scaleTo(parent, Vec3{3, 3, 3}, args(1));
  tween::rotateBy(child, Vec3{0, 0, 1}, args(1, Ease::linear, LoopType::none, "Done"));
  tween::moveTo(other, 60.f, 0.f, args(1));
  frames(30);
  tween::stop(parent);
  frames(60);
  EXPECT_VEC3_NEAR(parent.localScale(), 2.f, 2.f, 2.f, 1e-4);
  EXPECT_NEAR(child.localEuler().z, 180, 1e-3);
  EXPECT_EQ(l.done, 0);
  EXPECT_EQ(other.worldPosition().x, 60.f);

  tween::moveTo(other, 0.f, 0.f, args(1));
  tween::scaleTo(child, Vec3{0, 0, 0}, args(1));
  tween::stopAll(w);
  EXPECT_EQ(tween::count(w), 0u);
  frames(30);
  EXPECT_EQ(other.worldPosition().x, 60.f);
}

TEST_F(Tween, TweensEndWithTheirObjectAndSkipDestroyedCompletionTargets) {
  auto& view = w.createObject("View");
  auto& tool = w.createObject("Tool", &view);
  auto& keeper = w.createObject("Keeper");
  auto& keeperListener = keeper.attach<Listener>();
  auto& gone = w.createObject("Gone");
  gone.attach<Listener>();
  tween::moveTo(tool, 100.f, 0.f, args(1, Ease::linear, LoopType::none, "Done"));
  tween::scaleTo(view, Vec3{2, 2, 2}, args(1, Ease::linear, LoopType::pingPong));
  const rt::TweenArgs toGone = args(0.5, Ease::linear, LoopType::none, "Done", &gone);
  tween::scaleTo(keeper, std::nullopt, toGone);
  frames(10);
  w.destroy(view);
  w.destroy(gone);
  frames(1);
  EXPECT_EQ(tween::count(w), 1u);
  frames(60);  // the keeper's timer ends with nobody left to call
  EXPECT_EQ(tween::count(w), 0u);
  // Arguments kept across frames that name a freed target: still nobody,
  // not the tweened object in its place.
  tween::scaleTo(keeper, std::nullopt, toGone);
  frames(60);
  EXPECT_EQ(keeperListener.done, 0);

  // A new object that happens to reuse a freed address starts clean.
  auto& fresh = w.createObject("Fresh");
  EXPECT_FALSE(tween::isRunning(fresh, TweenKind::Move));
}

TEST_F(Tween, ShakeAndPunchStayNearTheOriginAndReturnToIt) {
  auto& shaken = w.createObject("S");
  auto& punched = w.createObject("P");
  shaken.setLocalPosition({10, 20, 0});
  punched.setLocalPosition({-5, 0, 1});
  tween::shake(shaken, Vec3{2, 3, 0}, args(1, Ease::easeInCubic));
  tween::punch(punched, Vec3{4, 0, 0}, args(1));
  float maxShake = 0, maxPunch = 0;
  // Stops one frame before the end, so the bounds are checked in flight and the exact return is
  // checked on the 60th frame.
  for (int i = 0; i < 59; ++i) {
    frames(1);
    const Vec3 s = shaken.localPosition() - Vec3{10, 20, 0};
    EXPECT_LE(std::fabs(s.x), 2.f);
    EXPECT_LE(std::fabs(s.y), 3.f);
    EXPECT_EQ(s.z, 0.f);
    maxShake = std::max(maxShake, std::fabs(s.x));
    maxPunch = std::max(maxPunch, std::fabs(punched.localPosition().x + 5));
    EXPECT_EQ(punched.localPosition().y, 0.f);
  }
  // Lower bounds, because a tween that never moved its object would pass all the checks above.
  EXPECT_GT(maxShake, 0.5f);
  EXPECT_GT(maxPunch, 1.f);
  EXPECT_LE(maxPunch, 4.f);
  frames(1);
  EXPECT_EQ(shaken.localPosition(), (Vec3{10, 20, 0}));
  EXPECT_EQ(punched.localPosition(), (Vec3{-5, 0, 1}));
}

// A step timed to the end of a slide runs before the tweens of its frame;
// it must still see the slide's final pose, not the pose one frame short.
TEST_F(Tween, AStepInTheFrameASlideEndsSeesItsFinalPose) {
  auto& mover = w.createObject("Trap");
  auto& parent = w.createObject("Content");
  auto& marker = w.createObject("DoorEnd");
  auto& follower = w.createObject("Door");
  mover.setLocalPosition({-200, 160, 0});
  marker.setParent(&parent);
  marker.setLocalPosition({50, 10, 0});
  follower.setLocalPosition({0, -100, 0});
  auto& chain = w.createObject("View").attach<Chain>();
  chain.mover = &mover;
  chain.parent = &parent;
  chain.marker = &marker;
  chain.follower = &follower;
  chain.callLater("Start", 0);
  frames(1);

  frames(30);
  EXPECT_VEC3_NEAR(chain.seenAtShake, -405.f, 0.f, 0.f, 1e-3);
  frames(31);
  // The shake returns to where the slide ended.
  EXPECT_VEC3_NEAR(mover.worldPosition(), -405.f, 0.f, 0.f, 1e-3);

  frames(150 - 61 + 60 + 1);
  EXPECT_VEC3_NEAR(chain.markerAtFollow, 350.f, 10.f, 0.f, 1e-3);
  EXPECT_VEC3_NEAR(follower.worldPosition(), 350.f, 10.f, 0.f, 1e-3);
  EXPECT_VEC3_NEAR(follower.worldPosition(), marker.worldPosition().x, marker.worldPosition().y, 0.f, 1e-3);
}

// Reads its object's scale each frame, before the frame's tweens, and
// notes the frame its scale tween completes in.
struct PoseWatch : rt::Component {
  RT_COMPONENT(PoseWatch)
 public:
  std::vector<float> seen;  // the scale's x in each frame's everyFrame
  int endedAt = -1;         // index into seen of the completion's frame
  void everyFrame() override { seen.push_back(object().localScale().x); }
  void Ended() { endedAt = static_cast<int>(seen.size()) - 1; }
};

RT_TYPE_BEGIN(PoseWatch)
  RT_METHOD(Ended)
RT_TYPE_END

// Whatever runs beside it (a long loop, tweens far from their end) and
// whatever its frames are like (paused near its end, a long frame carrying
// it past the end, a late request), a tween's end pose is in place before
// the steps of the frame it ends in, and not a frame earlier.
TEST_F(Tween, TheEndPoseIsThereFromTheStartOfTheEndingFrameWhateverRunsBeside) {
  struct Case {
    const char* what;
    int startAfter;     // frames of 1/60 s before the request
    double time;        // the tween's time
    int pauseAt = -1;   // frames after the request it is paused for `pausedFor`
    int pausedFor = 0;
    int longFrameAt = -1;  // frame after the request that lasts 0.4 s
  };
  const Case cases[] = {
      {"alone beside a long loop", 0, 0.5},
      {"requested while others run far from their end", 40, 0.25},
      {"paused in the frame before its end, then resumed", 3, 0.5, 29, 20},
      {"carried past its end by one long frame", 5, 2.0, -1, 0, 100},
      {"shorter than a frame", 7, 0.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::World world;
    auto& spinner = world.createObject("Spinner");
    auto& far = world.createObject("Far");
    tween::rotateBy(spinner, Vec3{0, 0, 1}, args(3, Ease::linear, LoopType::loop));
    tween::moveTo(far, 500.f, 0.f, args(100));
    auto& o = world.createObject("O");
    auto& watch = o.attach<PoseWatch>();
    auto step = [&](double dt) { world.step(dt, dt); };
    for (int i = 0; i < c.startAfter; ++i) step(kDt);
    watch.seen.clear();
    tween::scaleTo(o, Vec3{5, 5, 1}, args(c.time, Ease::linear, LoopType::none, "Ended"));
    for (int f = 0; watch.endedAt < 0 && f < 400; ++f) {
      if (f == c.pauseAt) tween::pause(o);
      if (f == c.pauseAt + c.pausedFor) tween::resume(o);
      step(f == c.longFrameAt ? 0.4 : kDt);
    }
    ASSERT_GE(watch.endedAt, 0) << "the tween never ended";
    EXPECT_FLOAT_EQ(watch.seen[watch.endedAt], 5.f) << "the ending frame's steps saw its end pose";
    if (watch.endedAt > 0) EXPECT_LT(watch.seen[watch.endedAt - 1], 5.f) << "and the frame before did not";
  }
}

}  // namespace
