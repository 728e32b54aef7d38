// Damaged saves and assets through the whole program: a file the game wrote
// itself is moved aside and the game starts fresh; an asset or a file a
// person wrote stops the start with one line that names it and exit code 2.
// Never a crash, never "internal error".
#include <gtest/gtest.h>

#include <filesystem>

#include "app/lib/app.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kStage = std::string(TEST_SOURCE_DIR) + "/tests/scenarios/fixtures/stage";

class BadFiles : public test_support::TempFolderTest {
 protected:
  BadFiles() : TempFolderTest("pawclinic-bad-files") {}
  // Runs the game headless over a copy of the stage assets for a few frames;
  // returns the exit code and keeps what it wrote to stderr.
  int runGame(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--headless", "--assets", path("assets"), "--data-dir", path("data"),
                                     "--max-seconds", "0.1"};
    args.insert(args.end(), extra.begin(), extra.end());
    testing::internal::CaptureStderr();
    const int code = app::run(args);
    err = testing::internal::GetCapturedStderr();
    return code;
  }
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::copy(kStage, path("assets"), fs::copy_options::recursive);
    fs::create_directory(path("data"));
  }
  std::string err;
};

std::string nested(const std::string& open, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  return s;
}

TEST_F(BadFiles, AnAssetThatCannotBeReadStopsTheStartWithOneLine) {
  struct Case {
    const char* file;  // under the assets folder
    std::string content;
    const char* says;
  };
  const Case cases[] = {
      {"config/settings.json", R"({"privacy": 1e400})", "settings.json: a number is out of range (1e400) at line 1, column 13"},
      {"config/settings.json", "{\"a\": " + nested("{\"b\": ", 100000), "settings.json: nested deeper than"},
      {"config/settings.json", R"({"privacy": "https://a.example",})", "settings.json: not valid JSON at line 1"},
      {"config/scenes.json", "[2E322]", "scenes.json: a number is out of range"},
      {"config/scenes.json", nested("[", 100000), "scenes.json: nested deeper than"},
      {"templates/Stage.json", R"({"children": [{"name": "A", "rect": [0, 0, 1e400, 1]}]})",
       "Stage.json: a number is out of range"},
      {"templates/Stage.json", R"({"children": [{"name": 7}]})", "Stage.json: Stage/: name: expected a text"},
      {"templates/Stage.json", nested(R"({"children": [)", 30000), "Stage.json: nested deeper than"},
      {"templates/Stage.json", R"({"image": {"color": ["red", 1, 1]}})", "Stage.json: Stage: Image.color: expected"},
      // A name written with escapes is shown on the one line, its control characters as '?'.
      {"templates/Stage.json", R"({"children": [{"name": "A", "co\nlo\u001b[2Jur": 1}]})",
       "Stage.json: Stage/A: co?lo?[2Jur: unknown key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.content.substr(0, 60));
    const std::string file = path("assets/") + c.file;
    const std::string original = read(file);
    put(file, c.content);
    EXPECT_EQ(runGame(), 2);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    put(file, original);
  }
}

// Files a tester or the studio puts into the data folder, and the shipped
// reminders: one line naming the file, the line and the field, exit 2.
TEST_F(BadFiles, AFileAPersonWroteStopsTheStartWithOneLineNamingTheField) {
  struct Case {
    const char* file;  // under the folder named first
    std::string content;
    const char* says;
  };
  const Case cases[] = {
      {"data/analytics.json", R"({"queueLimit": 1e400})", "analytics.json: a number is out of range (1e400) at line 1, column 16"},
      {"data/analytics.json", R"({"queueLimit": 1e300})", "analytics.json: line 1, column 16: queueLimit must be a whole number from 1 to 1000000"},
      {"data/analytics.json", "{\n  \"batchSize\": -4\n}", "analytics.json: line 2, column 16: batchSize must be"},
      {"data/ads_simulation.json", R"({"scenario": )" + nested(R"({"all": )", 100000), "ads_simulation.json: nested deeper than 128 levels"},
      {"data/ads_simulation.json", R"({"network": {"replyMs": 1e20}})",
       "ads_simulation.json: line 1, column 25: network.replyMs must be a whole number of milliseconds from 0 to 60000"},
      {"data/ads_simulation.json", R"({"admob": {"banner": {"latency": "soon"}}})",
       "ads_simulation.json: line 1, column 34: admob.banner.latency must be a number of seconds from 0 to 86400"},
      {"assets/config/reminders.json", R"({"reminders": [{"Title": "A", "Discription": "B", "NotificationTime": {"Hours": 1e10}}]})",
       "reminders.json: line 1, column 81: reminders[0].NotificationTime.Hours must be a whole number from 0 to 8784"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.content.substr(0, 60));
    put(path(c.file), c.content);
    EXPECT_EQ(runGame(), 2);
    EXPECT_NE(err.find(c.says), std::string::npos) << err.substr(0, 300);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err.substr(0, 300);
    fs::remove(path(c.file));
  }
}

// The game's own state files, damaged: moved aside with one line, made anew,
// and the next start is clean.
TEST_F(BadFiles, AStateFileOfTheGameThatCannotBeReadIsMovedAsideAndRebuilt) {
  struct Case {
    const char* file;  // under the data folder
    std::string content;
  };
  const Case cases[] = {
      {"analytics/identity.json", R"({"user_id": "0f8fad5b-d9cb-469f-a165-70867728950e", "session_num": 1e400})"},
      {"analytics/queue.jsonl", "{\"seq\": 1, \"event\": " + nested("[", 100000) + "\n"},
      {"analytics/queue.sent", "-1\n"},
  };
  fs::create_directories(path("data/analytics"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = path("data/") + c.file;
    put(file, c.content);
    EXPECT_EQ(runGame(), 0) << err.substr(0, 300);
    EXPECT_EQ(read(file + ".corrupt-1"), c.content);
    EXPECT_NE(err.find(file + " is damaged"), std::string::npos) << err.substr(0, 300);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err.substr(0, 300);
    EXPECT_EQ(runGame(), 0);
    EXPECT_EQ(err, "") << "and the next start is clean";
  }
}

// Temporary copies that killed writes left: the next start removes the
// game's own, with one line, and leaves everything else.
TEST_F(BadFiles, TheStartRemovesTheTemporariesOfInterruptedWrites) {
  fs::create_directories(path("data/analytics"));
  fs::create_directories(path("data/PhotoHarbour"));
  const char* ours[] = {"preferences.json.tmp-a1B2c3", ".preferences.json.tmp-Zz9xY8",
                        "analytics/.queue.jsonl.tmp-q1w2e3", "analytics/identity.json.tmp-AAAAAA",
                        "analytics/.queue.sent.tmp-000000", "PhotoHarbour/TempImages20241125_14305.png.tmp-x1y2z3",
                        "PhotoHarbour/.TempImages202415_937-2.png.tmp-abcdef"};
  const char* others[] = {"notes.txt.tmp-a1B2c3", "analytics/queue.jsonl.tmp-short",
                          "PhotoHarbour/holiday.jpg.tmp-a1B2c3", "PhotoHarbour/TempImages1_1.png"};
  for (const char* f : ours) put(path("data/") + f, "half");
  for (const char* f : others) put(path("data/") + f, "keep");
  EXPECT_EQ(runGame(), 0) << err;
  for (const char* f : ours) EXPECT_FALSE(fs::exists(path("data/") + f)) << f;
  for (const char* f : others) EXPECT_EQ(read(path("data/") + f), "keep") << f;
  const std::string log = read(path("data/pawclinic.log"));
  EXPECT_NE(log.find("info: removed 7 temporary file(s) left by interrupted writes: .preferences.json.tmp-Zz9xY8, "
                     "preferences.json.tmp-a1B2c3, analytics/.queue.jsonl.tmp-q1w2e3, "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("PhotoHarbour/TempImages20241125_14305.png.tmp-x1y2z3\n"), std::string::npos) << log;
  // What the run wrote itself is no temporary of anyone's.
  EXPECT_EQ(runGame(), 0);
  EXPECT_EQ(read(path("data/pawclinic.log")).find("temporary file"), std::string::npos);
}

TEST_F(BadFiles, AScriptLineOfManyNotsIsNamedByLine) {
  put(path("nots.txt"), "wait 0.1\nexpect " + nested("not ", 200000) + "view == FramePhase\n");
  EXPECT_EQ(runGame({"--script", path("nots.txt")}), 2);
  EXPECT_NE(err.find("nots.txt:2: 'not not' is not allowed"), std::string::npos) << err.substr(0, 200);
}

TEST_F(BadFiles, ASaveThatCannotBeReadIsMovedAsideAndTheGameStarts) {
  const std::string saves[] = {R"({"AnimalSelected": 1e400})", "2E322", nested("[", 100000)};
  int n = 0;
  for (const std::string& save : saves) {
    SCOPED_TRACE(save.substr(0, 40));
    put(path("data/preferences.json"), save);
    EXPECT_EQ(runGame(), 0) << err;
    const std::string aside = path("data/preferences.json.corrupt-" + std::to_string(++n));
    EXPECT_NE(err.find("is corrupt"), std::string::npos) << err;
    EXPECT_EQ(read(aside), save);
    EXPECT_EQ(runGame(), 0) << "and the next start is clean: " << err;
    EXPECT_EQ(err, "");
  }
}

}  // namespace
