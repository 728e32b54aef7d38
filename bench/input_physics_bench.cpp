// Cost of the input and physics stages on a view-sized scene: a tool dragged
// across a grid of static targets, and hit-testing through many images.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/physics/physics.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace {

rt::Object& rectObject(rt::World& w, const std::string& name, rt::Vec2 pos, rt::Vec2 size) {
  auto& o = w.createObject(name);
  o.setLocalPosition({pos.x, pos.y, 0});
  o.setSize(size);
  o.setHasRect(true);
  return o;
}

// One frame of a drag over `targets` static colliders (a patient view has
// a few dozen): the tool moves every frame, contacts begin and end.
void BM_DragOverTargets(benchmark::State& state) {
  rt::World w;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i)
    rectObject(w, "Target", {-800.f + 1600.f * (i % 10) / 9, -400.f + 800.f * (i / 10) / 9.f}, {80, 80})
        .attach<rt::BoxCollider>();
  auto& tool = rectObject(w, "Tool", {0, 0}, {120, 120});
  tool.attach<rt::BoxCollider>();
  tool.attach<rt::RigidBody>();
  double t = 0;
  for (auto _ : state) {
    t += 1.0 / 60;
    tool.setWorldPosition({800 * static_cast<float>(std::sin(t)), 400 * static_cast<float>(std::cos(t * 0.7)), 0});
    w.step(1.0 / 60, 1.0 / 60);
  }
}
BENCHMARK(BM_DragOverTargets)->Arg(10)->Arg(60);

// A press on a crowded canvas: the whole draw order is walked.
void BM_HitTest(benchmark::State& state) {
  rt::World w;
  auto& canvas = w.createObject("Canvas");
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto& o = w.createObject("Image", &canvas);
    o.setLocalPosition({-900.f + (i * 37) % 1800, -500.f + (i * 53) % 1000, 0});
    o.setLocalEuler({0, 0, static_cast<float>(i % 90)});
    o.setSize({100, 60});
    o.attach<rt::Image>();
  }
  auto& in = w.system<rt::Input>();
  float x = 0;
  for (auto _ : state) {
    x = x > 900 ? -900 : x + 13;
    benchmark::DoNotOptimize(in.hitTest({x, 0}));
  }
}
BENCHMARK(BM_HitTest)->Arg(100)->Arg(1000);

}  // namespace
