#include "platform/system/system.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/process/process.h"
#include "platform/json/json_read.h"
#include "platform/store/store.h"

extern char** environ;

namespace rt {
namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// An address the opener may see: one of the page schemes with something
// after it, and no byte that a command line, a log line or the opener could
// read as a separator.
bool pageAddress(const std::string& url) {
  static const char* const kSchemes[] = {"http://", "https://", "market://"};
  bool scheme = false;
  for (const char* s : kSchemes)
    if (startsWith(url, s) && url.size() > std::strlen(s)) scheme = true;
  if (!scheme) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

// A refused address as it may appear in the log: control bytes shown as
// '?', long values cut.
std::string printable(const std::string& s) {
  std::string out;
  for (char c : s.substr(0, 200)) {
    auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (s.size() > 200) out += "...";
  return out;
}

std::string absoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string homeDir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

}  // namespace

Paths Paths::defaults(const std::string& assetsDir) {
  Paths p;
  p.assetsDir = assetsDir;
  const std::string home = homeDir();
  // Without any home the folders fall back to the current directory.
  const std::string base = home.empty() ? std::string(".") : home;
  std::string data = absoluteEnv("XDG_DATA_HOME");
  std::string cache = absoluteEnv("XDG_CACHE_HOME");
  std::string state = absoluteEnv("XDG_STATE_HOME");
  p.dataDir = (data.empty() ? base + "/.local/share" : data) + "/pawclinic";
  p.cacheDir = (cache.empty() ? base + "/.cache" : cache) + "/pawclinic";
  p.logDir = (state.empty() ? base + "/.local/state" : state) + "/pawclinic";
  return p;
}

#ifdef __EMSCRIPTEN__
// In the browser, a page opens in a new tab that cannot reach back into the
// game's page.
EM_JS(void, openInBrowser, (const char* url), {
  window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});
#endif

SystemServices::SystemServices(World& world) : world_(world) {}

SystemServices::~SystemServices() { reapOpeners(); }

void SystemServices::openURL(const std::string& url) {
  if (!pageAddress(url)) {
    world_.log().warning("openURL: refused \"" + printable(url) +
                         "\" (only http://, https:// and market:// addresses are opened)");
    return;
  }
  opened_.push_back(url);
  if (!external_) return;
#ifdef __EMSCRIPTEN__
  openInBrowser(url.c_str());
  return;
#endif

  // The opener gets the address as its one argument, never through a
  // shell, reads nothing from us and inherits no file of ours.
  std::string error;
  const pid_t pid = spawnProgram({opener_, url}, &error);
  if (pid < 0) {
    world_.log().warning("openURL: " + error);
    return;
  }
  children_.push_back(pid);
}

// Waits only for our own openers, by id and without blocking, so nothing
// else that the process runs is reaped by mistake and no zombie remains.
void SystemServices::reapOpeners() {
  std::erase_if(children_, [](pid_t pid) { return reapProgram(pid) != kStillRunning; });
}

void SystemServices::step(World&, FramePhase phase) {
  if (phase == FramePhase::Input && !children_.empty()) reapOpeners();
}

void SystemServices::quit() { world_.requestQuit(); }

void SystemServices::focusChanged(bool focused) {
  focused_ = focused;
  // A listener may add or remove listeners: call those present at the
  // start that are still present when their turn comes.
  std::vector<int> ids;
  for (const auto& [id, fn] : focus_) ids.push_back(id);
  for (int id : ids) {
    auto it = focus_.find(id);
    if (it == focus_.end()) continue;
    auto fn = it->second;  // the listener may remove itself while running
    fn(focused);
  }
  // The window going out of view may be the last moment the game runs (a
  // phone sends it to the background, the user kills it): what changed, the
  // listeners' changes included, goes to the disk now.
  if (!focused)
    if (auto* prefs = world_.findSystem<Preferences>()) prefs->save();
}

bool SystemServices::keepScreenAwake() const {
  if (config("screen.keepAwake") == "always") return true;
  return keepAwake_ && focused_ && !world_.clock().paused();
}

int SystemServices::onFocus(std::function<void(bool)> fn) {
  int id = nextFocus_++;
  focus_[id] = std::move(fn);
  return id;
}

void SystemServices::removeFocusListener(int id) { focus_.erase(id); }

void SystemServices::loadConfig(const std::string& file, std::string* problem) {
  using json = nlohmann::json;
  auto fail = [&](const std::string& what) {
    if (problem) *problem = file + ": " + what;
    else world_.log().error("config: " + file + ": " + what);
  };
  std::string text, error;
  switch (readFile(file, text, &error)) {
    case ReadResult::Missing:
      world_.log().warning("config: " + file + " not found; using built-in values");
      return;
    case ReadResult::Failed:
      fail("cannot read it (" + error + ")");
      return;
    case ReadResult::Ok:
      break;
  }
  JsonRead read = readJson(text);
  if (!read.ok()) {
    fail(read.problem);
    return;
  }
  const json& doc = read.value;
  if (!doc.is_object()) {
    fail("not a JSON object of texts");
    return;
  }
  // Flattened without recursion, so no nesting depth can exhaust the stack.
  std::vector<std::pair<std::string, const json*>> pending{{"", &doc}};
  while (!pending.empty()) {
    auto [prefix, node] = pending.back();
    pending.pop_back();
    for (const auto& [key, value] : node->items()) {
      std::string name = prefix.empty() ? key : prefix + "." + key;
      if (value.is_object()) pending.emplace_back(name, &value);
      else if (value.is_string()) config_[name] = value.get<std::string>();
      else world_.log().warning("config: " + file + ": \"" + name + "\" is not a string; ignored");
    }
  }
}

std::string SystemServices::config(const std::string& key, const std::string& def) const {
  auto it = config_.find(key);
  return it == config_.end() ? def : it->second;
}

void SystemServices::setConfig(const std::string& key, const std::string& value) {
  config_[key] = value;
  // Copied: a listener may add or remove listeners.
  const auto listeners = configListeners_;
  for (const auto& [id, entry] : listeners)
    if (entry.first == key) entry.second(value);
}

int SystemServices::onConfig(const std::string& key, std::function<void(const std::string&)> fn) {
  configListeners_[nextConfigListener_] = {key, std::move(fn)};
  return nextConfigListener_++;
}

}  // namespace rt
