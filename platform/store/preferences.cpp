/*
 * Keeps settings in two maps over one JSON file: values_ for what callers can read, foreign_ for
 * entries only carried along. open fills both, the setters change them and raise dirty_, and
 * submit turns them into one text for the writer thread. step does this at the end of a frame
 * without waiting, while save also waits for the result. Outcomes return through report, which
 * logs them on the caller's side. Each store also sits in a process-wide registry, through which
 * the terminate handler reaches it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/json/json_read.h"
#include "platform/store/store.h"

namespace rt {
namespace {

using json = nlohmann::json;

// dump() throws on a string that is not UTF-8. Testing in the setters keeps such text out of the
// maps, where it would make content() throw at every later write.
bool validUtf8(const std::string& s) {
  try {
    (void)json(s).dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

// Every live store, for the terminate handler.
std::mutex& registryMutex() {
  // Built on first use, so a store created during static initialization finds it ready.
  static std::mutex m;
  return m;
}
std::set<Preferences*>& registry() {
  static std::set<Preferences*> stores;
  return stores;
}

}  // namespace

Preferences::Preferences(World& world) : world_(world) {
  std::lock_guard lock(registryMutex());
  registry().insert(this);
}

Preferences::~Preferences() {
  {
    // Leaving the registry first keeps saveAllForCrash away from a store being destroyed; the lock
    // also waits out a crash save already under way.
    std::lock_guard lock(registryMutex());
    registry().erase(this);
  }
  // No logging here: the world is being taken apart.
  if (dirty_) submit();
  writer_.reset();  // finishes the pending write
}

void Preferences::open(const std::string& file) {
  if (dirty_) save();  // an earlier open's last changes go to its own file
  // An earlier write must finish and be reported while file_ still names its file, because report
  // puts file_ in its messages. Waiting also keeps the cleanup below from taking that write's
  // temporary file.
  if (writer_) writer_->wait();
  report();
  file_ = file;
  values_.clear();
  foreign_.clear();
  keepFile_ = false;
  writeFailed_ = false;
  dirty_ = false;

  if (auto stray = removeStrayTemporaries(file); !stray.empty()) {
    std::string names;
    for (const auto& n : stray) names += (names.empty() ? "" : ", ") + n;
    world_.log().info("preferences: removed " + std::to_string(stray.size()) +
                      " temporary file(s) left by an interrupted save: " + names);
  }

  std::string text, error;
  switch (readFile(file, text, &error)) {
    case ReadResult::Missing:
      return;  // a first run: defaults until the first set
    case ReadResult::Failed:
      // Makes persistent() false, so submit drops its work and save returns false.
      keepFile_ = true;
      world_.log().error("preferences: cannot read " + file + " (" + error +
                         "); the file is left as it is and changes are kept in memory only");
      return;
    case ReadResult::Ok:
      break;
  }

  JsonRead read = readJson(text);
  std::string problem = read.problem;
  // Text such as [1, 2] parses without a problem but has no keys, so it is handled like damaged
  // text.
  if (problem.empty() && !read.value.is_object()) problem = "not a JSON object";
  const json& doc = read.value;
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
      if (auto i = jsonInteger<int>(value)) {
        values_[key] = *i;
        continue;
      }
      const double d = value.get<double>();
      // 3.0 becomes 3; 3.5 fails the floor test and 3e9 the range test. The range comes before the
      // cast because converting a double outside int is undefined.
      if (value.is_number_float() && std::floor(d) == d && d >= std::numeric_limits<int>::min() &&
          d <= std::numeric_limits<int>::max()) {
        values_[key] = static_cast<int>(d);
        continue;
      }
    }
    // Booleans, null, arrays, objects and numbers that do not fit an int end here, as text that
    // content() parses back.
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

// True for either kind of value; a key held only in foreign_ counts as absent.
bool Preferences::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void Preferences::setInt(const std::string& key, int value) {
  if (!validUtf8(key)) {
    world_.log().warning("preferences: a key that is not UTF-8 was not stored");
    return;
  }
  values_[key] = value;
  // Keeps a key in one map only, so the new value replaces an unusable entry from the file.
  foreign_.erase(key);
  dirty_ = true;
}

void Preferences::setString(const std::string& key, const std::string& value) {
  if (!validUtf8(key) || !validUtf8(value)) {
    world_.log().warning("preferences: a key or value that is not UTF-8 was not stored");
    return;
  }
  values_[key] = value;
  foreign_.erase(key);
  dirty_ = true;
}

void Preferences::deleteKey(const std::string& key) {
  // Adding the counts runs both erases; a key found in neither map causes no write.
  bool had = values_.erase(key) + foreign_.erase(key) > 0;
  if (had) dirty_ = true;
}

std::string Preferences::content() const {
  json doc = json::object();
  for (const auto& [key, text] : foreign_) doc[key] = json::parse(text);
  for (const auto& [key, value] : values_) {
    if (const int* i = std::get_if<int>(&value)) doc[key] = *i;
    else doc[key] = std::get<std::string>(value);
  }
  return doc.dump(2) + "\n";
}

void Preferences::submit() {
  // Cleared even when the store may not write, so step does not come back to the same change every
  // frame.
  dirty_ = false;
  if (!persistent()) return;
  if (!writer_) writer_ = std::make_unique<AtomicFileWriter>();
  writer_->submit(file_, content());
}

void Preferences::report() {
  if (!writer_) return;
  // Results come oldest first, so writeFailed_ ends as the latest outcome: fail, fail, ok logs one
  // error and one "again".
  for (const auto& r : writer_->takeResults()) {
    // One line when saving starts failing, not one per change.
    if (!r.ok && !writeFailed_) world_.log().error("preferences: cannot save " + file_ + " (" + r.error + ")");
    if (r.ok && writeFailed_) world_.log().info("preferences: saved " + file_ + " again");
    writeFailed_ = !r.ok;
  }
}

void Preferences::step(World&, FramePhase phase) {
  if (phase != FramePhase::EndOfFrame) return;
  // Logs writes handed over in earlier frames. A failed one is not repeated by step alone, since
  // dirty_ is already clear; the next change or save() sends the content again.
  report();
  if (dirty_) submit();
}

bool Preferences::save() {
  if (!persistent()) return false;
  // Unchanged content that is already written (or being written) is only
  // waited for.
  if (dirty_ || !writer_ || writeFailed_) submit();
  // writer_ exists here: without one, the condition above calls submit, which creates it.
  writer_->wait();
  report();
  return !writeFailed_;
}

void Preferences::saveAllForCrash() {
  std::lock_guard lock(registryMutex());
  for (Preferences* p : registry()) {
    if (!p->persistent()) continue;
    // Through the store's own writer, so that this content lands after any
    // older one still in progress; written here when the writer is gone.
    if (p->writer_ && !p->writer_->onWriterThread()) {
      // Only off the writer's own thread, where wait() would be waiting for itself.
      p->submit();
      p->writer_->wait();
    } else {
      (void)writeFileAtomic(p->file_, p->content());
    }
  }
}

namespace {
std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void saveThenTerminate() {
  // An exception from saving must not keep the earlier handler from running.
  try {
    Preferences::saveAllForCrash();
  } catch (...) {
  }
  if (previousTerminate) previousTerminate();
  std::abort();
}
}  // namespace

void installCrashSave() {
  static std::once_flag once;
  // A second installation would store saveThenTerminate as its own predecessor, and it would then
  // call itself without end.
  std::call_once(once, [] { previousTerminate = std::set_terminate(saveThenTerminate); });
}

}  // namespace rt
