// System services: which page addresses may reach the opener and how they
// get there, focus listeners, configuration files, the user's folders and
// the log file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/system/log_file.h"
#include "platform/system/system.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the system tests: gives each a temporary folder for its scripts, configuration and
// log files.
class SystemTest : public test_support::TempFolderTest {
 protected:
  SystemTest() : TempFolderTest("pawclinic-system") {}
};

TEST_F(SystemTest, OnlyPageAddressesAreOpened) {
  rt::World w;
  auto& s = w.system<rt::SystemServices>();
  // Shell characters and raw non-ASCII bytes are accepted, because the address reaches the opener
  // as a plain argument; the next test checks that.
  const std::vector<std::string> accepted = {
      "https://maplehop.example/privacy",
      "http://tinderfox.example",
      "market://details?id=com.example.paw%20clinic",
      "https://shop.example/?q=$(id);a|b`c`&d=\xc3\xa4",
  };
  // Covers missing hosts, other schemes, option-like text, blanks and control characters. The
  // string with the NUL needs its length of 20 (18 for the address, then NUL and x); without it,
  // it would shrink to an acceptable address.
  const std::string refused[] = {
      "",
      "https://",
      "file:///etc/passwd",
      "/etc/passwd",
      "--help",
      "-oProxyCommand=x",
      "javascript:alert(1)",
      "mailto:a@b.example",
      " https://lead.example",
      "https://a.example/ b",
      "https://a.example/\n[0.000] error: forged",
      std::string("https://a.example/\0x", 20),
      "HTTPS://upper.example",
  };
  for (const auto& url : accepted) s.openURL(url);
  for (const auto& url : refused) {
    SCOPED_TRACE(url);
    // Marks where this address's log lines begin, so that an earlier refusal cannot satisfy the
    // "refused" check.
    const std::size_t before = w.log().lines().size();
    s.openURL(url);
    ASSERT_EQ(w.log().lines().size(), before + 1);
    EXPECT_EQ(w.log().lines().back().level, rt::LogLevel::Warning);
    EXPECT_TRUE(w.log().contains("refused", before));
    // The refused text may itself contain a line break. Logged raw, it could pass for a separate
    // entry such as "[0.000] error: forged".
    EXPECT_EQ(w.log().lines().back().text.find('\n'), std::string::npos);
  }
  EXPECT_EQ(s.openedURLs(), accepted);
  // Accepted addresses were recorded but started nothing, as setOpenExternally(true) was not
  // called here.
  EXPECT_EQ(s.runningOpeners(), 0u);
}

