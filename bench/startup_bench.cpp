// Start-up: from creating the renderer and a world with a few templates to
// the first presented frame (pictures rasterised, texts rendered).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/lib/engine.h"
#include "platform/register_platform.h"
#include "platform/render/render.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"

namespace {

const char* kRoom = R"({"children": [
  {"name": "Background", "rect": [0, 0, 1920, 1080], "image": {"sprite": "bg-clinic"}},
  {"name": "Shelf", "template": "Shelf", "position": [0, -400]},
  {"name": "Side", "rect": [-700, -150, 420, 360], "image": {"sprite": "table-side"}},
  {"name": "Popup", "template": "Popup", "position": [150, 100]}]})";
const char* kShelf = R"({"rect": [0, 0, 1400, 260], "image": {"sprite": "table-bottom"},
  "children": [{"name": "Tray", "rect": [-300, 150, 520, 200], "image": {"sprite": "tray"}}]})";
const char* kPopup = R"({"rect": [0, 0, 900, 640], "image": {"sprite": "panel-popup"}, "children": [
  {"name": "Title", "rect": [0, 150, 760, 200],
   "text": {"text": "Kitty has a thorn in her paw!", "fontSize": 64}},
  {"name": "Next", "rect": [0, -180, 480, 160], "image": {"sprite": "button-wide"}, "button": {},
   "children": [{"name": "Label", "rect": [0, 0, 420, 120],
                 "text": {"text": "Next", "fontSize": 72, "color": [1, 1, 1, 1]}}]},
  {"name": "Hint", "rect": [380, -260, 200, 240], "image": {"sprite": "hand-pointer"}}]})";

void BM_StartupToFirstFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  rt::TypeRegistry types;
  rt::registerPlatformTypes(types);
  rt::WindowOptions options;
  options.headless = true;
  options.width = 1280;
  options.height = 720;
  options.picturesDir = BENCH_SOURCE_DIR "/assets/pictures/svg";
  for (auto _ : state) {
    rt::World world;
    auto lib = std::make_shared<rt::TemplateLibrary>(types);
    lib->addText("Shelf", kShelf);
    lib->addText("Popup", kPopup);
    lib->addText("Room", kRoom);
    world.setTemplates(lib);
    auto renderer = rt::Renderer::create(options, world);
    world.instantiate("Room");
    world.step(1.0 / 60, 1.0 / 60);
    renderer->render(world);
    // Read back: a first frame held for its pictures is drawn whole here.
    rt::Picture frame;
    renderer->readFrame(frame, nullptr);
    benchmark::DoNotOptimize(frame.rgb.data());
  }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();


// The engine started headless on `dataDir`, its first frame drawn and read
// back (a first frame held for its pictures is drawn whole then), and ended.
void startToFirstFrame(const std::string& dataDir) {
  app::EngineOptions o;
  o.headless = true;
  o.dataDir = dataDir;
  o.picturesDir = app::defaultPicturesDir();  // the game's pictures, not placeholders
  o.echoLog = false;
  app::Engine engine(o);
  engine.world().step(1.0 / 60, 1.0 / 60);
  engine.renderer().render(engine.world());
  rt::Picture frame;
  engine.renderer().readFrame(frame, nullptr);
  benchmark::DoNotOptimize(frame.rgb.data());
}

// The game's own start: the engine (templates, stores, audio, renderer),
// the splash scene and its first drawn frame, headless at 1280 x 720.
// Compare with bare_sdl_bench's BM_BareSdlStartupToFirstFrame.
void BM_GameStartupToFirstFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  int run = 0;
  for (auto _ : state) {
    startToFirstFrame(BENCH_BUILD_DIR "/bench-startup-" + std::to_string(run++ % 2));
  }
}
BENCHMARK(BM_GameStartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on a first run: no rasterised picture is stored in the cache
// folder yet, so the splash's background is rasterised (and written).
void BM_GameFirstStartupToFirstFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string dataDir = BENCH_BUILD_DIR "/bench-first-startup";
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    std::filesystem::remove_all(dataDir + "/cache/pictures", ec);
    state.ResumeTiming();
    startToFirstFrame(dataDir);
  }
}
BENCHMARK(BM_GameFirstStartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
