#include "app/lib/app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <random>
#include <thread>

#include "app/lib/autoplay.h"
#include "app/lib/engine.h"
#include "app/lib/loop.h"
#include "app/lib/options.h"
#include "app/lib/scenario.h"
#include "app/lib/state_dump.h"
#include "platform/system/data_folder_lock.h"
#include "platform/system/system.h"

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

// Writes what a run prints as its answer (--help, --version, the lists)
// and makes sure it reached its file: a full disk or a closed pipe is an
// error (exit 1) like any other, never a silent success.
int printed(const std::string& text) {
  errno = 0;
  const bool ok = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (ok) return 0;
  const int why = errno;
  errorLine(std::string("cannot write the output: ") + (why ? std::strerror(why) : "write error"));
  return 1;
}

// --list-pictures / --list-sounds: every name the templates use, sorted,
// one per line; no window, no audio, no data folder.
int listAssets(const Options& o) {
  rt::TypeRegistry types;
  registerAllTypes(types);
  const std::string assets = o.assetsDir.empty() ? defaultAssetsDir() : o.assetsDir;
  auto lib = loadTemplates(types, assets);
  const auto& names = o.listPictures ? lib->spritesUsed() : lib->clipsUsed();
  std::string text;
  for (const auto& n : names) text += n + "\n";
  if (o.listPictures && o.listSounds)
    for (const auto& n : lib->clipsUsed()) text += n + "\n";
  return printed(text);
}

}  // namespace

// What a run holds from its first frame to its end, in the order it is
// built (and torn down in reverse).
struct Session::Parts {
  rt::DataFolderLock lock;  // the data folder, held until the very end
  Options options;
  std::ofstream frameStats;  // --frame-stats
  std::optional<Engine> engine;
  std::optional<ScenarioRunner> runner;
  std::optional<AutoPlayer> autoplayer;
  std::optional<BothDrivers> both;
  std::optional<FrameLoop> loop;
  std::optional<MotionTrace> motion;  // --motion-every
};

namespace {

// The exit code of an error that ended the run, after its line.
int reportError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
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

}  // namespace

Session::Session() : parts_(std::make_unique<Parts>()) {}
Session::~Session() = default;

namespace {

// What the engine is started with, from the command line; `scripted`: a
// scenario script drives the run.
EngineOptions engineOptions(const Options& o, bool scripted) {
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
  eo.scenario = scripted;
  eo.everyFrameDrawn = !o.frameStats.empty();
  if (!o.accelerated.empty()) eo.accelerated = rt::parseAcceleratedRenderer(o.accelerated);
  eo.language = o.language;
  return eo;
}

}  // namespace

