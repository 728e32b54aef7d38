// How a frame's cost grows with the number of sprites on the software
// target at 1280 x 720: 62 to 4,000 soap bubbles (the tiger's bath holds
// about 250), standing still or all moving every frame, straight or turned
// and scaled. Still sprites may be composed once; moving ones are drawn
// each frame; turned ones go through the triangle filler.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/headless_renderer.h"
#include "platform/render/render.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace {

void BM_Sprites(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool moving = state.range(1) != 0;
  const bool turned = state.range(2) != 0;
  rt::World world;
  auto renderer = bench::headlessRenderer(world);

  rt::Random& rnd = world.random();
  std::vector<rt::Object*> sprites;
  sprites.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto& o = world.createObject("Bubble");
    o.setLocalPosition({rnd.rangef(-900, 900), rnd.rangef(-500, 500), 0});
    const float size = rnd.rangef(48, 112);
    o.setSize({size, size});
    o.setHasRect(true);
    if (turned) {
      o.setLocalEuler({0, 0, rnd.rangef(0, 360)});
      const float s = rnd.rangef(0.7f, 1.3f);
      o.setLocalScale({s, s, 1});
    }
    auto& img = o.attach<rt::Image>();
    img.sprite.name = "tiger-soap-bubble";
    img.color = {1, 1, 1, rnd.rangef(0.6f, 1)};
    sprites.push_back(&o);
  }
  world.step(1.0 / 60, 1.0 / 60);
  renderer->render(world);  // pictures rasterised once, before timing
  int frame = 0;
  for (auto _ : state) {
    if (moving) {
      // Each bubble drifts a pixel a frame, up and back, as a rising bubble does.
      const float dy = (++frame / 60) % 2 ? -1.f : 1.f;
      for (rt::Object* o : sprites) {
        rt::Vec3 p = o->localPosition();
        p.y += dy;
        o->setLocalPosition(p);
      }
      world.step(1.0 / 60, 1.0 / 60);
    }
    renderer->render(world);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Sprites)
    ->ArgsProduct({{62, 250, 1000, 4000}, {0, 1}, {0, 1}})
    ->ArgNames({"sprites", "moving", "turned"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
