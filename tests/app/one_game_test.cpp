// One game per data folder: a second start on the folder of a running game
// hands over to it and ends with exit code 0 and one line; a game killed
// with SIGKILL leaves no stale lock; another folder is not affected.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/lib/app.h"
#include "tests/temp_folder.h"

extern char** environ;

namespace {

class OneGame : public test_support::TempFolderTest {
 protected:
  OneGame() : TempFolderTest("pawclinic-one-game") {}
  void TearDown() override {
    if (first > 0) {
      ::kill(first, SIGKILL);
      ::waitpid(first, nullptr, 0);
    }
    TempFolderTest::TearDown();
  }
  // The real program, headless, running until it is killed.
  pid_t startGame(const std::string& data) {
    const std::string program = std::string(TEST_BUILD_DIR) + "/pawclinic";
    std::vector<std::string> args = {program, "--headless", "--data-dir", data, "--max-seconds", "100000000"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
  }
  // Waits (up to ten seconds) until `file` holds `text`.
  bool waitFor(const std::string& file, const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
      if (read(file).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A start in this process, briefly; returns its exit code and keeps its output.
  int startHere(const std::string& data) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = app::run({"--headless", "--data-dir", data, "--max-seconds", "0.1"});
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return code;
  }
  pid_t first = -1;
  std::string out, err;
};

TEST_F(OneGame, ASecondStartHandsOverToTheFirstAndAKilledGameLeavesNoLock) {
  const std::string data = path("data");
  first = startGame(data);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(waitFor(data + "/pawclinic.lock", std::to_string(first) + "\n"));
  ASSERT_TRUE(waitFor(data + "/pawclinic.log", "seed "));
  const std::string saveBefore = read(data + "/preferences.json");

  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_EQ(startHere(data), 0);
    EXPECT_EQ(out, "pawclinic: already running on " + data + " (process " + std::to_string(first) +
                       "); it was asked to bring its window to the front\n");
    EXPECT_EQ(err, "");
  }
  // The first game heard it, and kept its own log: the later starts wrote
  // nothing in the folder.
  EXPECT_TRUE(waitFor(data + "/pawclinic.log", "another start on this data folder handed over to this game"));
  EXPECT_FALSE(std::filesystem::exists(data + "/pawclinic.log.1"));
  EXPECT_EQ(read(data + "/preferences.json"), saveBefore);

  // Another folder is another game.
  EXPECT_EQ(startHere(path("other")), 0);
  EXPECT_EQ(out, "");

  // Killed: the system lets go of the lock, and the next start plays.
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  first = -1;
  EXPECT_EQ(startHere(data), 0);
  EXPECT_EQ(out, "");
  EXPECT_NE(read(data + "/pawclinic.log").find("seed "), std::string::npos);
}

}  // namespace
