// Frame costs of every screen on the software target at 1280 x 720, every
// frame drawn: one headless autoplay from the first start (splash and
// consent, the main menu, the reception, the five patients with their
// wrap-ups, back at the reception) through the game's own entry point with
// --frame-stats. Each screen's benchmark reports its frames' update plus
// draw time: the median (the benchmark's time, the steady frames), the 95th
// and 99th percentiles, the heaviest frame, and the heaviest of the first
// three frames after the screen appeared (a view change). Every screen also
// reports how often the picture cache had to act on its bounds in the whole
// round (the log lines it writes then) and the bench process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/lib/app.h"

namespace {

// The picture cache's log lines about its bounds, and the peak resident
// memory of the process, in the round.
struct Round {
  int texturesLetGo = 0, picturesForgotten = 0;
  double peakMegabytes = 0;
};
Round round;

struct Frames {
  std::vector<double> total;  // microseconds, in order
  std::vector<double> update, draw;
  double viewChange = 0;      // heaviest of the first frames after each appearance
};

const std::map<std::string, Frames>& playThrough() {
  static std::map<std::string, Frames> frames = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(BENCH_BUILD_DIR) / "bench-screens";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path script = folder / "round.txt";
    {
      std::ofstream out(script);
      out << "until view == MainView within 30\n";
      for (const char* v : {"CatView", "DogView", "BunnyView", "TigerView", "PandaView"})
        out << "until view == " << v << " within 60\nuntil view == ReceptionView within 320\n";
      out << "wait 3\n";
    }
    const fs::path stats = folder / "frames.txt";
    app::run(std::vector<std::string>{"--headless", "--autoplay", "--data-dir", (folder / "data").string(),
                                      "--script", script.string(), "--frame-stats", stats.string()});
    {
      std::ifstream log(folder / "data" / "pawclinic.log");
      for (std::string line; std::getline(log, line);) {
        round.texturesLetGo += line.find("pictures: let ") != std::string::npos;
        round.picturesForgotten += line.find("pictures: forgot ") != std::string::npos;
      }
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      round.peakMegabytes = usage.ru_maxrss / 1024.0;
    }
    std::map<std::string, Frames> out;
    std::ifstream in(stats);
    std::string line, last;
    int sinceChange = 0;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream s(line);
      long frame = 0;
      std::string view;
      double update = 0, draw = 0;
      s >> frame >> view >> update >> draw;
      Frames& f = out[view];
      f.total.push_back(update + draw);
      f.update.push_back(update);
      f.draw.push_back(draw);
      sinceChange = view == last ? sinceChange + 1 : 0;
      last = view;
      if (sinceChange < 3) f.viewChange = std::max(f.viewChange, update + draw);
    }
    return out;
  }();
  return frames;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

void BM_ScreenFrames(benchmark::State& state, const std::string& view) {
  const auto& all = playThrough();
  auto it = all.find(view);
  if (it == all.end()) {
    state.SkipWithError("the play-through never showed this screen");
    for (auto _ : state) {
    }
    return;
  }
  const Frames& f = it->second;
  const double median = percentile(f.total, 0.5);
  for (auto _ : state) state.SetIterationTime(median / 1e6);
  auto ms = [](double us) { return benchmark::Counter(us / 1000); };
  state.counters["frames"] = static_cast<double>(f.total.size());
  state.counters["p50_ms"] = ms(median);
  state.counters["p95_ms"] = ms(percentile(f.total, 0.95));
  state.counters["p99_ms"] = ms(percentile(f.total, 0.99));
  state.counters["max_ms"] = ms(percentile(f.total, 1));
  state.counters["change_ms"] = ms(f.viewChange);
  state.counters["update_p50_ms"] = ms(percentile(f.update, 0.5));
  state.counters["draw_p50_ms"] = ms(percentile(f.draw, 0.5));
  state.counters["bound_textures"] = round.texturesLetGo;
  state.counters["bound_pictures"] = round.picturesForgotten;
  state.counters["process_peak_mb"] = round.peakMegabytes;
}

const bool kRegistered = [] {
  // SplashScene: the splash and the first start's consent.
  for (const char* v : {"SplashScene", "MainView", "ReceptionView", "CatView", "DogView", "BunnyView",
                        "TigerView", "PandaView"})
    benchmark::RegisterBenchmark((std::string("BM_ScreenFrames/") + v).c_str(), BM_ScreenFrames,
                                 std::string(v))
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
