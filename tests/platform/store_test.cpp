// Preferences survive kills, corrupt and unreadable files without losing
// what was saved; remote settings read booleans and nothing else.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/store/store.h"
#include "platform/system/system.h"
#include "tests/failed_thread_starts.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Fixture of the store tests. It adds to the temporary folder a listing, which shows stray files,
// and a count of log lines by level, which shows what the store reported.
class StoreTest : public test_support::TempFolderTest {
 protected:
  StoreTest() : TempFolderTest("pawclinic-store") {}
  // Directory order is unspecified, so the names go into a set that a test can compare whole.
  // Subfolders appear by name and are not entered.
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  // The comparison yields a bool, which adds 0 or 1 to the sum.
  static int countLines(const rt::Log& log, rt::LogLevel level) {
    int n = 0;
    for (auto& l : log.lines()) n += l.level == level;
    return n;
  }
};

TEST_F(StoreTest, ValuesRoundTripAcrossReopenWithDefaultsForTheRest) {
  // Neither folder exists yet, so the first write has to create both.
  const std::string file = path("new/folder/preferences.json");
  {
    rt::World w;
    auto& p = w.system<rt::Preferences>();
    p.open(file);
    EXPECT_EQ(p.getInt("AnimalSelected"), 0);
    EXPECT_EQ(p.getInt("AnimalSelected", 4), 4);
    EXPECT_EQ(p.getString("name", "none"), "none");
    EXPECT_FALSE(p.hasKey("AnimalSelected"));
    EXPECT_FALSE(fs::exists(file)) << "nothing is written before the first change";

    p.setInt("AnimalSelected", 3);
    // The smallest int is spelled as a difference because 2147483648 does not fit an int, and
    // negating that literal would give a wider type.
    p.setInt("negative", -2147483647 - 1);
    p.setString("name", "Kätzchen 🐱 \"quoted\"\n");
    p.setInt("switch", 1);
    p.setString("switch", "now a string");  // the last set wins
    p.setString("gone", "x");
    p.deleteKey("gone");
    // Here the key is the bad part: the byte 0xff occurs nowhere in UTF-8. In the next call it is
    // the value, since 0xc3 opens a two-byte character whose second byte is absent. Each refusal
    // logs one warning, which makes the 2 counted below.
    p.setString("bad\xff", "x");  // not UTF-8: refused, and the file stays valid
    p.setString("k", "\xc3");
    EXPECT_FALSE(p.hasKey("k"));
    EXPECT_EQ(countLines(w.log(), rt::LogLevel::Warning), 2);
    EXPECT_EQ(countLines(w.log(), rt::LogLevel::Error), 0);
  }
  // Written without an explicit save (the store's end writes what is
  // pending), in the documented format, and no temporary file is left
  // beside it.
  EXPECT_EQ(json::parse(read(file)), json::parse(R"({"AnimalSelected": 3, "negative": -2147483648,
      "name": "Kätzchen 🐱 \"quoted\"\n", "switch": "now a string"})"));
  // This looks at the first entry only; the count of 1 on the next line makes it the sole one.
  EXPECT_EQ(fs::directory_iterator(path("new/folder"))->path().filename(), "preferences.json");
  EXPECT_EQ(std::distance(fs::directory_iterator(path("new/folder")), fs::directory_iterator()), 1);

  rt::World w;
  auto& p = w.system<rt::Preferences>();
  p.open(file);
  EXPECT_EQ(p.getInt("AnimalSelected"), 3);
  EXPECT_EQ(p.getInt("negative"), -2147483647 - 1);
  EXPECT_EQ(p.getString("name"), "Kätzchen 🐱 \"quoted\"\n");
  EXPECT_EQ(p.getString("switch"), "now a string");
  EXPECT_EQ(p.getInt("switch", 9), 9) << "a string read as an int gives the default";
  EXPECT_EQ(p.getString("AnimalSelected", "d"), "d");
  EXPECT_FALSE(p.hasKey("gone"));
  // Opening a good file and reading a value as the other type must both stay silent: the
  // mismatched reads above gave their defaults without a log line.
  EXPECT_TRUE(w.log().lines().empty());
}

