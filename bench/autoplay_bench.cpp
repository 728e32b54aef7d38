// Headless autoplay of one full round of the cycle (cat, dog, bunny, tiger,
// panda, back at the reception), through the game's own entry point with a
// script that only watches: the wall time of a soak run's unit of work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/lib/app.h"

namespace {

void BM_AutoplayOneRound(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(BENCH_BUILD_DIR) / "bench-autoplay";
  fs::create_directories(folder);
  const fs::path script = folder / "one_round.txt";
  {
    std::ofstream out(script);
    out << "set-pref PolicyLink 1\n";
    const char* views[] = {"CatView", "DogView", "BunnyView", "TigerView", "PandaView"};
    for (const char* v : views)
      out << "until view == " << v << " within 60\nuntil view == ReceptionView within 320\n";
  }
  int run = 0;
  for (auto _ : state) {
    const fs::path data = folder / ("data-" + std::to_string(run++));
    fs::remove_all(data);
    const int code = app::run(std::vector<std::string>{
        "--headless", "--autoplay", "--data-dir", data.string(), "--script", script.string()});
    if (code != 0) state.SkipWithError("autoplay did not finish the round");
  }
}
BENCHMARK(BM_AutoplayOneRound)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
