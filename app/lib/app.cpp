#include "app/lib/app.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <random>

#include "app/lib/autoplay.h"
#include "app/lib/engine.h"
#include "app/lib/loop.h"
#include "app/lib/options.h"
#include "app/lib/scenario.h"
#include "app/lib/state_dump.h"

namespace app {

namespace {

// Autoplay's hands and a script's eyes in one run: autoplay feeds the
// input, then the script's waits and checks run on what it did.
class BothDrivers : public FrameDriver {
 public:
  BothDrivers(FrameDriver& hands, FrameDriver& eyes) : hands_(hands), eyes_(eyes) {}
  bool beforeFrame(rt::World& world) override {
    const bool playing = hands_.beforeFrame(world);
    const bool watching = eyes_.beforeFrame(world);
    return playing && watching;
  }

 private:
  FrameDriver& hands_;
  FrameDriver& eyes_;
};

// A message as one line on the terminal: what came from a file or the
// command line may hold control characters (a new line, a terminal
// escape); they are shown as '?'.
std::string oneLine(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (const auto u = static_cast<unsigned char>(c); u < 0x20 || u == 0x7f) c = '?';
  return out;
}

void errorLine(const std::string& text) { std::fprintf(stderr, "pawclinic: %s\n", oneLine(text).c_str()); }

// --list-pictures / --list-sounds: every name the templates use, sorted,
// one per line; no window, no audio, no data folder.
int listAssets(const Options& o) {
  rt::TypeRegistry types;
  registerAllTypes(types);
  const std::string assets = o.assetsDir.empty() ? defaultAssetsDir() : o.assetsDir;
  auto lib = loadTemplates(types, assets);
  const auto& names = o.listPictures ? lib->spritesUsed() : lib->clipsUsed();
  for (const auto& n : names) std::printf("%s\n", n.c_str());
  if (o.listPictures && o.listSounds)
    for (const auto& n : lib->clipsUsed()) std::printf("%s\n", n.c_str());
  return 0;
}

}  // namespace

int run(const std::vector<std::string>& args) {
  const ParsedOptions parsed = parseOptions(args);
  if (!parsed.ok()) {
    errorLine(parsed.error);
    return 2;
  }
  const Options& o = parsed.options;
  if (o.help) {
    std::fputs(helpText().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::fputs(versionText().c_str(), stdout);
    return 0;
  }
  try {
    if (o.listPictures || o.listSounds) return listAssets(o);

    // The whole script is read first, so that a bad line stops the run
    // before anything starts.
    std::optional<Script> script;
    if (!o.script.empty()) script = loadScript(o.script);

    std::ofstream frameStats;
    if (!o.frameStats.empty()) {
      frameStats.open(o.frameStats, std::ios::trunc);
      if (!frameStats) {
        errorLine("--frame-stats: cannot write " + o.frameStats);
        return 2;
      }
    }

    // Headless means no window and no sound device whatever the
    // environment asks for: SDL's dummy drivers.
    if (o.headless) {
      ::setenv("SDL_VIDEODRIVER", "dummy", 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    EngineOptions eo;
    eo.assetsDir = o.assetsDir;
    if (o.assetsDir.empty()) eo.picturesDir = defaultPicturesDir();
    eo.dataDir = o.dataDir;
    eo.headless = o.headless;
    // Headless runs replay exactly by default; windowed play varies unless
    // a seed is given (the log names the seed used).
    eo.seed = o.seed ? *o.seed : (o.headless ? 1 : std::random_device{}());
    eo.sandbox = o.sandbox;
    eo.fullscreen = o.fullscreen;
    eo.windowWidth = o.windowWidth;
    eo.windowHeight = o.windowHeight;
    eo.start = false;
    eo.adInspector = o.adInspector;
    eo.realPing = o.realPing;
    eo.scenario = script.has_value();
    Engine engine(eo);

    std::optional<ScenarioRunner> runner;
    if (script) {
      runner.emplace(std::move(*script), &engine.renderer());
      runner->runPrelude(engine.world());
    }
    engine.start();
    LoopOptions lo;
    lo.headless = o.headless;
    lo.fps = o.fps;
    lo.maxSeconds = o.maxSeconds;
    if (frameStats.is_open()) lo.frameStats = &frameStats;
    std::optional<AutoPlayer> autoplayer;
    if (o.autoplay) autoplayer.emplace();
    std::optional<BothDrivers> both;
    FrameDriver* driver = runner ? static_cast<FrameDriver*>(&*runner) : nullptr;
    if (autoplayer) {
      if (runner) driver = &both.emplace(*autoplayer, *runner);
      else driver = &*autoplayer;
    }
    runLoop(engine, lo, driver);

    int code = runner ? runner->exitCode() : 0;
    if (code != 0) std::fprintf(stderr, "%s\n", oneLine(runner->message()).c_str());
    if (autoplayer && autoplayer->exitCode() != 0) {
      std::fprintf(stderr, "%s\n", oneLine(autoplayer->message()).c_str());
      if (code == 0) code = autoplayer->exitCode();
    }
    if (!o.stateOut.empty()) {
      std::string error;
      if (!writeStateDump(engine.world(), o.stateOut, &error)) {
        errorLine(o.stateOut + ": cannot write the state: " + error);
        if (code == 0) code = 2;
      }
    }
    return code;
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "%s\n", oneLine(e.what()).c_str());
    return 2;
  } catch (const StartupError& e) {
    errorLine(e.what());
    return 2;
  } catch (const rt::TemplateError& e) {
    errorLine(e.what());
    return 2;
  } catch (const std::exception& e) {
    errorLine(std::string("internal error: ") + e.what());
    return 1;
  }
}

int run(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return run(args);
}

}  // namespace app