// Each round forks a writer that counts on from the value on disk, kills it after a delay and
// checks that the file is whole, newer than before and readable by a new store.
TEST_F(StoreTest, KilledWriterLeavesOldOrNewContent) {
  const std::string file = path("preferences.json");
  {
    rt::World w;
    w.system<rt::Preferences>().open(file);
    w.system<rt::Preferences>().setInt("n", 0);
  }
  int last = 0;
  // The delays run from the writer's first finished save, so the kills fall at different points of
  // its saving, the first one almost at once.
  for (int delayUs : {0, 200, 1000, 3000, 10000, 30000}) {
    // The child sends one byte through this pipe after its first save has returned. The parent
    // waits for it, otherwise a kill after 0 us could come before anything new was saved and the
    // check for a newer value would fail.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The writer: counts up from the last value, a string beside each int.
      ::close(ready[0]);
      rt::World w;
      auto& p = w.system<rt::Preferences>();
      p.open(file);
      // The bound is only there to end the loop. Should the child ever reach it, it exits normally
      // and the WIFSIGNALED check fails.
      for (int v = last + 1; v < last + 10000000; ++v) {
        p.setInt("n", v);
        p.setString("s", std::to_string(v));
        // Odd values are saved synchronously and even ones go through the frame's end, so both
        // ways of writing get interrupted. The first value is saved synchronously even when it is
        // even: with last at 5, v starts at 6, and the byte below must not be sent before 6 is on
        // disk.
        if (v % 2 || v == last + 1) p.save();  // a synchronous write, as at quit or focus loss
        else w.step(1.0 / 60, 1.0 / 60);  // handed to the writer thread
        if (v == last + 1 && ::write(ready[1], "x", 1) != 1) ::_exit(2);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    // The parent has closed its own writing end, so if the child dies early this read returns 0
    // and the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the writer made its first change";
    ::close(ready[0]);
    ::usleep(delayUs);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    SCOPED_TRACE("killed after " + std::to_string(delayUs) + " us");
    // With exceptions turned off, a half-written file parses to a discarded value, which the
    // is_object check turns into a failure showing the content.
    json doc = json::parse(read(file), nullptr, false);
    ASSERT_TRUE(doc.is_object()) << read(file);
    int n = doc.value("n", -1);
    EXPECT_GT(n, last) << "never older than what the writer had already saved";
    const std::string s = doc.value("s", "");
    // The int is set before its string, so the two may be at most one step apart, such as 7 beside
    // "6". Any other pair would be a mix of different writes.
    EXPECT_TRUE(s == std::to_string(n) || s == std::to_string(n - 1)) << s << " beside " << n;

    rt::World w;
    auto& p = w.system<rt::Preferences>();
    p.open(file);
    EXPECT_EQ(p.getInt("n", -1), n);
    // At most the temporary copy of the write that the kill interrupted,
    // removed at this start.
    for (const auto& line : w.log().lines())
      EXPECT_NE(line.text.find("removed 1 temporary file(s) left by an interrupted save"), std::string::npos)
          << line.text;
    EXPECT_EQ(listing(), std::set<std::string>{"preferences.json"});
    // The next writer starts above this value, which keeps the check for a newer value meaningful
    // in every round.
    last = n;
  }
}

TEST_F(StoreTest, CorruptFileIsMovedAsideOnceAndDefaultsApply) {
  const std::string file = path("preferences.json");
  // Some entries are broken JSON, others are valid JSON whose top level is not an object, such as
  // [1, 2] and 17. The string holding a zero byte is given its length, since the constructor would
  // otherwise stop at that byte and make it empty.
  const std::string damaged[] = {R"({"AnimalSelected": 3)", "[1, 2]", "", std::string("\0\xff{}", 4), "17",
                                 // numbers beyond a double, and nesting deeper than any reader recurses
                                 R"({"AnimalSelected": 1e400})", "2E322", R"({"a": -1E999999})",
                                 std::string(100000, '[') + std::string(100000, ']'),
                                 "{\"a\":" + std::string(50000, '{')};
  int n = 0;
  for (const std::string& text : damaged) {
    SCOPED_TRACE("content #" + std::to_string(n));
    put(file, text);
    rt::World w;
    auto& p = w.system<rt::Preferences>();
    p.open(file);
    // The files moved aside in earlier rounds stay in the folder, so each round must take the next
    // number: content #0 goes to .corrupt-1, content #1 to .corrupt-2.
    const std::string aside = file + ".corrupt-" + std::to_string(++n);

    ASSERT_EQ(w.log().lines().size(), 1u);
    const rt::LogLine& line = w.log().lines()[0];
    EXPECT_EQ(line.level, rt::LogLevel::Warning);
    EXPECT_NE(line.text.find(file + " is corrupt"), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("moved it to " + aside), std::string::npos) << line.text;

    EXPECT_EQ(p.getInt("AnimalSelected"), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read(aside), text) << "moved aside as it was, not over an earlier one";
    // Suffixes count from 1 and the array from 0, hence k - 1. In the third round this compares
    // .corrupt-1 with damaged[0] and .corrupt-2 with damaged[1].
    for (int k = 1; k < n; ++k) EXPECT_EQ(read(file + ".corrupt-" + std::to_string(k)), damaged[k - 1]);

    // After the move the path is free again, so the store must go on saving there as if it had
    // started with no file.
    p.setInt("AnimalSelected", 1);
    EXPECT_TRUE(p.persistent());
    EXPECT_TRUE(p.save());
    EXPECT_EQ(json::parse(read(file)), json::parse(R"({"AnimalSelected": 1})"));
    EXPECT_EQ(w.log().lines().size(), 1u) << "reported once";
  }
}

// Checks `body` as a user that file permissions apply to: as root (who reads
// anything) in a child that drops to "nobody" over a folder it owns.
void asUnprivileged(const std::string& dir, const std::function<bool()>& body) {
  if (::geteuid() != 0) {
    EXPECT_TRUE(body());
    return;
  }
  // The child has to be able to create files in the folder, so that a store that wrongly replaced
  // the file would be caught rather than stopped by the folder's permissions.
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  // The child inherits the redirected stderr, so what it prints is collected here and shown as the
  // message of the final check.
  testing::internal::CaptureStderr();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group is dropped first, because after setuid the process would no longer have the right
    // to change it. The exit status is 3 when the drop fails, 1 when the body fails and 0 when it
    // holds.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string childOutput = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << childOutput;
}

TEST_F(StoreTest, UnreadableFileIsReportedAndNeverReplaced) {
  const std::string saved = R"({"AnimalSelected": 4, "PolicyLink": 1})";
  const std::string file = path("preferences.json");
  put(file, saved);
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  // A folder in the file's place is a second way for the read to fail, one that does not depend on
  // permissions.
  const std::string folderAtPath = path("folder.json");
  fs::create_directory(folderAtPath);

  asUnprivileged(dir, [&] {
    bool ok = true;
    // Failures are printed and gathered in a bool instead of using EXPECT, because the body may
    // run in a forked child whose test results do not reach the parent; only its exit status and
    // stderr do.
    auto check = [&](bool cond, const std::string& what) {
      if (!cond) std::fprintf(stderr, "failed: %s\n", what.c_str()), ok = false;
    };
    for (const std::string& f : {file, folderAtPath}) {
      rt::World w;
      auto& p = w.system<rt::Preferences>();
      p.open(f);
      check(w.log().lines().size() == 1 && w.log().lines()[0].level == rt::LogLevel::Error &&
                w.log().contains("cannot read " + f),
            "one error naming " + f);
      check(!p.persistent(), "not persistent: " + f);
      p.setInt("AnimalSelected", 2);
      check(p.getInt("AnimalSelected") == 2, "kept in memory: " + f);
      check(!p.save(), "save reports that nothing was written: " + f);
      check(w.log().lines().size() == 1, "no further lines: " + f);
    }
    return ok;
  });
  ::chmod(file.c_str(), 0600);
  // Both worlds have ended by now, each with a change it could not save, so this also shows that
  // the write at the store's end leaves the file alone.
  EXPECT_EQ(read(file), saved);
  EXPECT_TRUE(fs::is_directory(folderAtPath));
  EXPECT_EQ(listing(), (std::set<std::string>{"preferences.json", "folder.json"}));
}

TEST_F(StoreTest, WriteFailureIsReportedOnceAndValuesStayInMemory) {
  // A regular file used as a folder makes the write fail for root as well, which a folder without
  // write permission would not.
  put(path("blocker"), "a file where the folder should be");
  rt::World w;
  auto& p = w.system<rt::Preferences>();
  p.open(path("blocker/preferences.json"));
  EXPECT_TRUE(w.log().lines().empty());
  p.setInt("AnimalSelected", 2);
  p.setString("PolicyLink", "1");
  EXPECT_FALSE(p.save());
  EXPECT_EQ(p.getInt("AnimalSelected"), 2);
  ASSERT_EQ(w.log().lines().size(), 1u);
  EXPECT_EQ(w.log().lines()[0].level, rt::LogLevel::Error);
  EXPECT_TRUE(w.log().contains("cannot save " + path("blocker/preferences.json")));
}

TEST_F(StoreTest, HandEditedEntriesThatAreNotIntsOrStringsAreKept) {
  const std::string file = path("preferences.json");
  put(file, R"({"AnimalSelected": 2.0, "flag": true, "big": 4294967296, "list": [1, "a"], "name": "Tom",
      "huge": 1e300, "past": -2147483649.0})");
  rt::World w;
  auto& p = w.system<rt::Preferences>();
  p.open(file);
  EXPECT_EQ(p.getInt("AnimalSelected"), 2);
  EXPECT_EQ(p.getString("name"), "Tom");
  EXPECT_FALSE(p.hasKey("flag"));
  EXPECT_EQ(p.getInt("big", -1), -1);
  EXPECT_EQ(p.getInt("huge", -1), -1);
  // The value is one below the smallest int, so it must give the default rather than wrap around
  // or be clamped.
  EXPECT_EQ(p.getInt("past", -1), -1);
  // One warning for each entry that is neither an int nor a string: flag, big, list, huge and
  // past. AnimalSelected is not among them, as 2.0 is a whole number and reads as 2.
  EXPECT_EQ(countLines(w.log(), rt::LogLevel::Warning), 5);

  p.setInt("AnimalSelected", 3);
  p.setString("list", "replaced");
  EXPECT_TRUE(p.save());
  // The entries that could not be read are written back as they were. Only list changes, because a
  // value was set under its key.
  EXPECT_EQ(json::parse(read(file)), json::parse(R"({"AnimalSelected": 3, "flag": true, "big": 4294967296,
      "list": "replaced", "name": "Tom", "huge": 1e300, "past": -2147483649.0})"));
}

