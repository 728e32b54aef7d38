#include "app/lib/engine.h"

#include "app/lib/asset_paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/game_types.h"
#include "core/language_choice.h"
#include "core/turn_device_notice.h"
#include "services/send_notification.h"
#include "platform/analytics/analytics.h"
#include "platform/notify/notify.h"
#include "platform/share/share.h"
#include "platform/audio/audio.h"
#include "platform/capture/capture.h"
#include "platform/net/net.h"
#include "platform/register_platform.h"
#include "platform/drawing_libraries/drawing_libraries.h"
#include "platform/json/json_read.h"
#include "platform/lang/languages.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/sdk/event_queue.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

#if __has_include("platform/system/log_file.h")
#include "platform/system/log_file.h"
#define PAWCLINIC_HAVE_LOG_FILE 1
#endif

namespace fs = std::filesystem;

namespace app {

namespace {
constexpr rt::DateTime kHeadlessDate{2024, 1, 1, 12, 0, 0};
}  // namespace

std::string defaultAssetsDir() { return gameAssets().assetsDir; }
std::string defaultPicturesDir() { return gameAssets().bundledDir + "/pictures"; }

float minTouchSize(const rt::SystemServices& services) {
  const std::string v = services.config("touch.minSize", "144");
  char* end = nullptr;
  const float size = std::strtof(v.c_str(), &end);
  if (end == v.c_str() || *end != '\0' || !(size >= 0) || size > 1000) return kChildTouchSize;
  return size;
}

void registerAllTypes(rt::TypeRegistry& types) {
  rt::registerPlatformTypes(types);
  game::registerAllTypes(types);
}

std::shared_ptr<rt::TemplateLibrary> loadTemplates(const rt::TypeRegistry& types,
                                                   const std::string& assetsDir,
                                                   rt::AssetNames names) {
  const std::string folder = assetsDir + "/templates";
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw StartupError(folder + ": template folder not found (is --assets right?)");
  auto lib = std::make_shared<rt::TemplateLibrary>(types, std::move(names));
  lib->loadFolder(folder);
  return lib;
}

std::vector<std::string> loadSceneList(const std::string& assetsDir,
                                       const rt::TemplateLibrary& templates) {
  const std::string file = assetsDir + "/config/scenes.json";
  std::ifstream in(file);
  if (!in)
    throw StartupError(file + ": the scene list is missing (a JSON array of template names, "
                              "scene 0 first)");
  std::stringstream ss;
  ss << in.rdbuf();
  const rt::JsonRead read = rt::readJson(ss.str());
  if (!read.ok()) throw StartupError(file + ": " + read.problem);
  const nlohmann::json& j = read.value;
  if (!j.is_array() || j.empty())
    throw StartupError(file + ": expected a non-empty JSON array of template names");
  std::vector<std::string> scenes;
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_string())
      throw StartupError(file + ": scene " + std::to_string(i) + ": expected a template name");
    const std::string name = j[i].get<std::string>();
    if (!templates.has(name))
      throw StartupError(file + ": scene " + std::to_string(i) + ": no template named '" + name + "'");
    scenes.push_back(name);
  }
  return scenes;
}

