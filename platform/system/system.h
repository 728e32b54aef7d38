// Application services: opening pages, quitting, focus, the user's folders,
// and the configuration the front screens read (page addresses).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/scene/world.h"

namespace rt {

// Where the game keeps its files. XDG on Linux; --data-dir overrides.
struct Paths {
  std::string dataDir;    // preferences, screenshots, logs
  std::string cacheDir;   // temporary files
  std::string assetsDir;  // templates, pictures, sounds, config (read-only)
  static Paths defaults(const std::string& assetsDir);
};

class SystemServices : public WorldSystem {
 public:
  explicit SystemServices(World& world);

  // Hands a page address to the system's opener as one argument (never
  // through a shell). Headless runs only record it.
  void openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return opened_; }
  void setOpenExternally(bool on) { external_ = on; }

  void quit();

  // Focus changes from the window (or a script); listeners are called in
  // the order added.
  void focusChanged(bool focused);
  int onFocus(std::function<void(bool)> fn);
  void removeFocusListener(int id);

  // Configuration values (config/settings.json): page addresses and the like.
  void loadConfig(const std::string& file);
  std::string config(const std::string& key, const std::string& def = "") const;
  void setConfig(const std::string& key, const std::string& value) { config_[key] = value; }

  Paths paths;
  int screenSleepTimeout = -1;

 private:
  World& world_;
  bool external_ = false;
  std::vector<std::string> opened_;
  std::map<int, std::function<void(bool)>> focus_;
  int nextFocus_ = 1;
  std::map<std::string, std::string> config_;
};

}  // namespace rt