TEST_F(StoreTest, ChangesAreWrittenOnceAtTheEndOfTheFrameOffTheGameThread) {
  const std::string file = path("preferences.json");
  put(file, R"({"AnimalSelected": 1})");
  rt::World w;
  auto& p = w.system<rt::Preferences>();
  p.open(file);
  p.setInt("AnimalSelected", 2);
  p.setString("name", "Tom");
  p.setInt("AnimalSelected", 3);
  EXPECT_EQ(p.getInt("AnimalSelected"), 3) << "readers see a change at once";
  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(read(file), R"({"AnimalSelected": 1})") << "nothing touches the disk inside the frame";

  w.step(1.0 / 60, 1.0 / 60);
  EXPECT_FALSE(p.dirty()) << "the end of the frame hands the content to the writer";
  const json expected = json::parse(R"({"AnimalSelected": 3, "name": "Tom"})");
  // The writer thread finishes in its own time, so the file is polled every 10 ms for up to 5
  // seconds. A read that does not parse counts as not there yet.
  for (int i = 0; i < 500 && json::parse(read(file), nullptr, false) != expected; ++i) ::usleep(10000);
  EXPECT_EQ(json::parse(read(file), nullptr, false), expected);

  // Many frames of changes: the file ends on the last one, never an older one.
  for (int v = 0; v < 300; ++v) {
    p.setInt("n", v);
    w.step(1.0 / 60, 1.0 / 60);
  }
  // The last step has already handed 299 to the writer, so save must not return before that
  // content is on disk; otherwise the read below could find an older value.
  EXPECT_TRUE(p.save());
  EXPECT_EQ(json::parse(read(file)).value("n", -1), 299);
  EXPECT_EQ(listing(), std::set<std::string>{"preferences.json"});
  EXPECT_TRUE(w.log().lines().empty());
}

