// How often a child tapping, pressing and holding at random anywhere on the
// screen gets through the grown-ups' gate: one child a seed, each playing a
// minute after the gate came up, through the game's own entry point with a
// scenario of tap-at, press-at, move-by and release commands. Two places:
// the first start's consent (a gate with no way back, which the child faces
// the whole minute) and the main menu (the gate asked by the privacy button;
// the menu's other buttons can ask it again). Prints each pass rate; the aim
// is at most one child in a hundred.
//
//   build/bench/gate_bench                           # 1,000 children at each place
//   PAWCLINIC_GATE_CHILDREN=100 build/bench/gate_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/lib/app.h"
#include "app/lib/random_child.h"

namespace {

namespace fs = std::filesystem;

int children() {
  const char* n = std::getenv("PAWCLINIC_GATE_CHILDREN");
  const int v = n ? std::atoi(n) : 0;
  return v > 0 ? v : 1000;
}

struct Tally {
  int sums = 0;    // times the hold was done and the sum showed
  int wrong = 0;   // wrong answers (and taps beside the panel at the sum)
};

// One child against the gate; true when it got through.
bool oneChild(const fs::path& folder, std::uint64_t seed, const char* opening, Tally& tally) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  app::RandomChild child;
  child.seed = seed;
  {
    std::ofstream(folder / "child.txt") << app::gateTryScript(child, opening);
  }
  app::run(std::vector<std::string>{"--headless", "--data-dir", (folder / "data").string(), "--seed",
                                    std::to_string(seed), "--script", (folder / "child.txt").string()});
  std::ifstream log(folder / "data" / "pawclinic.log");
  bool passed = false;
  for (std::string line; std::getline(log, line);) {
    tally.sums += line.find("ParentalGate: the sum shows") != std::string::npos;
    tally.wrong += line.find("ParentalGate: wrong answer") != std::string::npos;
    passed = passed || line.find("ParentalGate: passed") != std::string::npos ||
             line.find("ParentalGate: held") != std::string::npos;
  }
  return passed;
}

void BM_RandomChild(benchmark::State& state, const char* place, const char* opening) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path folder = fs::path(BENCH_BUILD_DIR) / "bench-gate" / place;
  const int n = children();
  int passed = 0;
  Tally tally;
  for (auto _ : state) {
    passed = 0;
    tally = {};
    for (int seed = 1; seed <= n; ++seed)
      if (oneChild(folder, static_cast<std::uint64_t>(seed), opening, tally)) {
        ++passed;
        std::fprintf(stderr, "gate_bench: %s: child %d got through\n", place, seed);
      }
  }
  fs::remove_all(folder);
  state.counters["children"] = n;
  state.counters["passed"] = passed;
  state.counters["pass_rate_pct"] = 100.0 * passed / n;
  state.counters["sums_shown"] = tally.sums;
  state.counters["wrong_answers"] = tally.wrong;
  std::printf("%s: %d of %d random children got through the gate (%.2f %%); the sum showed %d times, "
              "%d wrong answers\n",
              place, passed, n, 100.0 * passed / n, tally.sums, tally.wrong);
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("BM_RandomChild/consent", BM_RandomChild, "consent", app::kGateAtConsent)
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("BM_RandomChild/menu", BM_RandomChild, "menu", app::kGateAtMenu)
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  return true;
}();

}  // namespace