namespace {

// Analytics (shipped settings, then the studio's or a tester's file in the
// data folder), screen capture and sharing, reminders.
void configureServices(rt::World& w, const EngineOptions& options, const rt::Paths& paths) {
  rt::AnalyticsSettings analytics;
  for (const std::string& f : {options.assetsDir + "/config/analytics.json", paths.dataDir + "/analytics.json"})
    if (std::string problem = analytics.readFile(f); !problem.empty()) throw StartupError(problem);
  w.system<rt::Analytics>().configure(analytics, paths.dataDir);
  w.system<rt::ShareService>().setExternal(!options.headless);
  // Real desktop timers only in a window and when the settings ask for them.
  const bool timers = !options.headless && w.system<rt::SystemServices>().config("reminders.desktopTimers") == "true";
  w.system<rt::NotificationService>().configure(options.assetsDir + "/icons", timers);
}

void removeOldTemporaries(rt::World& w, const std::string& dataDir) {
  auto is = [](std::vector<std::string> names) {
    return [names = std::move(names)](const std::string& n) {
      return std::find(names.begin(), names.end(), n) != names.end();
    };
  };
  const auto photo = [](const std::string& n) {
    return n.rfind("TempImages", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0;
  };
  std::vector<std::string> removed;
  auto sweep = [&](const std::string& sub, const std::function<bool(const std::string&)>& ours) {
    for (std::string& n : rt::removeStrayTemporaries(dataDir + sub, ours))
      removed.push_back(sub.empty() ? n : sub.substr(1) + "/" + n);
  };
  sweep("", is({"preferences.json"}));
  sweep("/analytics", is({"identity.json", "queue.jsonl", "queue.sent"}));
  sweep("/PhotoHarbour", photo);
  if (removed.empty()) return;
  std::string names;
  for (const auto& n : removed) names += (names.empty() ? "" : ", ") + n;
  w.log().info("removed " + std::to_string(removed.size()) +
               " temporary file(s) left by interrupted writes: " + names);
}

// The command line's choice, else the setting render.accelerated; a value
// that is not auto, on or off is named in a warning and auto is used.
rt::AcceleratedRenderer acceleratedRenderer(rt::World& w, std::optional<rt::AcceleratedRenderer> given) {
  if (given) return *given;
  const std::string value = w.system<rt::SystemServices>().config("render.accelerated", "auto");
  if (const auto parsed = rt::parseAcceleratedRenderer(value)) return *parsed;
  w.log().warning("settings: render.accelerated is '" + value + "', not auto, on or off: auto is used");
  return rt::AcceleratedRenderer::Auto;
}

#ifndef PAWCLINIC_HAVE_LOG_FILE
void echoToStderr(const rt::LogLine& line) {
  if (line.level == rt::LogLevel::Info) return;
  std::fprintf(stderr, "pawclinic: %s: %s\n", rt::toString(line.level), line.text.c_str());
}
#endif

}  // namespace

Engine::Engine(const EngineOptions& options) : options_(options) {
  // The renderer's SDL_image and SDL_ttf load on a thread of their own
  // while the templates below are read.
  rt::loadDrawingLibrariesAhead();
  if (!options_.headless) rt::openSoundLibraryAhead();
  const rt::Paths paths = findPlaces();
  const std::string fontFile = findFont({options_.assetsDir, options_.bundledDir});
  openWorld(paths);
  loadContent();

  // Temporary copies that interrupted writes of an earlier run left (a
  // kill, a power cut): the save, the analytics state, the album's photos.
  // Only this game writes in its data folder, so none is still wanted.
  removeOldTemporaries(*world_, paths.dataDir);

  openStores(paths);
  openAds(paths);
  openServices(paths);
  openOutput(paths, fontFile);

  if (options_.start) start();
}

// Where things are: the assets beside the program (or a development
// build's folders), the user's folders, or everything in --data-dir.
rt::Paths Engine::findPlaces() {
  if (options_.assetsDir.empty()) options_.assetsDir = defaultAssetsDir();
  if (options_.picturesDir.empty()) options_.picturesDir = options_.assetsDir + "/pictures";
  if (options_.bundledDir.empty()) options_.bundledDir = gameAssets().bundledDir;
  rt::Paths paths = rt::Paths::defaults(options_.assetsDir);
  if (!options_.dataDir.empty()) {
    paths.dataDir = options_.dataDir;
    paths.cacheDir = options_.dataDir + "/cache";
    paths.logDir = options_.dataDir;
  }
  options_.dataDir = paths.dataDir;
  return paths;
}

// The world, its random numbers and wall clock, and the log.
void Engine::openWorld(const rt::Paths& paths) {
  world_ = std::make_unique<rt::World>();
  rt::World& w = *world_;
  w.makeCurrent();
  w.random().reseed(options_.seed);
  // Headless runs never read the clock on the wall: the local date and
  // time (photo names) start at a fixed moment and run with game time, so
  // two runs of one script name their photos alike. A script's `clock`
  // command sets another moment.
  if (options_.headless) w.system<rt::WallClock>().fix(kHeadlessDate);

  // The log first, so that everything below can report.
  if (options_.echoLog) {
#ifdef PAWCLINIC_HAVE_LOG_FILE
    rt::attachLogFile(w.log(), paths.logFile());
#else
    (void)paths;
    w.log().setSink(echoToStderr);
#endif
  }
  w.log().info("seed " + std::to_string(options_.seed));
  w.log().info("assets " + options_.assetsDir + ", pictures " + options_.picturesDir +
               ", font and theme sounds " + options_.bundledDir);
}

// The language tables of <assets>/lang; the keys of the reference, which
// templates are checked against. An assets folder without tables (a test's
// small stage) shows keys as they are.
std::set<std::string> Engine::loadLanguages(rt::World& w, const std::string& assetsDir) {
  const std::string folder = assetsDir + "/lang";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    w.log().info(folder + ": no language tables; texts show their keys");
    return {};
  }
  rt::Languages& languages = w.system<rt::Languages>();
  if (std::string problem = languages.loadFolder(folder); !problem.empty()) throw StartupError(problem);
  std::set<std::string> keys;
  for (const auto& [key, text] : languages.available().front()->texts) keys.insert(key);
  w.log().info("languages " + languages.codeList());
  return keys;
}

