// Reminders: scheduled once per installation at the first loss of focus.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/notify/notify.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "services/send_notification.h"
#include "tests/game_world.h"
#include "tests/temp_folder.h"

namespace {

// Checks that reminders are scheduled at the first loss of focus, and how the notification service
// turns a reminder into a timer command or merely records it. Each run builds a world on one
// preferences file in a temporary folder, so a flag saved by one run is seen by the next. Tests
// then drive the component through focus changes and read the service's list. The last two tests
// need no fixture and use a bare world.
class SendGNotificationTest : public game_test::GameWorld {
 protected:
  // The base is itself a gtest fixture, so it needs an empty TestBody to be instantiated as a
  // member, and the using line makes its protected helpers callable from here.
  struct Folder : test_support::TempFolderTest {
    Folder() : TempFolderTest("pawclinic-reminders") {}
    void TestBody() override {}
    using TempFolderTest::SetUp, TempFolderTest::TearDown, TempFolderTest::path, TempFolderTest::put;
  } folder;

  void SetUp() override {
    GameWorld::SetUp();
    folder.SetUp();
  }
  void TearDown() override {
    // The world goes first, while the folder holding its preferences file still exists.
    world.reset();
    folder.TearDown();
  }
  // A run of the game on the same saved preferences.
  game::SendGNotification& run() {
    newWorld();
    world->system<rt::Preferences>().open(folder.path("preferences.json"));
    auto& o = world->createObject("Reminders");
    // Kept off until Data is filled, so the component first runs with its list in place.
    o.setOn(false);
    auto& s = o.attach<game::SendGNotification>();
    s.Data = {{"Come back", "The cat waits", {24, 0, 0}}, {"", "", {0, 1, 30}}};
    o.setOn(true);
    step();
    return s;
  }
  const std::vector<rt::Reminder>& scheduled() { return world->system<rt::NotificationService>().scheduled(); }
  void focus(bool on) { world->system<rt::SystemServices>().focusChanged(on); }
};

TEST_F(SendGNotificationTest, FirstLossOfFocusSchedulesEveryEntryOnceAndNeverAgain) {
  run();
  focus(true);
  EXPECT_TRUE(scheduled().empty());
  focus(false);
  ASSERT_EQ(scheduled().size(), 2u);
  EXPECT_EQ(scheduled()[0].title, "Come back");
  EXPECT_EQ(scheduled()[0].delaySeconds, 86400);
  EXPECT_EQ(scheduled()[0].smallIcon, "icon_0");
  EXPECT_EQ(scheduled()[0].largeIcon, "icon_1");
  EXPECT_EQ(scheduled()[0].customData, "Opened from Minimized Notification");
  EXPECT_EQ(scheduled()[1].delaySeconds, 90);  // empty texts go unchanged
  focus(false);
  EXPECT_EQ(scheduled().size(), 2u);

  // The new world opens the same preferences file, so only the saved flag can keep this list
  // empty.
  run();  // a restart
  focus(false);
  EXPECT_TRUE(scheduled().empty());
}

TEST_F(SendGNotificationTest, AnEmptyListStillSetsTheFlag) {
  auto& s = run();
  s.Data.clear();
  focus(false);
  EXPECT_TRUE(scheduled().empty());
  EXPECT_EQ(world->system<rt::Preferences>().getInt("NotificationSent"), 1);
}

TEST_F(SendGNotificationTest, RemindersFileProblemsNameTheFileAndScheduleNothing) {
  auto& s = run();
  folder.put(folder.path("r.json"), R"({"reminders": [{"Title": "A", "Discription": "B",
    "NotificationTime": {"Hours": 1}}, {"Title": "C"}]})");
  s.loadData(folder.path("r.json"));
  EXPECT_TRUE(s.Data.empty());
  // Column 40 is the opening brace of the second entry, which has no Discription; the valid first
  // entry is dropped too.
  EXPECT_TRUE(world->log().contains("r.json: line 2, column 40: reminders[1].Discription must be a text"));
  folder.put(folder.path("ok.json"), R"({"reminders": [{"Title": "A", "Discription": "B",
    "NotificationTime": {"Hours": 1, "Minutes": 2, "Seconds": 3}}]})");
  s.loadData(folder.path("ok.json"));
  ASSERT_EQ(s.Data.size(), 1u);
  // 1 * 3600 + 2 * 60 + 3 = 3723.
  EXPECT_EQ(s.Data[0].NotificationTime.seconds(), 3723);
}

TEST(NotificationServiceTest, TimerCommandIsAnArgumentListThatEndsOptionsBeforeTheTexts) {
  rt::World w;
  auto& n = w.system<rt::NotificationService>();
  n.configure("/nowhere", false);
  // Texts that resemble an option and shell syntax must come through verbatim, as single arguments
  // after "--".
  rt::Reminder r{"-rf; echo hi", "$(text)", 86400, "icon_0", "icon_1", "", 0};
  const auto args = n.timerCommand(r, "unit");
  ASSERT_GE(args.size(), 4u);
  EXPECT_EQ(args[0], "systemd-run");
  EXPECT_NE(std::find(args.begin(), args.end(), "--on-active=86400s"), args.end());
  EXPECT_EQ(args[args.size() - 3], "--");
  EXPECT_EQ(args[args.size() - 2], "-rf; echo hi");
  EXPECT_EQ(args.back(), "$(text)");
}

TEST(NotificationServiceTest, WithoutAServiceManagerOneLogLineAndTheRemindersAreRecorded) {
  rt::World w;
  auto& n = w.system<rt::NotificationService>();
  n.configure("/nowhere", true);
  n.setTimerProgram("/nonexistent/systemd-run");  // never a real timer in a test
  n.send("A", "a", 10, "icon_0", "icon_1", "");
  n.send("B", "b", 20, "icon_0", "icon_1", "");
  EXPECT_EQ(n.scheduled().size(), 2u);
  int lines = 0;
  // Each matching line adds one, so two sends must share a single message.
  for (const auto& l : w.log().lines()) lines += l.text.find("reminders are only recorded") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

}  // namespace
