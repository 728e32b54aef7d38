// Frame cost of the renderer on the software target at 1280 x 720: 2,000
// sprites of our own pictures, axis-aligned or turned and scaled.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/headless_renderer.h"
#include "platform/render/render.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace {

// The scene is built once and stays still: the timed loop only draws, so neither setup nor the
// world's step counts in the figure.
void BM_Render2000Sprites(benchmark::State& state) {
  const bool turned = state.range(0) != 0;
  rt::World world;
  auto renderer = bench::headlessRenderer(world);

  const char* pictures[] = {"sparkle", "puff", "button-round", "tray", "arrow-hint"};
  rt::Random& rnd = world.random();
  for (int i = 0; i < 2000; ++i) {
    auto& o = world.createObject("Sprite" + std::to_string(i));
    o.setLocalPosition({rnd.rangef(-900, 900), rnd.rangef(-500, 500), 0});
    const float size = rnd.rangef(64, 160);
    o.setSize({size, size});
    o.setHasRect(true);
    // These extra draws come from the same generator as the positions and sizes, so from the
    // second sprite on the turned scene is laid out differently from the plain one, even with an
    // equal seed.
    if (turned) {
      o.setLocalEuler({0, 0, rnd.rangef(0, 360)});
      const float s = rnd.rangef(0.6f, 1.4f);
      o.setLocalScale({s, s, 1});
    }
    auto& img = o.attach<rt::Image>();
    // Neighbours in creation order get different pictures, 400 sprites to each; the 5 must match
    // the length of the list above.
    img.sprite.name = pictures[i % 5];
    img.color = {1, 1, 1, rnd.rangef(0.5f, 1)};
  }
  world.step(1.0 / 60, 1.0 / 60);
  renderer->render(world);  // pictures rasterised once, before timing
  for (auto _ : state) renderer->render(world);
  // Counts sprites, not frames, so the reported rate is sprites per second.
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Render2000Sprites)->Arg(0)->Arg(1)->ArgName("turned")->Unit(benchmark::kMillisecond);

}  // namespace
