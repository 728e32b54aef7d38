// Preferences: integers and strings by key, kept in one JSON file under the
// user's data folder. Every change is written through at once, atomically
// (temporary file, flush, rename), so a crash or kill at any instant leaves
// the old or the new content. A corrupt file is moved aside, reported once,
// and the game starts on defaults. A file that exists but cannot be read is
// never replaced: the store then keeps its changes in memory only.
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
  // Opens the store at `file` (created, with its folder, on the first
  // write). Forgets what an earlier open held. Problems are written to the
  // world's log.
  void open(const std::string& file);
  const std::string& file() const { return file_; }

  // A key holds one value: an int or a string, whichever was set last.
  // Reading it as the other kind gives the default.
  int getInt(const std::string& key, int def = 0) const;
  std::string getString(const std::string& key, const std::string& def = "") const;
  bool hasKey(const std::string& key) const;
  void setInt(const std::string& key, int value);
  // Keys and strings are UTF-8; a value or key that is not is refused with
  // a warning (the file could not hold it faithfully).
  void setString(const std::string& key, const std::string& value);
  void deleteKey(const std::string& key);
  // Forces the current content to disk (every set already writes through).
  // False when nothing was written (not open, the file must be kept, or the
  // write failed).
  bool save();
  // False when the file that is there could not be read or moved aside and
  // so must not be replaced; changes then live in memory only.
  bool persistent() const { return !file_.empty() && !keepFile_; }

  using Value = std::variant<int, std::string>;
  const std::map<std::string, Value>& all() const { return values_; }

 private:
  bool write();
  World& world_;
  std::string file_;
  std::map<std::string, Value> values_;
  // Entries of the file that are neither an int nor a string (a tester's
  // hand edit): not readable through this store, but written back as they
  // were so that nothing in the file is lost. Kept as JSON text.
  std::map<std::string, std::string> foreign_;
  bool keepFile_ = false;
  bool writeFailed_ = false;
};

class RemoteSettings : public WorldSystem {
 public:
  explicit RemoteSettings(World& world);
  // Reads booleans from a JSON object file; a missing file means all false.
  // A file that is not a JSON object gives one warning and all false; a
  // value that is not a boolean is ignored with a warning. Forgets what was
  // there before (file values and overrides).
  void open(const std::string& file);
  bool getBool(const std::string& key) const;
  void set(const std::string& key, bool value);  // scripted overrides, never written
  const std::map<std::string, bool>& all() const { return values_; }

 private:
  World& world_;
  std::map<std::string, bool> values_;
};

// Writes `content` to `path` atomically: a temporary file beside it,
// flushed and synced, then renamed over the old one, then the folder
// synced. Creates the folder when missing. False (with a reason) on failure,
// in which case the old file is untouched.
bool writeFileAtomic(const std::string& path, const std::string& content, std::string* error = nullptr);

// Reads a whole file. Missing: there is nothing at `path` (or a folder on
// the way is missing). Failed: something is there but cannot be read (no
// permission, a folder, an I/O error); the reason goes to `error`.
enum class ReadResult { Ok, Missing, Failed };
ReadResult readFile(const std::string& path, std::string& content, std::string* error = nullptr);

}  // namespace rt
