// The tween step's batching: every curve's batch gives what ease() gives,
// bit for bit; a tween among many (chunks, runs of one curve, paused,
// fresh, ending and looping neighbours) moves exactly as it would alone;
// and a move reads its parent where the tweens before it in the step left
// it, however deep the parent sits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace {

using rt::Ease;
using rt::LoopType;
using rt::Vec3;
namespace tween = rt::tween;

constexpr double kDt = 1.0 / 60;

rt::TweenArgs args(double time, Ease ease = Ease::linear, LoopType loop = LoopType::none) {
  rt::TweenArgs a;
  a.time = time;
  a.ease = ease;
  a.loop = loop;
  return a;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(Vec3 a, Vec3 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }

TEST(EaseBatch, EveryCurveGivesWhatEaseGivesBitForBit) {
  // Inside (0, 1) densely, its ends, outside it, and values that are not
  // numbers; lengths that are not a multiple of the four a batch does at once.
  std::vector<float> t;
  for (int i = 0; i <= 4099; ++i) t.push_back(static_cast<float>(i) / 4099.f);
  for (float x : {0.f, -0.f, 1.f, 1e-30f, 1e-7f, 0.99999994f, -0.5f, 1.5f, -1e30f, 3e38f,
                  std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()})
    t.push_back(x);
  for (std::size_t n : {t.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
    for (int c = 0; c < rt::kEaseCount; ++c) {
      const Ease curve = static_cast<Ease>(c);
      SCOPED_TRACE(testing::Message() << rt::easeName(curve) << ", " << n << " values");
      const std::size_t from = t.size() - n;  // the short runs take the odd values at the end
      std::vector<float> in(t.begin() + static_cast<long>(from), t.end());
      std::vector<float> out(n);
      rt::detail::kEaseBatches[c](in.data(), out.data(), n);
      int wrong = 0;
      for (std::size_t i = 0; i < n && wrong < 3; ++i)
        if (!sameBits(out[i], rt::ease(curve, 0.f, 1.f, in[i]))) {
          ++wrong;
          ADD_FAILURE() << "at t = " << in[i] << ": batch " << out[i] << ", ease " << rt::ease(curve, 0.f, 1.f, in[i]);
        }
    }
  }
}

// One tween of each case, on its own object.
struct Mix {
  int kind;  // 0 scale, 1 move, 2 rotate by, 3 rotate to, 4 punch
  double time;
  Ease ease;
  LoopType loop;
  int startAt;  // frame of the request
  int pauseAt;  // frame it is paused for 20 frames (-1: never)
};

void request(rt::Object& o, const Mix& m) {
  const rt::TweenArgs a = args(m.time, m.ease, m.loop);
  switch (m.kind) {
    case 0: tween::scaleTo(o, Vec3{2, 0.5f, 3}, a); break;
    case 1: tween::moveTo(o, 40.f, -25.f, a); break;
    case 2: tween::rotateBy(o, Vec3{0.25f, 0, 1.5f}, a); break;
    case 3: tween::rotateTo(o, 200.f, a); break;
    default: tween::punch(o, Vec3{3, 1, 0}, a); break;
  }
}

// The cases, in the order their tweens are requested: runs of one curve
// of every length, cut by other curves, over several chunks.
std::vector<Mix> mixes() {
  const double times[] = {0.25, 1.0, 0.0, 2.5, 0.016, 0.7};
  std::vector<Mix> out;
  for (int i = 0; i < 700; ++i) {
    const int run = (i / 7) % 9;  // the curve changes every seven tweens, mostly
    const Ease ease = static_cast<Ease>(run % 3 == 0 ? i % rt::kEaseCount : (run * 5) % rt::kEaseCount);
    out.push_back({i % 5, times[i % 6], ease, static_cast<LoopType>((i / 3) % 3), (i % 11 == 0) ? 12 + i % 30 : 0,
                   (i % 13 == 0) ? 5 + i % 40 : -1});
  }
  return out;
}

TEST(TweenStep, ATweenAmongManyMovesAsItWouldAlone) {
  const std::vector<Mix> cases = mixes();
  rt::World many;
  rt::Object* root = &many.createObject("Root");
  root->setLocalPosition({5, 7, 0});
  std::vector<rt::Object*> objects;
  for (std::size_t i = 0; i < cases.size(); ++i) objects.push_back(&many.createObject("O", i % 2 ? root : nullptr));
  constexpr int kFrames = 160;
  std::vector<std::vector<Vec3>> seen(cases.size());
  for (int f = 0; f < kFrames; ++f) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (cases[i].startAt == f) request(*objects[i], cases[i]);
      if (cases[i].pauseAt == f) tween::pause(*objects[i]);
      if (cases[i].pauseAt >= 0 && cases[i].pauseAt + 20 == f) tween::resume(*objects[i]);
    }
    many.step(kDt, kDt);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      seen[i].push_back(objects[i]->localPosition());
      seen[i].push_back(objects[i]->localScale());
      seen[i].push_back(objects[i]->localEuler());
    }
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "tween " << i << ", " << rt::easeName(cases[i].ease));
    rt::World alone;
    rt::Object* r = &alone.createObject("Root");
    r->setLocalPosition({5, 7, 0});
    rt::Object& o = alone.createObject("O", i % 2 ? r : nullptr);
    for (int f = 0; f < kFrames; ++f) {
      if (cases[i].startAt == f) request(o, cases[i]);
      if (cases[i].pauseAt == f) tween::pause(o);
      if (cases[i].pauseAt >= 0 && cases[i].pauseAt + 20 == f) tween::resume(o);
      alone.step(kDt, kDt);
      const Vec3 now[] = {o.localPosition(), o.localScale(), o.localEuler()};
      bool same = true;
      for (int k = 0; k < 3; ++k) same = same && sameBits(now[k], seen[i][3 * f + k]);
      if (!same) {
        ADD_FAILURE() << "differs from frame " << f;
        break;
      }
    }
  }
}