TEST_F(StoreTest, FocusLossAndAnUncaughtExceptionSaveAtOnce) {
  const std::string file = path("preferences.json");
  {
    rt::World w;
    auto& p = w.system<rt::Preferences>();
    p.open(file);
    p.setInt("AnimalSelected", 4);
    w.system<rt::SystemServices>().focusChanged(false);
    EXPECT_EQ(json::parse(read(file), nullptr, false), json::parse(R"({"AnimalSelected": 4})"))
        << "written before focusChanged returns";
    // The listener changes a value while the focus loss is being handled, so the save has to come
    // after the listeners have run.
    w.system<rt::SystemServices>().onFocus([&](bool) { p.setInt("PolicyLink", 1); });
    w.system<rt::SystemServices>().focusChanged(false);
    EXPECT_EQ(json::parse(read(file), nullptr, false).value("PolicyLink", 0), 1)
        << "what the focus listeners change is saved too";
  }

  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Installed in the child only, so the test process keeps its own handling of std::terminate.
    rt::installCrashSave();
    rt::World w;
    auto& p = w.system<rt::Preferences>();
    p.open(file);
    p.setInt("AnimalSelected", 2);  // changed in this frame, not yet handed to the writer
    // This ends the process without unwinding, so the world's destructor does not run and cannot
    // be what writes the change.
    std::terminate();
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The process must still die by SIGABRT: saving does not hide the crash.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  // PolicyLink comes from the first part of the test, through the file the child opened, so the
  // crash save writes the whole content and not just the change.
  EXPECT_EQ(json::parse(read(file), nullptr, false), json::parse(R"({"AnimalSelected": 2, "PolicyLink": 1})"));
}

