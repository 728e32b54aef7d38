// Frame costs of every screen on the software target, every frame drawn:
// one headless autoplay from the first start (splash and consent, the main
// menu, the reception, the five patients with their wrap-ups, back at the
// reception) through the game's own entry point with --frame-stats, at
// 1280 x 720 or at the sizes given:
//
//   screens_bench --size=1920x1080
//   screens_bench --size=1280x720,1920x1080,2560x1440   (one round each)
//
// Each screen's benchmark (BM_ScreenFrames/<size>/<view>) reports its
// frames' update plus draw time: the median (the benchmark's time, the
// steady frames), the 95th and 99th percentiles, the heaviest frame, the
// frames over 8 ms, and the heaviest of the first three frames after the
// screen appeared (a view change); and the textures and pictures the
// drawing let go early on it to stay within its bounds (the frame
// statistics' last column). Every screen also reports how often the picture
// cache had to act on its bounds in the whole round (the log lines it
// writes then) and the bench process's peak memory (the largest round's).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct Frames {
  std::vector<double> total;  // microseconds, in order
  std::vector<double> update, draw;
  double viewChange = 0;      // heaviest of the first frames after each appearance
  long earlyReleases = 0;
};

struct Played {
  Round round;
  std::map<std::string, Frames> screens;
};

void writeRound(const std::filesystem::path& script) {
  std::ofstream out(script);
  out << "until view == MainView within 30\n";
  for (const char* v : {"CatView", "DogView", "BunnyView", "TigerView", "PandaView"})
    out << "until view == " << v << " within 60\nuntil view == ReceptionView within 320\n";
  out << "wait 3\n";
}

std::map<std::string, Frames> readFrames(const std::filesystem::path& stats) {
  std::map<std::string, Frames> out;
  std::ifstream in(stats);
  std::string line, last;
  int sinceChange = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    long frame = 0, released = 0;
    std::string view;
    double update = 0, draw = 0;
    s >> frame >> view >> update >> draw >> released;
    Frames& f = out[view];
    f.total.push_back(update + draw);
    f.update.push_back(update);
    f.draw.push_back(draw);
    f.earlyReleases += released;
    sinceChange = view == last ? sinceChange + 1 : 0;
    last = view;
    if (sinceChange < 3) f.viewChange = std::max(f.viewChange, update + draw);
  }
  return out;
}

// Plays the round once per size, when a benchmark of that size first asks.
const Played& playThrough(const std::string& size) {
  static std::map<std::string, Played> played;
  if (auto it = played.find(size); it != played.end()) return it->second;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(BENCH_BUILD_DIR) / ("bench-screens-" + size);
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path script = folder / "round.txt";
  writeRound(script);
  const fs::path stats = folder / "frames.txt";
  app::run(std::vector<std::string>{"--headless", "--autoplay", "--window", size, "--data-dir",
                                    (folder / "data").string(), "--script", script.string(), "--frame-stats",
                                    stats.string()});
  Played& p = played[size];
  std::ifstream log(folder / "data" / "pawclinic.log");
  for (std::string line; std::getline(log, line);) {
    p.round.texturesLetGo += line.find("pictures: let ") != std::string::npos;
    p.round.picturesForgotten += line.find("pictures: forgot ") != std::string::npos;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  p.round.peakMegabytes = usage.ru_maxrss / 1024.0;
  p.screens = readFrames(stats);
  return p;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

void BM_ScreenFrames(benchmark::State& state, const std::string& size, const std::string& view) {
  const Played& p = playThrough(size);
  auto it = p.screens.find(view);
  if (it == p.screens.end()) {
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
  state.counters["over_8ms"] =
      static_cast<double>(std::count_if(f.total.begin(), f.total.end(), [](double us) { return us > 8000; }));
  state.counters["change_ms"] = ms(f.viewChange);
  state.counters["update_p50_ms"] = ms(percentile(f.update, 0.5));
  state.counters["draw_p50_ms"] = ms(percentile(f.draw, 0.5));
  state.counters["early_releases"] = static_cast<double>(f.earlyReleases);
  state.counters["bound_textures"] = p.round.texturesLetGo;
  state.counters["bound_pictures"] = p.round.picturesForgotten;
  state.counters["process_peak_mb"] = p.round.peakMegabytes;
}

// The sizes of --size=WxH[,WxH...] (taken out of the arguments), or
// 1280 x 720; a malformed one ends the run naming it.
std::vector<std::string> takeSizes(int* argc, char** argv) {
  std::vector<std::string> sizes;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "--size=", 7) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    std::stringstream list(a + 7);
    for (std::string size; std::getline(list, size, ',');) {
      int w = 0, h = 0;
      char x = 0, extra = 0;
      if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 64 || h < 64) {
        std::fprintf(stderr, "screens_bench: --size: '%s' is not a size like 1920x1080\n", size.c_str());
        std::exit(2);
      }
      sizes.push_back(size);
    }
  }
  *argc = kept;
  if (sizes.empty()) sizes.push_back("1280x720");
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> sizes = takeSizes(&argc, argv);
  for (const std::string& size : sizes)
    // SplashScene: the splash and the first start's consent.
    for (const char* v : {"SplashScene", "MainView", "ReceptionView", "CatView", "DogView", "BunnyView",
                          "TigerView", "PandaView"})
      benchmark::RegisterBenchmark(("BM_ScreenFrames/" + size + "/" + v).c_str(), BM_ScreenFrames, size,
                                   std::string(v))
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
