// Application services: opening pages, quitting, focus, the user's folders,
// and the configuration the front screens read (page addresses).
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/scene/world.h"

namespace rt {

// Where the game keeps its files. XDG on Linux; --data-dir overrides.
struct Paths {
  std::string dataDir;    // preferences, screenshots
  std::string cacheDir;   // temporary files
  std::string logDir;     // the log and the one before it
  std::string assetsDir;  // templates, pictures, sounds, config (read-only)
  // Data folder: $XDG_DATA_HOME/pawclinic, else ~/.local/share/pawclinic.
  // Cache folder: $XDG_CACHE_HOME/pawclinic, else ~/.cache/pawclinic.
  // Log folder: $XDG_STATE_HOME/pawclinic, else ~/.local/state/pawclinic.
  // Relative XDG values are ignored, as the XDG rules ask.
  static Paths defaults(const std::string& assetsDir);

  // The files the game keeps in its data folder.
  std::string preferencesFile() const { return dataDir + "/preferences.json"; }
  std::string remoteSettingsFile() const { return dataDir + "/remote_settings.json"; }
  std::string logFile() const { return logDir + "/pawclinic.log"; }
};

class SystemServices : public WorldSystem {
 public:
  explicit SystemServices(World& world);
  ~SystemServices() override;

  // Records the address and, when opening externally, hands it to the
  // system's opener as one argument (never through a shell) without waiting
  // for it. Only http://, https:// and market:// addresses without spaces or
  // control characters are accepted; any other is refused with a warning
  // and neither recorded nor opened, so no outside value can become an
  // option or a local file for the opener.
  void openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return opened_; }
  void setOpenExternally(bool on) { external_ = on; }
  // The program that opens pages externally ("xdg-open"; looked up in PATH
  // unless it holds a '/').
  void setOpener(std::string program) { opener_ = std::move(program); }
  // Openers started and not yet reaped; they are reaped every frame.
  std::size_t runningOpeners() const { return children_.size(); }

  void quit();

  // Focus changes from the window (or a script); listeners are called in
  // the order added.
  void focusChanged(bool focused);
  int onFocus(std::function<void(bool)> fn);
  void removeFocusListener(int id);
  bool focused() const { return focused_; }

  // Whether the screen is kept from dimming and sleeping. The game asks for
  // it while a patient is being treated; it holds only while the window has
  // the focus and the clock runs. The setting "screen.keepAwake" = "always"
  // keeps the screen awake whatever the game does.
  void setKeepScreenAwake(bool on) { keepAwake_ = on; }
  bool keepScreenAwake() const;

  // Configuration values (config/settings.json): a JSON object of strings,
  // nested objects flattened to "a.b" keys, merged over what is there.
  // A missing file is a warning; a file that cannot be read or is not a
  // JSON object is an error naming it (logged, or given to `problem` when
  // that is not null, for the caller to stop on); values that are not
  // strings are ignored with a warning.
  void loadConfig(const std::string& file, std::string* problem = nullptr);
  std::string config(const std::string& key, const std::string& def = "") const;
  // Sets one value for this run; the listeners of that key hear it.
  void setConfig(const std::string& key, const std::string& value);
  // Told of every later setConfig of `key` with the new value (a setting
  // that acts at once when changed mid-run).
  int onConfig(const std::string& key, std::function<void(const std::string&)> fn);
  void removeConfigListener(int id) { configListeners_.erase(id); }

  void step(World& world, FramePhase phase) override;

  Paths paths;
  int screenSleepTimeout = -1;

 private:
  void reapOpeners();

  World& world_;
  bool external_ = false;
  bool focused_ = true;
  bool keepAwake_ = false;
  std::string opener_ = "xdg-open";
  std::vector<std::string> opened_;
  std::vector<pid_t> children_;
  std::map<int, std::function<void(bool)>> focus_;
  int nextFocus_ = 1;
  std::map<std::string, std::string> config_;
  std::map<int, std::pair<std::string, std::function<void(const std::string&)>>> configListeners_;
  int nextConfigListener_ = 1;
};

}  // namespace rt
