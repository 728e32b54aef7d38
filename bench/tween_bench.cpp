// Per-frame cost of a world with many running tweens, and of one with many
// delayed calls waiting far in the future. The "Objects" baseline is the
// same world without them, so the difference is what the tweens or the
// pending calls add to a frame.
#include <benchmark/benchmark.h>

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace {

constexpr double kDt = 1.0 / 60;

struct Sleeper : rt::Component {
  RT_COMPONENT(Sleeper)
 public:
  void Wake() {}
};

RT_TYPE_BEGIN(Sleeper)
  RT_METHOD(Wake)
RT_TYPE_END

// n objects under a few parents (views hold their objects a level or two
// down).
std::vector<rt::Object*> populate(rt::World& w, int n) {
  std::vector<rt::Object*> out;
  out.reserve(n);
  rt::Object* parent = nullptr;
  for (int i = 0; i < n; ++i) {
    if (i % 100 == 0) parent = &w.createObject("Group");
    out.push_back(&w.createObject("O", parent));
  }
  return out;
}

void startTweens(const std::vector<rt::Object*>& objs) {
  rt::TweenArgs a;
  a.time = 3600;  // never ends during the run
  a.ease = rt::Ease::easeInOutQuad;
  a.loop = rt::LoopType::pingPong;
  for (std::size_t i = 0; i < objs.size(); ++i) {
    rt::Object& o = *objs[i];
    switch (i % 5) {
      case 0: rt::tween::scaleTo(o, rt::Vec3{2, 2, 0}, a); break;
      case 1: rt::tween::moveTo(o, 100.f, 50.f, a); break;
      case 2: rt::tween::rotateBy(o, rt::Vec3{0, 0, 1}, a); break;
      case 3: rt::tween::shake(o, rt::Vec3{2, 2, 0}, a); break;
      case 4: rt::tween::punch(o, rt::Vec3{2, 2, 0}, a); break;
    }
  }
}

void BM_FrameWithObjects(benchmark::State& s) {
  rt::World w;
  populate(w, static_cast<int>(s.range(0)));
  for (auto _ : s) w.step(kDt, kDt);
}
BENCHMARK(BM_FrameWithObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithRunningTweens(benchmark::State& s) {
  rt::World w;
  startTweens(populate(w, static_cast<int>(s.range(0))));
  for (auto _ : s) w.step(kDt, kDt);
  s.counters["tweens"] = static_cast<double>(rt::tween::count(w));
}
BENCHMARK(BM_FrameWithRunningTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The tween stage alone, without the rest of the frame.
void BM_TweenStage(benchmark::State& s) {
  rt::World w;
  startTweens(populate(w, static_cast<int>(s.range(0))));
  w.step(kDt, kDt);
  auto& sys = w.system<rt::TweenSystem>();
  for (auto _ : s) sys.step(w, rt::FramePhase::Tweens);
}
BENCHMARK(BM_TweenStage)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Second argument 0: the same components with nothing scheduled (baseline).
void BM_FrameWithPendingDelayedCalls(benchmark::State& s) {
  rt::World w;
  const bool schedule = s.range(1) != 0;
  for (rt::Object* o : populate(w, static_cast<int>(s.range(0)))) {
    auto& c = o->attach<Sleeper>();
    if (schedule) c.callLater("Wake", 1e6);
  }
  for (auto _ : s) w.step(kDt, kDt);
  s.counters["pending"] = static_cast<double>(w.pendingCallCount());
}
BENCHMARK(BM_FrameWithPendingDelayedCalls)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