TEST_F(StoreTest, TemporariesOfAnInterruptedSaveAreRemovedAtTheNextStart) {
  const std::string file = path("preferences.json");
  put(file, R"({"AnimalSelected": 3})");
  // The leftover holds a newer but cut-off value. The store must delete it rather than recover
  // from it, so AnimalSelected stays 3.
  put(path("preferences.json.tmp-a1B2c3"), R"({"AnimalSelected": 4)");
  put(path("preferences.json.tmp-Zz9xY8"), "");
  put(path("other.json.tmp-a1B2c3"), "not ours");
  // The folder's name matches the pattern of a temporary, but it is no file, so it must survive
  // and is left out of the count of 2.
  fs::create_directory(path("preferences.json.tmp-folder"));
  rt::World w;
  auto& p = w.system<rt::Preferences>();
  p.open(file);
  EXPECT_EQ(p.getInt("AnimalSelected"), 3);
  EXPECT_EQ(listing(), (std::set<std::string>{"preferences.json", "other.json.tmp-a1B2c3",
                                              "preferences.json.tmp-folder"}));
  ASSERT_EQ(w.log().lines().size(), 1u);
  EXPECT_TRUE(w.log().contains("removed 2 temporary file(s) left by an interrupted save"));
  EXPECT_EQ(read(file), R"({"AnimalSelected": 3})");
}

// When the system refuses the writer's thread, each submission is written
// at once and reported as usual.
TEST_F(StoreTest, TheWriterWritesAtOnceWhenItsThreadCannotStart) {
  // Declared before the writer, so it is in force from the writer's construction to its
  // destruction, whenever the writer tries to start its thread.
  test_support::FailedThreadStarts noThreads;
  rt::AtomicFileWriter writer;
  writer.submit(path("a.json"), "{\"n\": 1}\n");
  put(path("file"), "a file where a folder should be");
  writer.submit(path("file/b.json"), "{}\n");
  writer.wait();
  EXPECT_EQ(read(path("a.json")), "{\"n\": 1}\n");
  const auto results = writer.takeResults();
  // One result per submission, in the order submitted; the failed second one does not displace the
  // first.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].ok);
  EXPECT_FALSE(results[1].ok);
  EXPECT_FALSE(writer.onWriterThread());
}

TEST_F(StoreTest, RemoteSettingsReadBooleansOnly) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    bool showAds;
    int warnings;
  };
  // The third case expects 2 warnings, for the string "true" and the number 1; the boolean beside
  // them is accepted silently. A file that is not a JSON object gives one warning as a whole, and
  // an absent file gives none.
  const Case cases[] = {
      {"absent", nullptr, false, 0},
      {"present", R"({"showAds": true, "other": false})", true, 0},
      {"non-boolean values ignored", R"({"showAds": "true", "n": 1, "other": true})", false, 2},
      {"not JSON", R"({"showAds": tru)", false, 1},
      {"not an object", "[true]", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name is also its file name, which lets the part after the loop open present.json
    // again.
    const std::string file = path(std::string(c.name) + ".json");
    if (c.content) put(file, c.content);
    rt::World w;
    auto& r = w.system<rt::RemoteSettings>();
    r.open(file);
    EXPECT_EQ(r.getBool("showAds"), c.showAds);
    EXPECT_FALSE(r.getBool("missing"));
    EXPECT_EQ(countLines(w.log(), rt::LogLevel::Warning), c.warnings);
    if (c.warnings) {
      EXPECT_TRUE(w.log().contains(file));
    }
  }
  rt::World w;
  auto& r = w.system<rt::RemoteSettings>();
  r.open(path("present.json"));
  // One override replaces a value from the file and the other adds a new name; both must be
  // readable while the file keeps its exact text.
  r.set("showAds", false);
  r.set("extra", true);
  EXPECT_FALSE(r.getBool("showAds"));
  EXPECT_TRUE(r.getBool("extra"));
  EXPECT_EQ(read(path("present.json")), R"({"showAds": true, "other": false})") << "overrides stay in memory";
}

}  // namespace