std::unique_ptr<Session> Session::start(const std::vector<std::string>& args, int& exitCode,
                                        const SessionTweaks& tweaks) {
  exitCode = 0;
  const ParsedOptions parsed = parseOptions(args);
  if (!parsed.ok()) {
    errorLine(parsed.error);
    exitCode = 2;
    return nullptr;
  }
  const Options& o = parsed.options;
  if (o.help) {
    exitCode = printed(helpText());
    return nullptr;
  }
  if (o.version) {
    exitCode = printed(versionText());
    return nullptr;
  }
  std::unique_ptr<Session> s(new Session());
  Parts& p = *s->parts_;
  p.options = o;
  try {
    if (o.listPictures || o.listSounds) {
      exitCode = listAssets(o);
      return nullptr;
    }

    // The whole script is read first, so that a bad line stops the run
    // before anything starts.
    std::optional<Script> script;
    if (!o.script.empty()) script = loadScript(o.script);

    // One game per data folder: a second start (a double tap on the icon)
    // would write the same save and queue as the first. It hands over to
    // the game already running and ends.
    const std::string dataDir = o.dataDir.empty() ? rt::Paths::defaults(std::string()).dataDir : o.dataDir;
    switch (p.lock.acquire(dataDir)) {
      case rt::DataFolderLock::Outcome::Held:
        break;
      case rt::DataFolderLock::Outcome::HeldByOther: {
        const bool asked = p.lock.askOtherToComeToFront();
        std::printf("pawclinic: already running on %s%s; %s\n", oneLine(dataDir).c_str(),
                    p.lock.other() ? (" (process " + std::to_string(p.lock.other()) + ")").c_str() : "",
                    asked ? "it was asked to bring its window to the front" : "this start ends");
        std::fflush(stdout);
        return nullptr;
      }
      case rt::DataFolderLock::Outcome::Failed:
        throw StartupError(p.lock.error());
    }

    if (!o.frameStats.empty()) {
      p.frameStats.open(o.frameStats, std::ios::trunc);
      if (!p.frameStats) {
        errorLine("--frame-stats: cannot write " + o.frameStats);
        exitCode = 2;
        return nullptr;
      }
    }

    // Headless means no window and no sound device whatever the
    // environment asks for: SDL's dummy drivers.
    if (o.headless) {
      ::setenv("SDL_VIDEODRIVER", "dummy", 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
#ifdef PAWCLINIC_APP_ID
    // On Wayland the dock matches a window with its desktop entry by the
    // window's app id, which SDL takes from this variable (else from the
    // program's name): the entry's name, unless the user set another.
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", PAWCLINIC_APP_ID, 0);
#endif

    EngineOptions eo = engineOptions(o, script.has_value());
    if (tweaks.preferredLanguages) eo.preferredLanguages = tweaks.preferredLanguages;
    Engine& engine = p.engine.emplace(eo);

    if (script) {
      p.runner.emplace(std::move(*script), &engine.renderer());
      p.runner->runPrelude(engine.world());
    }
    engine.start();
    LoopOptions lo;
    lo.headless = o.headless;
    lo.fixedStep = tweaks.fixedStepWithScript && script.has_value();
    lo.fps = o.fps;
    lo.maxSeconds = o.maxSeconds;
    if (p.frameStats.is_open()) lo.frameStats = &p.frameStats;
    if (o.autoplay) p.autoplayer.emplace();
    FrameDriver* driver = p.runner ? static_cast<FrameDriver*>(&*p.runner) : nullptr;
    if (p.autoplayer) {
      if (p.runner) driver = &p.both.emplace(*p.autoplayer, *p.runner);
      else driver = &*p.autoplayer;
    }
    p.loop.emplace(engine, lo, driver);
    if (o.motionEvery > 0) p.motion.emplace(o.motionEvery);
    return s;
  } catch (...) {
    exitCode = reportError(std::current_exception());
    return nullptr;
  }
}

bool Session::frame(bool draw) {
  if (failed_) return false;
  try {
    const bool more = parts_->loop->frame(draw);
    if (parts_->motion && parts_->engine) parts_->motion->afterFrame(parts_->engine->world());
    return more;
  } catch (...) {
    failed_ = reportError(std::current_exception());
    try {
      if (parts_->engine) parts_->engine->close();
    } catch (...) {
    }
    return false;
  }
}

std::chrono::steady_clock::time_point Session::nextFrameAt() const { return parts_->loop->nextFrameAt(); }

void Session::waitForNextFrame() { parts_->loop->waitForNextFrame(); }

bool Session::windowed() const { return !parts_->options.headless; }

rt::World& Session::world() { return parts_->engine->world(); }

void Session::reloadVoices() { parts_->engine->reloadVoices(); }

int Session::finish() {
  if (failed_) return failed_;
  Parts& p = *parts_;
  try {
    int code = p.runner ? p.runner->exitCode() : 0;
    if (code != 0) std::fprintf(stderr, "%s\n", oneLine(p.runner->message()).c_str());
    if (p.autoplayer && p.autoplayer->exitCode() != 0) {
      std::fprintf(stderr, "%s\n", oneLine(p.autoplayer->message()).c_str());
      if (code == 0) code = p.autoplayer->exitCode();
    }
    if (!p.options.stateOut.empty()) {
      std::string error;
      if (!writeStateDump(p.engine->world(), p.options.stateOut, &error, p.motion ? &*p.motion : nullptr)) {
        errorLine(p.options.stateOut + ": cannot write the state: " + error);
        if (code == 0) code = 2;
      }
    }
    return code;
  } catch (...) {
    return reportError(std::current_exception());
  }
}

int run(const std::vector<std::string>& args) {
  int code = 0;
  std::unique_ptr<Session> session = Session::start(args, code);
  if (!session) return code;
  while (session->frame())
    if (session->windowed()) session->waitForNextFrame();
  return session->finish();
}

int run(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return run(args);
}

}  // namespace app
