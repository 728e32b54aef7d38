// The engine bootstrap: one world with every component type registered, the
// templates, the scene list, the player's stores, system services, the log,
// audio and the renderer, ready to run its first scene. Used by the
// executable, by tests and by benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "platform/render/render.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"

namespace rt {
struct Paths;
class Preferences;
class RemoteSettings;
class SystemServices;
}  // namespace rt

namespace app {

// A start-up problem the user has to fix (a missing folder or file, a broken
// template). The text is one line naming the file.
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct EngineOptions {
  std::string assetsDir;    // templates/, config/, sounds/; empty: defaultAssetsDir()
  std::string picturesDir;  // the pictures the renderer loads; empty: <assets>/pictures
  std::string bundledDir;   // fonts/, sounds/freedesktop/, icon.png; empty: the game's own
  std::string dataDir;      // preferences and the log; empty: the user's data folder for the
                            // preferences and state folder for the log (rt::Paths::defaults)
  bool headless = true;     // no window, no audio device, pages are only recorded
  std::uint64_t seed = 1;
  bool sandbox = false;     // open "SandboxView" instead of scene 0
  bool fullscreen = false;
  int windowWidth = 1280;
  int windowHeight = 720;
  bool echoLog = true;      // warnings and errors to stderr (and the log file)
  bool start = true;        // open the first scene (or the sandbox) at once
  bool adInspector = false; // open the ad inspector at start
  bool realPing = false;    // real ICMP echoes for the connectivity probe
  bool scenario = false;    // a scenario drives the run (the ad simulation's scenario profile)
  bool everyFrameDrawn = false;  // headless, every frame is drawn and timed (--frame-stats)
  // Whether a window asks for an accelerated renderer; nullopt: the
  // setting render.accelerated (auto unless set).
  std::optional<rt::AcceleratedRenderer> accelerated;
  std::string language;     // --lang: the language of this run, over every other choice
  // The player's language tags, best first (a browser's list); unset: the
  // desktop's locale.
  std::optional<std::vector<std::string>> preferredLanguages;
};

// The game's own assets and pictures: beside the program when installed,
// else the source tree's assets and the pictures built in the build folder.
std::string defaultAssetsDir();
std::string defaultPicturesDir();

// Registers the runtime's and the game's component types.
void registerAllTypes(rt::TypeRegistry& types);

// The smallest touch area of a button or a tool, in reference pixels, from
// the setting "touch.minSize": 144 (96 px at 1280 x 720, about 16 mm on a
// 10-inch tablet) unless set; "0": the pictures' own rectangles. A value
// that is not a number from 0 to 1000 counts as 144.
inline constexpr float kChildTouchSize = 144;
float minTouchSize(const rt::SystemServices& services);

// Loads and checks every template of <assets>/templates. Names of pictures
// and sound clips are checked against `names` (empty sets: not checked).
// Throws rt::TemplateError or StartupError.
std::shared_ptr<rt::TemplateLibrary> loadTemplates(const rt::TypeRegistry& types,
                                                   const std::string& assetsDir,
                                                   rt::AssetNames names = {});

// Reads <assets>/config/scenes.json: template names by scene index.
std::vector<std::string> loadSceneList(const std::string& assetsDir,
                                       const rt::TemplateLibrary& templates);

class Engine {
 public:
  // Builds everything; throws StartupError or rt::TemplateError.
  explicit Engine(const EngineOptions& options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  rt::World& world() { return *world_; }
  rt::Renderer& renderer() { return *renderer_; }
  const rt::TemplateLibrary& templates() const { return *templates_; }
  const EngineOptions& options() const { return options_; }
  const std::string& assetsDir() const { return options_.assetsDir; }
  const std::string& dataDir() const { return options_.dataDir; }

  // Opens scene 0, or the sandbox view; throws StartupError when the
  // sandbox view does not exist.
  void start();
  // Saves the preferences. Safe to call more than once; the destructor
  // calls it too.
  void close();
  // Loads the current language's spoken lines again: the browser's, once
  // their pack has arrived (app/web_main.cpp).
  void reloadVoices();

 private:
  // The steps of the constructor, in the order it takes them.
  rt::Paths findPlaces();
  void openWorld(const rt::Paths& paths);
  void loadContent();
  static std::set<std::string> loadLanguages(rt::World& w, const std::string& assetsDir);
  void openStores(const rt::Paths& paths);
  void chooseLanguage();
  void openAds(const rt::Paths& paths);
  void openServices(const rt::Paths& paths);
  void openOutput(const rt::Paths& paths, const std::string& fontFile);
  void speak(const std::string& code);  // the voice of language `code`

  EngineOptions options_;
  rt::TypeRegistry types_;  // outlives the world, whose templates refer to it
  std::shared_ptr<rt::TemplateLibrary> templates_;
  std::unique_ptr<rt::World> world_;
  std::unique_ptr<rt::Renderer> renderer_;
  bool closed_ = false;
};

}  // namespace app
