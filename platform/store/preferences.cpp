#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/store/store.h"

namespace rt {
namespace {

using json = nlohmann::json;

bool validUtf8(const std::string& s) {
  try {
    (void)json(s).dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

// Renames `from` to `to` only if `to` does not exist, atomically where the
// file system allows it.
int renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // No RENAME_NOREPLACE here: a hard link fails just the same on an
  // existing name.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  return errno;
}

// Moves a damaged file out of the way under the first free name
// "<file>.corrupt-N", so an earlier moved-aside file is never overwritten.
bool moveAside(const std::string& file, std::string& moved, std::string& error) {
  for (int n = 1; n <= 100000; ++n) {
    moved = file + ".corrupt-" + std::to_string(n);
    int err = renameNoReplace(file, moved);
    if (err == 0) return true;
    if (err != EEXIST) {
      error = std::strerror(err);
      return false;
    }
  }
  error = "no free name";
  return false;
}

}  // namespace

Preferences::Preferences(World& world) : world_(world) {}

void Preferences::open(const std::string& file) {
  file_ = file;
  values_.clear();
  foreign_.clear();
  keepFile_ = false;
  writeFailed_ = false;

  std::string text, error;
  switch (readFile(file, text, &error)) {
    case ReadResult::Missing:
      return;  // a first run: defaults until the first set
    case ReadResult::Failed:
      keepFile_ = true;
      world_.log().error("preferences: cannot read " + file + " (" + error +
                         "); the file is left as it is and changes are kept in memory only");
      return;
    case ReadResult::Ok:
      break;
  }

  std::string problem;
  json doc;
  try {
    doc = json::parse(text);
    if (!doc.is_object()) problem = "not a JSON object";
  } catch (const json::parse_error& e) {
    problem = "not valid JSON at byte " + std::to_string(e.byte);
  }
  if (!problem.empty()) {
    std::string moved;
    if (moveAside(file, moved, error)) {
      world_.log().warning("preferences: " + file + " is corrupt (" + problem + "); moved it to " + moved +
                           " and started from defaults");
    } else {
      keepFile_ = true;
      world_.log().error("preferences: " + file + " is corrupt (" + problem + ") and could not be moved aside (" +
                         error + "); started from defaults, changes are kept in memory only");
    }
    return;
  }

  for (const auto& [key, value] : doc.items()) {
    if (value.is_string()) {
      values_[key] = value.get<std::string>();
      continue;
    }
    if (value.is_number()) {
      // Integers within int range; an integral float such as 3.0 (a hand
      // edit) counts as the integer.
      double d = value.get<double>();
      bool integral = value.is_number_integer() ? true : std::floor(d) == d;
      if (integral && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) {
        values_[key] = value.is_number_unsigned()  ? static_cast<int>(value.get<std::uint64_t>())
                       : value.is_number_integer() ? static_cast<int>(value.get<std::int64_t>())
                                                   : static_cast<int>(d);
        continue;
      }
    }
    foreign_[key] = value.dump();
    world_.log().warning("preferences: " + file + ": \"" + key +
                         "\" is neither an integer nor a string; it is kept in the file but not used");
  }
}

int Preferences::getInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

std::string Preferences::getString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

bool Preferences::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void Preferences::setInt(const std::string& key, int value) {
  if (!validUtf8(key)) {
    world_.log().warning("preferences: a key that is not UTF-8 was not stored");
    return;
  }
  values_[key] = value;
  foreign_.erase(key);
  write();
}

void Preferences::setString(const std::string& key, const std::string& value) {
  if (!validUtf8(key) || !validUtf8(value)) {
    world_.log().warning("preferences: a key or value that is not UTF-8 was not stored");
    return;
  }
  values_[key] = value;
  foreign_.erase(key);
  write();
}

void Preferences::deleteKey(const std::string& key) {
  bool had = values_.erase(key) + foreign_.erase(key) > 0;
  if (had) write();
}

bool Preferences::save() { return write(); }

bool Preferences::write() {
  if (!persistent()) return false;
  json doc = json::object();
  for (const auto& [key, text] : foreign_) doc[key] = json::parse(text);
  for (const auto& [key, value] : values_) {
    if (const int* i = std::get_if<int>(&value)) doc[key] = *i;
    else doc[key] = std::get<std::string>(value);
  }
  std::string error;
  if (!writeFileAtomic(file_, doc.dump(2) + "\n", &error)) {
    // One line when saving starts failing, not one per change.
    if (!writeFailed_) world_.log().error("preferences: cannot save " + file_ + " (" + error + ")");
    writeFailed_ = true;
    return false;
  }
  if (writeFailed_) world_.log().info("preferences: saved " + file_ + " again");
  writeFailed_ = false;
  return true;
}

}  // namespace rt
