// Damaged saves and assets through the whole program: a save is moved aside
// and the game starts fresh; an asset stops the start with one line that
// names it and exit code 2. Never a crash, never "internal error".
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
