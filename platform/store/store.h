// Preferences: integers and strings by key, kept in one JSON file under the
// user's data folder. Changes are made in memory and written once at the end
// of the frame in which they were made; a writer thread does the disk work
// (temporary file, sync, rename, folder sync), so a frame never waits for the
// disk. The file always holds the old or the new content, never half of each.
// Quitting, losing the window's focus, going to the background and an
// uncaught exception write synchronously first. A corrupt file is moved
// aside, reported once, and the game starts on defaults. A file that exists
// but cannot be read is never replaced: the store then keeps its changes in
// memory only.
//
// Remote settings: booleans by key, read from a local settings file that
// stands in for the remote service; false when absent.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/log/log.h"
#include "platform/scene/world.h"

namespace rt {

class AtomicFileWriter;

class Preferences : public WorldSystem {
 public:
  explicit Preferences(World& world);
  // Writes what is still pending and waits for it.
  ~Preferences() override;
  // Opens the store at `file` (created, with its folder, on the first
  // write). Writes what an earlier open still had pending, then forgets it.
  // Removes temporary files that an interrupted save left beside `file`.
  // Problems are written to the world's log.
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
  // Writes the current content now and waits until it is on the disk (the
  // end of each frame only hands it to the writer thread). False when
  // nothing was written (not open, the file must be kept, or the write
  // failed).
  bool save();
  // A change that the writer has not been handed yet.
  bool dirty() const { return dirty_; }
  // At the end of each frame: hands a changed content to the writer thread
  // and reports finished writes.
  void step(World& world, FramePhase phase) override;
  // Writes every open store's content synchronously, from whatever thread
  // calls it; for the terminate handler (installCrashSave).
  static void saveAllForCrash();
  // False when the file that is there could not be read or moved aside and
  // so must not be replaced; changes then live in memory only.
  bool persistent() const { return !file_.empty() && !keepFile_; }

  using Value = std::variant<int, std::string>;
  const std::map<std::string, Value>& all() const { return values_; }

 private:
  void submit();
  void report();
  std::string content() const;
  World& world_;
  std::string file_;
  std::map<std::string, Value> values_;
  // Entries of the file that are neither an int nor a string (a tester's
  // hand edit): not readable through this store, but written back as they
  // were so that nothing in the file is lost. Kept as JSON text.
  std::map<std::string, std::string> foreign_;
  bool keepFile_ = false;
  bool writeFailed_ = false;
  bool dirty_ = false;
  std::unique_ptr<AtomicFileWriter> writer_;  // started on the first write
};

// Makes an uncaught exception (std::terminate) write every open store
// before the process ends. Installed once; later calls do nothing. Fatal
// signals are not covered (nothing that allocates or locks may run in a
// signal handler); the file then holds the last write that completed.
void installCrashSave();

// Writes files atomically (writeFileAtomic) on a thread of its own, in the
// order submitted; a submission that replaces one not yet started takes its
// place (the latest content wins). When the thread cannot be started, each
// submission is written at once. Never logs: results are collected for the
// owner to report.
class AtomicFileWriter {
 public:
  AtomicFileWriter();
  ~AtomicFileWriter();  // finishes what was submitted
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void submit(std::string path, std::string content);
  // Waits until everything submitted has been written.
  void wait();
  struct Result {
    bool ok = true;
    std::string error;
  };
  // Results of the writes finished since the last call, oldest first.
  std::vector<Result> takeResults();
  bool onWriterThread() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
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

// Writes `content` to `path` atomically: a temporary file beside it (a
// hidden ".<name>.tmp-XXXXXX"), flushed and synced, then renamed over the old one, then the folder
// synced. Creates the folder when missing. False (with a reason) on failure,
// in which case the old file is untouched.
bool writeFileAtomic(const std::string& path, const std::string& content, std::string* error = nullptr);

// Moves a damaged file out of the way under the first free name
// "<file>.corrupt-N", so an earlier moved-aside file is never overwritten.
// False (with the reason in `error`) when it cannot be moved.
bool moveAside(const std::string& file, std::string& moved, std::string& error);

// Removes from `folder` the temporary copies that interrupted atomic writes
// left (".<name>.tmp-XXXXXX", and "<name>.tmp-XXXXXX" of earlier versions)
// of the files `ours` names; the real files were never touched by them.
// Only for a folder this process owns (see DataFolderLock): a temporary of
// a write in progress elsewhere would be taken away. Returns the names
// removed, sorted.
std::vector<std::string> removeStrayTemporaries(const std::string& folder,
                                                const std::function<bool(const std::string& name)>& ours);
// The temporary copies of one file, beside it.
std::vector<std::string> removeStrayTemporaries(const std::string& file);

// Reads a whole file. Missing: there is nothing at `path` (or a folder on
// the way is missing). Failed: something is there but cannot be read (no
// permission, a folder, an I/O error); the reason goes to `error`.
enum class ReadResult { Ok, Missing, Failed };
ReadResult readFile(const std::string& path, std::string& content, std::string* error = nullptr);

}  // namespace rt
