// Start-up cost of the synthesised clips: every recipe rendered once, as
// the audio device does when it opens.
#include <benchmark/benchmark.h>

#include "platform/audio/synth.h"

static void BM_RenderAllRecipes(benchmark::State& state) {
  std::vector<float> out;
  for (auto _ : state) {
    std::size_t samples = 0;
    for (const std::string& name : rt::synth::recipes()) {
      rt::synth::render(name, out);
      samples += out.size();
    }
    benchmark::DoNotOptimize(samples);
  }
}
BENCHMARK(BM_RenderAllRecipes)->Unit(benchmark::kMillisecond);

static void BM_RenderMusic(benchmark::State& state) {
  std::vector<float> out;
  for (auto _ : state) {
    rt::synth::render("music", out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RenderMusic)->Unit(benchmark::kMillisecond);
