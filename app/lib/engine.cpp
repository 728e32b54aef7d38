#include "app/lib/engine.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/game_types.h"
#include "platform/audio/audio.h"
#include "platform/net/net.h"
#include "platform/register_platform.h"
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

#ifndef PAWCLINIC_SOURCE_ASSETS
#define PAWCLINIC_SOURCE_ASSETS "assets"
#endif
#ifndef PAWCLINIC_BUILD_ASSETS
#define PAWCLINIC_BUILD_ASSETS "build/assets"
#endif

namespace fs = std::filesystem;

namespace app {

std::string defaultAssetsDir() { return PAWCLINIC_SOURCE_ASSETS; }
std::string defaultPicturesDir() { return std::string(PAWCLINIC_BUILD_ASSETS) + "/pictures"; }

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
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(ss.str());
  } catch (const nlohmann::json::parse_error& e) {
    throw StartupError(file + ": not valid JSON: " + e.what());
  }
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

// A font for texts: one shipped with the assets, else Debian's Andika or
// Comic Neue. Empty when none is there (the renderer then draws no text).
std::string findFont(const std::string& assetsDir) {
  std::vector<std::string> candidates;
  std::error_code ec;
  const std::string own = assetsDir + "/fonts";
  if (fs::is_directory(own, ec))
    for (auto& e : fs::directory_iterator(own, ec))
      if (e.path().extension() == ".ttf" || e.path().extension() == ".otf")
        candidates.push_back(e.path().string());
  for (const char* f : {"/usr/share/fonts/truetype/andika/Andika-Regular.ttf",
                        "/usr/share/fonts/truetype/andika/Andika-R.ttf",
                        "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf",
                        "/usr/share/fonts/truetype/comic-neue/ComicNeue-Regular.ttf"})
    candidates.emplace_back(f);
  for (auto& c : candidates)
    if (fs::is_regular_file(c, ec)) return c;
  return {};
}

#ifndef PAWCLINIC_HAVE_LOG_FILE
void echoToStderr(const rt::LogLine& line) {
  if (line.level == rt::LogLevel::Info) return;
  std::fprintf(stderr, "pawclinic: %s: %s\n", rt::toString(line.level), line.text.c_str());
}
#endif

}  // namespace

Engine::Engine(const EngineOptions& options) : options_(options) {
  if (options_.assetsDir.empty()) options_.assetsDir = defaultAssetsDir();
  if (options_.picturesDir.empty()) options_.picturesDir = options_.assetsDir + "/pictures";
  rt::Paths paths = rt::Paths::defaults(options_.assetsDir);
  if (!options_.dataDir.empty()) {
    paths.dataDir = options_.dataDir;
    paths.cacheDir = options_.dataDir + "/cache";
  }
  options_.dataDir = paths.dataDir;

  world_ = std::make_unique<rt::World>();
  rt::World& w = *world_;
  w.makeCurrent();
  w.random().reseed(options_.seed);

  // The log first, so that everything below can report.
  if (options_.echoLog) {
#ifdef PAWCLINIC_HAVE_LOG_FILE
    rt::attachLogFile(w.log(), paths.dataDir + "/pawclinic.log");
#else
    w.log().setSink(echoToStderr);
#endif
  }
  w.log().info("seed " + std::to_string(options_.seed));

  // Types, templates (checked against the sound clips there are) and the
  // scene list. Picture names are checked when the pictures are built; one
  // that is missing at run time is drawn as a placeholder with a warning, so
  // the game still starts.
  registerAllTypes(types_);
  const std::string soundsDir = options_.assetsDir + "/sounds";
  rt::AssetNames names;
  names.clips = rt::clipNames(soundsDir);
  templates_ = loadTemplates(types_, options_.assetsDir, std::move(names));
  w.setTemplates(templates_);
  const std::string sceneFile = options_.assetsDir + "/config/scenes.json";
  std::error_code ec;
  if (!options_.sandbox || fs::exists(sceneFile, ec))
    w.setSceneList(loadSceneList(options_.assetsDir, *templates_));

  // The player's stores and the system services.
  w.system<rt::Preferences>().open(paths.dataDir + "/preferences.json");
  w.system<rt::RemoteSettings>().open(paths.dataDir + "/remote_settings.json");
  auto& services = w.system<rt::SystemServices>();
  services.paths = paths;
  services.loadConfig(options_.assetsDir + "/config/settings.json");
  // The ad layer: identifiers, the simulated networks (the shipped
  // settings, then the data folder's), the overlay that draws the ads.
  if (fs::exists(options_.assetsDir + "/config/ads.json", ec))
    services.loadConfig(options_.assetsDir + "/config/ads.json");
  if (options_.adInspector) services.setConfig("ads.inspector", "true");
  auto& adSim = w.system<rt::AdSimulation>();
  adSim.loadFile(options_.assetsDir + "/config/ads_simulation.json");
  adSim.loadFile(paths.dataDir + "/ads_simulation.json");
  if (options_.scenario) adSim.applyProfile("scenario");
  if (options_.realPing) w.system<rt::Network>().useRealPing(true);
  w.system<rt::MainThreadQueue>().onError = [&w](const std::string& e) {
    w.log().warning("ad SDK event failed: " + e);
  };
  rt::AdOverlay::install(w);
  services.setOpenExternally(!options_.headless);

  // Sound (never headless: there the plays are only recorded) and the
  // window or headless target.
  if (!options_.headless) w.system<rt::Audio>().setBackend(rt::openAudioDevice(soundsDir, w.log()));
  rt::WindowOptions win;
  win.headless = options_.headless;
  win.width = options_.windowWidth;
  win.height = options_.windowHeight;
  win.fullscreen = options_.fullscreen;
  win.picturesDir = options_.picturesDir;
  win.fontFile = findFont(options_.assetsDir);
  try {
    renderer_ = rt::Renderer::create(win, w);
  } catch (const std::runtime_error& e) {
    throw StartupError(std::string("cannot open the window: ") + e.what());
  }

  if (options_.start) start();
}

Engine::~Engine() {
  close();
  renderer_.reset();
  world_.reset();
}

void Engine::start() {
  rt::World& w = *world_;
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
  if (auto* prefs = world_->findSystem<rt::Preferences>()) prefs->save();
}

}  // namespace app
