// Headless play of the cat, through the game's own entry point, each run in
// a fresh data folder: the seeded scenario the determinism test pins
// (assets/scenarios/cat.txt, about 75 s of game time) and the autoplay round
// from the splash back to the reception (bench/cat_round.txt, about 100 s).
// In one process, so without the program's own start (loading its
// libraries) and end; the README's hyperfine command times whole runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/lib/app.h"

namespace {

namespace fs = std::filesystem;

void play(benchmark::State& state, const std::string& name, std::vector<std::string> args) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path folder = fs::path(BENCH_BUILD_DIR) / "bench-headless";
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path data = folder / (name + "-" + std::to_string(run++));
    fs::remove_all(data);
    std::vector<std::string> a = {"--headless", "--data-dir", data.string()};
    a.insert(a.end(), args.begin(), args.end());
    state.ResumeTiming();
    if (app::run(a) != 0) state.SkipWithError("the play-through did not pass");
  }
  fs::remove_all(folder);
}

void BM_CatScenario(benchmark::State& state) {
  play(state, "cat", {"--seed", "20240611", "--script", std::string(BENCH_SOURCE_DIR) + "/assets/scenarios/cat.txt"});
}
BENCHMARK(BM_CatScenario)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatRoundAutoplay(benchmark::State& state) {
  play(state, "round", {"--autoplay", "--script", std::string(BENCH_SOURCE_DIR) + "/bench/cat_round.txt"});
}
BENCHMARK(BM_CatRoundAutoplay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