TEST_F(SystemTest, OpenerGetsTheAddressAsOneArgumentAndIsReaped) {
  // A stand-in opener that writes down how many arguments it got and the
  // first one.
  const std::string opener = path("opener.sh");
  const std::string out = path("opener.out");
  // Writes to a ".part" file and renames it, so that `out` appears only when complete. The loop
  // below can then take its existence as the sign that it may be read.
  put(opener, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + out + ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n");
  ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);

  rt::World w;
  auto& s = w.system<rt::SystemServices>();
  s.setOpenExternally(true);
  s.setOpener(opener);
  // A shell would expand or split this at $(...), ${IFS}, ;, |, the backquotes and *. Arriving
  // unchanged as a single argument shows that none was involved.
  const std::string url = "https://shop.example/?q=$(touch${IFS}x);a|b`id`&c='d'\"e\"*";
  s.openURL(url);
  // The count stays at 1 even if the script has already finished, since finished openers are
  // collected by later frames.
  EXPECT_EQ(s.runningOpeners(), 1u);
  // Reaped by the frames that follow; the bound only keeps a broken run
  // from hanging.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waits for both conditions, the opener reaped and its output in place, because the checks below
  // need both.
  while ((s.runningOpeners() > 0 || !fs::exists(out)) && std::chrono::steady_clock::now() < until) {
    w.step(1.0 / 60, 1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(s.runningOpeners(), 0u);
  EXPECT_EQ(read(out), "1\n" + url + "\n");
  EXPECT_EQ(s.openedURLs(), std::vector<std::string>{url});
  EXPECT_TRUE(w.log().lines().empty());

  // A failed start must leave no running opener behind, or the count would not return to 0.
  s.setOpener(path("no-such-opener"));
  s.openURL("https://second.example");
  EXPECT_EQ(s.runningOpeners(), 0u);
  EXPECT_TRUE(w.log().contains("cannot start"));
  EXPECT_EQ(s.openedURLs().size(), 2u) << "recorded even when no opener could start";
}

TEST_F(SystemTest, FocusListenersRunInOrderAndQuitEndsTheWorld) {
  rt::World w;
  auto& s = w.system<rt::SystemServices>();
  std::vector<std::string> calls;
  // Declared before the listener that uses it and captured by reference: the ID is known only once
  // onFocus returns, and the lambda reads it later, when it runs.
  int second = 0;
  s.onFocus([&](bool f) { calls.push_back(std::string("a") + (f ? "+" : "-")); });
  second = s.onFocus([&](bool f) {
    calls.push_back(std::string("b") + (f ? "+" : "-"));
    // Removal during the call must not disturb the walk over the listeners. "c-" still has to
    // follow "b-" in the same round.
    s.removeFocusListener(second);  // removing itself while running
  });
  int third = s.onFocus([&](bool f) { calls.push_back(std::string("c") + (f ? "+" : "-")); });
  s.focusChanged(false);
  s.removeFocusListener(third);
  s.focusChanged(true);
  // The first change reaches all three in order of registration. By the second, b has removed
  // itself and c was removed from outside, which leaves "a+".
  EXPECT_EQ(calls, (std::vector<std::string>{"a-", "b-", "c-", "a+"}));

  EXPECT_FALSE(w.quitRequested());
  s.quit();
  EXPECT_TRUE(w.quitRequested());
}

TEST_F(SystemTest, TheScreenStaysAwakeOnlyWhenAskedFocusedAndRunning) {
  rt::World w;
  auto& s = w.system<rt::SystemServices>();
  EXPECT_FALSE(s.keepScreenAwake());
  s.setKeepScreenAwake(true);
  EXPECT_TRUE(s.keepScreenAwake());
  s.focusChanged(false);
  EXPECT_FALSE(s.keepScreenAwake()) << "away from the window";
  s.focusChanged(true);
  // Focus is back by now, so the pause alone accounts for the result.
  w.clock().setPaused(true);
  EXPECT_FALSE(s.keepScreenAwake()) << "paused";
  // Set while the clock is still paused, so the setting has to outrank the pause.
  s.setConfig("screen.keepAwake", "always");
  EXPECT_TRUE(s.keepScreenAwake()) << "the setting keeps it awake whatever happens";
}

TEST_F(SystemTest, ConfigIsFlattenedAndMerged) {
  // Nested objects become dotted keys, as in "publisher.barklet.privacy". The last line holds the
  // four values that are not strings.
  put(path("settings.json"), R"({
    "privacy": "https://privacy.example",
    "publisher": {"maplehop": {"privacy": "https://maplehop.example/p"}, "barklet": {"privacy": "https://barklet.example/p"}},
    "count": 3, "flag": true, "list": ["x"], "none": null
  })");
  put(path("override.json"), R"({"publisher": {"barklet": {"privacy": "https://barklet.example/new"}}})");
  rt::World w;
  auto& s = w.system<rt::SystemServices>();
  s.setConfig("kept", "yes");
  s.loadConfig(path("settings.json"));
  // Loaded second, so it wins for the one key it names. The keys from settings.json and the one
  // set by hand stay.
  s.loadConfig(path("override.json"));
  EXPECT_EQ(s.config("privacy"), "https://privacy.example");
  EXPECT_EQ(s.config("publisher.maplehop.privacy"), "https://maplehop.example/p");
  EXPECT_EQ(s.config("publisher.barklet.privacy"), "https://barklet.example/new");
  EXPECT_EQ(s.config("kept"), "yes");
  // An object is only a path to its members and has no value of its own, so the default comes
  // back, without a warning.
  EXPECT_EQ(s.config("publisher", "def"), "def");
  EXPECT_EQ(s.config("count", "def"), "def");
  int warnings = 0;
  for (auto& l : w.log().lines()) warnings += l.level == rt::LogLevel::Warning;
  // count, flag, list and none; a null is reported like the others.
  EXPECT_EQ(warnings, 4) << "one per value that is not a string";
  EXPECT_TRUE(w.log().contains("\"count\" is not a string"));
}

TEST_F(SystemTest, ConfigProblemsAreReportedWithTheFileName) {
  struct Case {
    const char* name;
    std::optional<std::string> content;
    rt::LogLevel level;
  };
  // Only a missing file is a mere warning. A file that exists but cannot be used is an error,
  // whether it is cut off, not an object, beyond a double's range or nested too deeply.
  const Case cases[] = {
      {"missing.json", std::nullopt, rt::LogLevel::Warning},
      {"broken.json", R"({"privacy": "https://p.example",)", rt::LogLevel::Error},
      {"array.json", R"(["https://p.example"])", rt::LogLevel::Error},
      {"huge.json", R"({"privacy": 1e400})", rt::LogLevel::Error},
      {"deep.json", R"({"a": )" + std::string(100000, '{'), rt::LogLevel::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.content) put(path(c.name), *c.content);
    rt::World w;
    auto& s = w.system<rt::SystemServices>();
    // Set beforehand to show that a failed load changes nothing. broken.json has a complete
    // "privacy" entry before the point where it breaks off, and even that must not be applied.
    s.setConfig("privacy", "https://before.example");
    s.loadConfig(path(c.name));
    ASSERT_EQ(w.log().lines().size(), 1u);
    EXPECT_EQ(w.log().lines()[0].level, c.level);
    EXPECT_TRUE(w.log().contains(path(c.name)));
    EXPECT_EQ(s.config("privacy"), "https://before.example");
  }
}

// Sets environment variables for one scope and puts the old values back.
class EnvScope {
 public:
  // A null value removes the variable, which is different from setting it to an empty string.
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied before the change, because the pointer from getenv may not stay
    // valid after setenv. An unset variable is kept as nullopt so that it ends up unset again, not
    // empty.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvScope() {
    // Goes backwards so that a name set twice ends on its earliest saved value.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SystemTest, DefaultFoldersFollowXdg) {
  struct Case {
    const char* data;
    const char* cache;
    const char* state;
    const char* dataDir;
    const char* cacheDir;
    const char* logDir;
  };
  // The variables are set, unset, empty and relative in turn. Only the absolute paths are used;
  // the other three rows fall back to the same folders under HOME.
  const Case cases[] = {
      {"/xdg/data", "/xdg/cache", "/xdg/state", "/xdg/data/pawclinic", "/xdg/cache/pawclinic",
       "/xdg/state/pawclinic"},
      {nullptr, nullptr, nullptr, "/home/kid/.local/share/pawclinic", "/home/kid/.cache/pawclinic",
       "/home/kid/.local/state/pawclinic"},
      {"", "", "", "/home/kid/.local/share/pawclinic", "/home/kid/.cache/pawclinic",
       "/home/kid/.local/state/pawclinic"},
      {"relative/data", "relative/cache", "relative/state", "/home/kid/.local/share/pawclinic",
       "/home/kid/.cache/pawclinic", "/home/kid/.local/state/pawclinic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataDir);
    // Created inside the loop, so the variables are restored after each row and no row sees the
    // previous one's values.
    EnvScope env;
    env.set("HOME", "/home/kid");
    env.set("XDG_DATA_HOME", c.data);
    env.set("XDG_CACHE_HOME", c.cache);
    env.set("XDG_STATE_HOME", c.state);
    rt::Paths p = rt::Paths::defaults("assets");
    EXPECT_EQ(p.dataDir, c.dataDir);
    EXPECT_EQ(p.cacheDir, c.cacheDir);
    EXPECT_EQ(p.logDir, c.logDir);
    EXPECT_EQ(p.assetsDir, "assets");
    EXPECT_EQ(p.preferencesFile(), std::string(c.dataDir) + "/preferences.json");
    EXPECT_EQ(p.logFile(), std::string(c.logDir) + "/pawclinic.log");
  }
}

TEST_F(SystemTest, LogFileKeepsThePreviousRunAndEchoesProblemsToStderr) {
  const std::string file = path("logs/pawclinic.log");
  fs::create_directories(path("logs"));
  put(file, "previous run\n");
  // Already occupies the name that the previous run's log moves to, so attaching has to replace
  // it.
  put(file + ".1", "older run\n");

  rt::Log log;
  double now = 1.5;
  // Captures `now` by reference and is asked again for each line, so changing the variable moves
  // the clock of the log.
  log.setTimeSource([&] { return now; });
  ASSERT_TRUE(rt::attachLogFile(log, file));
  testing::internal::CaptureStderr();
  log.info("started");
  now = 2.25;
  log.warning("no audio device");
  log.error("two\nlines");
  const std::string err = testing::internal::GetCapturedStderr();
  // Read while still attached: every line is on disk at once.
  const std::string written = read(file);
  log.setSink(nullptr);

  // Times have three decimals, so 1.5 prints as 1.500. The second half of a message with a line
  // break is indented, which keeps it from looking like an entry of its own.
  EXPECT_EQ(written,
            "[1.500] info: started\n"
            "[2.250] warning: no audio device\n"
            "[2.250] error: two\n    lines\n");
  // Warnings and errors are echoed in the same format as in the file; the info line is left out.
  EXPECT_EQ(err,
            "[2.250] warning: no audio device\n"
            "[2.250] error: two\n    lines\n");
  // Attaching moved the old log aside before the new run wrote its first line.
  EXPECT_EQ(read(file + ".1"), "previous run\n");
}

TEST_F(SystemTest, LogFileThatCannotBeOpenedStillEchoesToStderr) {
  put(path("blocker"), "a file where the folder should be");
  rt::Log log;
  // Capture starts before attaching, since the failure message itself is expected on stderr.
  testing::internal::CaptureStderr();
  std::string error;
  EXPECT_FALSE(rt::attachLogFile(log, path("blocker/pawclinic.log"), &error));
  log.info("quiet");
  const std::string err = testing::internal::GetCapturedStderr();
  log.setSink(nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_NE(err.find("cannot open " + path("blocker/pawclinic.log")), std::string::npos) << err;
  // Without a file the level rule still holds: info lines are not echoed.
  EXPECT_EQ(err.find("quiet"), std::string::npos);
}

}  // namespace