// Types, templates (checked against the sound clips there are) and the
// scene list. Picture names are checked when the pictures are built; one
// that is missing at run time is drawn as a placeholder with a warning, so
// the game still starts.
void Engine::loadContent() {
  rt::World& w = *world_;
  registerAllTypes(types_);
  const std::string soundsDir = options_.assetsDir + "/sounds";
  rt::AssetNames names;
  names.clips = rt::clipNames(soundsDir);
  names.textKeys = loadLanguages(w, options_.assetsDir);
  templates_ = loadTemplates(types_, options_.assetsDir, std::move(names));
  w.setTemplates(templates_);
  const std::string sceneFile = options_.assetsDir + "/config/scenes.json";
  std::error_code ec;
  if (!options_.sandbox || fs::exists(sceneFile, ec))
    w.setSceneList(loadSceneList(options_.assetsDir, *templates_));
}

// The player's stores and the system services' settings. An uncaught
// exception still saves the preferences before the process ends.
void Engine::openStores(const rt::Paths& paths) {
  rt::World& w = *world_;
  rt::installCrashSave();
  w.system<rt::Preferences>().open(paths.dataDir + "/preferences.json");
  w.system<rt::RemoteSettings>().open(paths.dataDir + "/remote_settings.json");
  auto& services = w.system<rt::SystemServices>();
  services.paths = paths;
  std::string configProblem;
  services.loadConfig(options_.assetsDir + "/config/settings.json", &configProblem);
  if (!configProblem.empty()) throw StartupError(configProblem);
  // The data folder's settings, when there are any, go over the shipped
  // ones (a tester or a parent switching the additions off).
  std::error_code ec;
  if (const std::string own = paths.dataDir + "/settings.json"; fs::exists(own, ec)) {
    services.loadConfig(own, &configProblem);
    if (!configProblem.empty()) throw StartupError(configProblem);
  }
}

// The language of this run (--lang, the stored choice, the setting, the
// locale), and the setting's changes from now on, which act at once.
void Engine::chooseLanguage() {
  rt::World& w = *world_;
  if (!w.system<rt::Languages>().loaded()) return;
  game::LanguageStart start;
  start.forced = options_.language;
  start.preferred = options_.preferredLanguages ? *options_.preferredLanguages : rt::desktopLanguages();
  if (std::string problem = game::chooseStartLanguage(w, start); !problem.empty()) throw StartupError(problem);
  w.system<rt::SystemServices>().onConfig(game::kLanguageSetting, [&w, preferred = start.preferred](const std::string& v) {
    game::applyLanguageSetting(w, v, preferred);
  });
}

// The ad layer: identifiers, the simulated networks (the shipped
// settings, then the data folder's), the overlay that draws the ads.
void Engine::openAds(const rt::Paths& paths) {
  rt::World& w = *world_;
  auto& services = w.system<rt::SystemServices>();
  std::error_code ec;
  if (fs::exists(options_.assetsDir + "/config/ads.json", ec))
    services.loadConfig(options_.assetsDir + "/config/ads.json");
  if (options_.adInspector) services.setConfig("ads.inspector", "true");
  auto& adSim = w.system<rt::AdSimulation>();
  for (const std::string& f : {options_.assetsDir + "/config/ads_simulation.json", paths.dataDir + "/ads_simulation.json"})
    if (std::string problem = adSim.loadFile(f); !problem.empty()) throw StartupError(problem);
  if (options_.scenario) adSim.applyProfile("scenario");
  if (options_.realPing) w.system<rt::Network>().useRealPing(true);
  w.system<rt::MainThreadQueue>().onError = [&w](const std::string& e) {
    w.log().warning("ad SDK event failed: " + e);
  };
  rt::AdOverlay::install(w);
}

