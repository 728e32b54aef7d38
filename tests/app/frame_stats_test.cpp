// --frame-stats: one line per frame, headless frames drawn and timed, the
// view on screen named; a file that cannot be written stops the run before
// it starts.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "app/lib/app.h"
#include "tests/temp_folder.h"

namespace {

class FrameStats : public test_support::TempFolderTest {
 protected:
  FrameStats() : TempFolderTest("pawclinic-frame-stats") {}
};

TEST_F(FrameStats, OneLinePerFrameWithTheViewAndBothTimes) {
  // Past the consent into the main menu: two screens in one log.
  put(path("s.txt"), "until acceptButton.visible within 8\ngate pass\ntap acceptButton\n"
                       "until view == MainView within 10\nwait 0.5\n");
  const std::string stats = path("frames.txt");
  ASSERT_EQ(app::run({"--headless", "--data-dir", path("data"), "--script", path("s.txt"),
                      "--frame-stats", stats}),
            0);
  std::istringstream in(read(stats));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "# frame view update_us draw_us early_releases");
  long expected = 1, drawnSomething = 0;
  std::set<std::string> views;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    long frame = -1, update = -1, draw = -1, released = -1;
    std::string view, rest;
    ASSERT_TRUE(f >> frame >> view >> update >> draw >> released) << line;
    EXPECT_FALSE(f >> rest) << line;
    EXPECT_EQ(frame, expected++) << "frames are numbered in order, none missing";
    EXPECT_GE(update, 0);
    EXPECT_GE(draw, 0);
    EXPECT_EQ(released, 0) << "a 1280 x 720 target keeps all it draws: " << line;
    if (draw > 0) ++drawnSomething;
    views.insert(view);
  }
  EXPECT_GT(expected, 30) << "half a second in the main menu alone is 30 frames";
  EXPECT_GT(drawnSomething, 0) << "headless frames are drawn when they are timed";
  EXPECT_TRUE(views.count("MainView"));
  EXPECT_TRUE(views.count("SplashScene")) << "before the first view, the scene on screen is named";
}

TEST_F(FrameStats, AnUnwritableFileIsAnError) {
  EXPECT_EQ(app::run({"--headless", "--data-dir", path("data"), "--max-seconds", "1", "--frame-stats",
                      path("no/such/folder/frames.txt")}),
            2);
}

}  // namespace
