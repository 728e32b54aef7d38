// Preferences: integers and strings by key, kept in one JSON file under the
// user's data folder. Every change is written through at once, atomically
// (temporary file, flush, rename), so a crash or kill at any instant leaves
// the old or the new content. A corrupt file is moved aside, reported once,
// and the game starts on defaults.
//
// Remote settings: booleans by key, read from a local settings file that
// stands in for the remote service; false when absent.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

#include "platform/log/log.h"
#include "platform/scene/world.h"

namespace rt {

class Preferences : public WorldSystem {
 public:
  explicit Preferences(World& world);
  // Opens the store at `file` (created on the first write). Problems are
  // written to the world's log.
  void open(const std::string& file);
  const std::string& file() const { return file_; }

  int getInt(const std::string& key, int def = 0) const;
  std::string getString(const std::string& key, const std::string& def = "") const;
  bool hasKey(const std::string& key) const;
  void setInt(const std::string& key, int value);
  void setString(const std::string& key, const std::string& value);
  void deleteKey(const std::string& key);
  // Forces the current content to disk (every set already writes through).
  bool save();

  using Value = std::variant<int, std::string>;
  const std::map<std::string, Value>& all() const { return values_; }

 private:
  bool write();
  World& world_;
  std::string file_;
  std::map<std::string, Value> values_;
};

class RemoteSettings : public WorldSystem {
 public:
  explicit RemoteSettings(World& world);
  // Reads booleans from a JSON object file; a missing file means all false.
  void open(const std::string& file);
  bool getBool(const std::string& key) const;
  void set(const std::string& key, bool value);  // scripted overrides
  const std::map<std::string, bool>& all() const { return values_; }

 private:
  World& world_;
  std::map<std::string, bool> values_;
};

// Writes `content` to `path` atomically: a temporary file beside it,
// flushed and synced, then renamed over the old one. False on failure.
bool writeFileAtomic(const std::string& path, const std::string& content, std::string* error = nullptr);

}  // namespace rt