// A parent (or grandparent) that a tween changes between the moves of two
// of its children in one step: the second child lands on its target.
TEST(TweenStep, AMoveReadsItsParentWhereTheStepLeftIt) {
  enum Change { MoveIt, ScaleIt, TurnIt, PunchIt };
  struct Case {
    const char* what;
    Change change;
    bool grandparent;
  };
  const Case cases[] = {
      {"parent moved", MoveIt, false},     {"parent scaled", ScaleIt, false},
      {"parent turned", TurnIt, false},    {"parent punched", PunchIt, false},
      {"grandparent moved", MoveIt, true}, {"grandparent turned", TurnIt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::World w;
    auto& top = w.createObject("Top");
    auto& parent = w.createObject("Parent", &top);
    parent.setLocalPosition({10, 20, 0});
    auto& first = w.createObject("First", &parent);
    auto& second = w.createObject("Second", &parent);
    rt::Object& changed = c.grandparent ? top : parent;
    // In this order: the first child's move (which makes the parent's
    // matrix), the change, the second child's move.
    tween::moveTo(first, 0.f, 0.f, args(0.5));
    switch (c.change) {
      case MoveIt: tween::moveTo(changed, 300.f, -100.f, args(1)); break;
      case ScaleIt: tween::scaleTo(changed, Vec3{3, 2, 1}, args(1)); break;
      case TurnIt: tween::rotateBy(changed, Vec3{0, 0, 0.5f}, args(1)); break;
      case PunchIt: tween::punch(changed, Vec3{400, 400, 0}, args(1)); break;
    }
    tween::moveTo(second, -50.f, 60.f, args(0.5));
    for (int f = 0; f < 30; ++f) w.step(kDt, kDt);
    EXPECT_FALSE(tween::isRunning(second, rt::TweenKind::Move));
    EXPECT_NEAR(second.worldPosition().x, -50.f, 1e-3);
    EXPECT_NEAR(second.worldPosition().y, 60.f, 1e-3);
  }
}

// Notes its object's world position in each frame's everyFrame, before
// that frame's tweens.
struct WhereWatch : rt::Component {
  RT_COMPONENT(WhereWatch)
 public:
  std::vector<Vec3> seen;
  void everyFrame() override { seen.push_back(object().worldPosition()); }
};

RT_TYPE_BEGIN(WhereWatch)
RT_TYPE_END

TEST(TweenStep, AChildsEndPoseHoldsWhenItsParentsPunchEndsInTheSameFrame) {
  // The frame start lands both: the child's slide through the parent's
  // matrix after the punch has put the parent back, as the step will.
  rt::World w;
  auto& parent = w.createObject("Parent");
  auto& sibling = w.createObject("Sibling", &parent);
  auto& child = w.createObject("Child", &parent);
  auto& watch = child.attach<WhereWatch>();
  tween::moveTo(sibling, 5.f, 5.f, args(0.5));
  tween::punch(parent, Vec3{5000, 5000, 0}, args(0.5));
  tween::moveTo(child, 80.f, -40.f, args(0.5));
  for (int f = 0; f < 30; ++f) w.step(kDt, kDt);
  ASSERT_FALSE(tween::isRunning(child, rt::TweenKind::Move)) << "the slide ends in the 30th frame";
  ASSERT_EQ(watch.seen.size(), 30u);
  const Vec3 atEnd = watch.seen[29];  // the ending frame, before its tweens
  EXPECT_NEAR(atEnd.x, 80.f, 1e-3);
  EXPECT_NEAR(atEnd.y, -40.f, 1e-3);
}

TEST(TweenStep, AMoveUnderAVeryDeepParentLandsOnItsTarget) {
  // Deeper than the ancestors a cached matrix keeps track of: the matrix is
  // made for each move, and a turn of the top still counts.
  rt::World w;
  rt::Object* top = &w.createObject("Top");
  rt::Object* at = top;
  for (int depth = 0; depth < 24; ++depth) {
    at = &w.createObject("Level", at);
    at->setLocalPosition({3, 1, 0});
    at->setLocalEuler({0, 0, 4});
  }
  auto& a = w.createObject("A", at);
  auto& b = w.createObject("B", at);
  tween::moveTo(a, 10.f, 10.f, args(0.5));
  tween::rotateBy(*top, Vec3{0, 0, 0.25f}, args(1));
  tween::moveTo(b, -30.f, 70.f, args(0.5));
  for (int f = 0; f < 30; ++f) w.step(kDt, kDt);
  // (The first move, before the turn in the step, is carried by it.)
  EXPECT_GT(std::fabs(a.worldPosition().x - 10.f), 0.1f);
  EXPECT_NEAR(b.worldPosition().x, -30.f, 2e-3);
  EXPECT_NEAR(b.worldPosition().y, 70.f, 2e-3);
}

}  // namespace