// Opening links, pausing away from the window, analytics, sharing and
// reminders, and the minimum touch size.
void Engine::openServices(const rt::Paths& paths) {
  rt::World& w = *world_;
  auto& services = w.system<rt::SystemServices>();
  services.setOpenExternally(!options_.headless);
  // Away from the window, the game holds its clock and its sounds, and
  // goes on where it was when the focus comes back ("pause.onFocusLoss" =
  // "false": it plays on unseen). Read at each change, so a script's
  // setting counts.
  services.onFocus([&w, &services](bool focused) {
    const bool pause = !focused && services.config("pause.onFocusLoss", "true") != "false";
    if (pause == w.clock().away()) return;
    w.clock().setAway(pause);
    w.system<rt::Audio>().setSuspended(pause);
    w.log().info(pause ? "focus lost: the game is paused" : "focus back: the game goes on");
  });
  configureServices(w, options_, paths);
  // The reminders are scheduled long after the start; a broken list stops
  // the start instead, where its line can be seen.
  if (std::string text; rt::readFile(options_.assetsDir + "/config/reminders.json", text) == rt::ReadResult::Ok) {
    std::vector<game::NotificationData> reminders;
    const rt::Languages& languages = w.system<rt::Languages>();
    const auto known = [&languages](const std::string& key) { return !languages.loaded() || languages.hasKey(key); };
    if (std::string problem = game::SendGNotification::readReminders(options_.assetsDir + "/config/reminders.json",
                                                                     text, reminders, known);
        !problem.empty())
      throw StartupError(problem);
  }
  // Small hands: buttons and tools are touched within at least a square of
  // the minimum touch size. Read at each press, so a script's setting counts.
  w.system<rt::Input>().setMinTouchSize([&services] { return minTouchSize(services); });
}

void Engine::speak(const std::string& code) {
  const std::string soundsDir = options_.assetsDir + "/sounds";
  const std::string folder = options_.bundledDir + "/sounds/voice/" + code;
  world_->system<rt::Audio>().setVoices(code, folder, rt::voiceLines(soundsDir),
                                        rt::spokenClipSeconds(soundsDir, folder));
}

void Engine::reloadVoices() { speak(world_->system<rt::Languages>().current()); }

// Sound (never headless: there the plays are only recorded) and the
// window or headless target. The spoken lines' lengths are known either
// way, so screens wait for them the same in a window and headless.
void Engine::openOutput(const rt::Paths& paths, const std::string& fontFile) {
  rt::World& w = *world_;
  const std::string soundsDir = options_.assetsDir + "/sounds";
  const std::string themeSoundsDir = options_.bundledDir + "/sounds/freedesktop";
  // The spoken lines of the current language, from voice/<code>/, and of
  // each language chosen later, at once.
  rt::Languages& languages = w.system<rt::Languages>();
  speak(languages.current());
  languages.onChange([this](const std::string& code) { speak(code); });
  if (!options_.headless)
    w.system<rt::Audio>().setBackend(rt::openAudioDevice(soundsDir, w.log(), themeSoundsDir));
  rt::WindowOptions win;
  win.headless = options_.headless;
  win.picturesReadWhenAsked = options_.headless && !options_.everyFrameDrawn;
  win.width = options_.windowWidth;
  win.height = options_.windowHeight;
  win.fullscreen = options_.fullscreen;
  win.accelerated = acceleratedRenderer(w, options_.accelerated);
  win.picturesDir = options_.picturesDir;
  win.pictureStoreDir = paths.cacheDir.empty() ? std::string() : paths.cacheDir + "/pictures";
  win.fontFile = fontFile;
  win.iconFile = options_.bundledDir + "/icon.png";
  try {
    renderer_ = rt::Renderer::create(win, w);
  } catch (const std::runtime_error& e) {
    throw StartupError(std::string("cannot open the window: ") + e.what());
  }
}

Engine::~Engine() {
  close();
  renderer_.reset();
  world_.reset();
}

void Engine::start() {
  rt::World& w = *world_;
  // Here rather than in the constructor: a script's first lines (a stored
  // choice, a setting) act before the game starts.
  chooseLanguage();
  // The notice that asks for an upright window to be turned covers every
  // scene and the sandbox.
  if (templates_->has("TurnDeviceNotice")) game::TurnDeviceNotice::install(w);
  if (options_.sandbox) {
    if (!templates_->has("SandboxView"))
      throw StartupError(options_.assetsDir +
                         "/templates: no sandbox view (add a template named \"SandboxView\")");
    w.instantiate("SandboxView");
    return;
  }
  w.loadSceneNow(0);
}

void Engine::close() {
  if (closed_ || !world_) return;
  closed_ = true;
  if (auto* analytics = world_->findSystem<rt::Analytics>()) analytics->stop();
  if (auto* prefs = world_->findSystem<rt::Preferences>()) prefs->save();
}

}  // namespace app
