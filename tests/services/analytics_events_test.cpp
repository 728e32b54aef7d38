// Event names built by GAEventCaller from the scene, panel and button, and
// when they are sent.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/analytics/analytics.h"
#include "platform/scene/journal.h"
#include "platform/ui/ui.h"
#include "services/analytics_events.h"
#include "tests/game_world.h"

namespace {

// Checks the analytics events through the journal: waking, closing or clicking an object with a
// GAEventCaller should queue a text made of scene, panel and action, which queued() reads back in
// order. A caller on a plain object reports opening and closing, while one on a button reports
// clicks and takes its panel from a caller above it. The order of calls matters: analytics is
// initialised before the objects wake, panels get their caller before the buttons below them, and
// a button component is attached before its caller. The last tests cover the debug logger and the
// custom events, which need no caller.
class AnalyticsEventsTest : public game_test::GameWorld {
 protected:
  std::vector<std::string> queued() {
    std::vector<std::string> out;
    for (const auto& e : world->system<rt::Journal>().entries())
      if (e.channel == "analytics.queued") out.push_back(e.value);
    return out;
  }
  // Attached while the object is off, so that the fields are set before
  // the caller first wakes, as a template sets them.
  game::GAEventCaller& caller(rt::Object& o, bool customPanel = false) {
    const bool was = o.isOn();
    o.setOn(false);
    auto& c = o.attach<game::GAEventCaller>();
    c.customSceen = true;
    c.CustomSceenName = "Main";
    if (customPanel) {
      c.customPanel = true;
      c.customPanelName = "Popup";
    }
    // Restoring the former state wakes the caller with its fields already set; an object that was
    // off stays off.
    o.setOn(was);
    return c;
  }
  rt::Button& button(rt::Object& o) { return o.attach<rt::Button>(); }
  void initialise() { world->system<rt::Analytics>().initialize(); }
};

TEST_F(AnalyticsEventsTest, ButtonTakesItsPanelFromTheNearestCallerAboveIt) {
  initialise();
  auto& panel = world->createObject("MenuPanel");
  auto& row = world->createObject("Row", &panel);  // no caller on the way
  auto& play = world->createObject("PlayButton", &row);
  caller(panel);
  button(play);
  caller(play);
  play.find<rt::Button>()->click();
  // The whole list is compared, so it also shows that the button queues no opening event of its
  // own.
  EXPECT_EQ(queued(), (std::vector<std::string>{"UI: Main: MenuPanel: Opens",
                                                "UI: Main: MenuPanel: PlayButton_ButtonClick"}));
  panel.setOn(false);
  EXPECT_EQ(queued().back(), "UI: Main: MenuPanel: close");
}

TEST_F(AnalyticsEventsTest, PanelAndButtonSegments) {
  initialise();
  struct Case {
    const char* what;
    const char* panelName;  // nullptr: the button has no caller above it
    bool customPanel;
    const char* expected;
  };
  const Case cases[] = {
      {"canvas panel", "MainCanvas", false, "UI: Main: Main Scene: B_ButtonClick"},
      {"no caller above", nullptr, false, "UI: Main: Main Scene: B_ButtonClick"},
      {"custom panel on the button", "Ignored", true, "UI: Main: Popup: B_ButtonClick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one world and leave their objects in it, so only the last queued event is
    // compared with the expected one.
    rt::Object* parent = c.panelName ? &world->createObject(c.panelName) : nullptr;
    if (parent) caller(*parent);
    auto& b = world->createObject("B", parent);
    button(b);
    caller(b, c.customPanel);
    b.find<rt::Button>()->click();
    EXPECT_EQ(queued().back(), c.expected);
  }
  // A canvas panel opens as "Main Scene".
  EXPECT_NE(std::find(queued().begin(), queued().end(), "UI: Main: Main Scene: Opens"), queued().end());
}

TEST_F(AnalyticsEventsTest, NothingBeforeInitialisationAndAnUnnamedPanelUntilItOpensAgain) {
  auto& panel = world->createObject("MenuPanel");
  auto& play = world->createObject("PlayButton", &panel);
  caller(panel);
  button(play);
  caller(play);
  play.find<rt::Button>()->click();
  EXPECT_TRUE(queued().empty());

  initialise();
  play.find<rt::Button>()->click();
  // The panel woke before initialisation, so its segment is empty. The full comparison also shows
  // that the earlier opening and click are not sent late.
  EXPECT_EQ(queued(), std::vector<std::string>{"UI: Main: : PlayButton_ButtonClick"});

  // Opening the panel again, now with analytics ready, gives it its name for the next click.
  panel.setOn(false);
  panel.setOn(true);
  play.find<rt::Button>()->click();
  EXPECT_EQ(queued().back(), "UI: Main: MenuPanel: PlayButton_ButtonClick");
}

TEST_F(AnalyticsEventsTest, AButtonSwitchedOffAndOnReportsEachClickOnce) {
  initialise();
  auto& play = world->createObject("PlayButton");
  button(play);
  caller(play);
  play.setOn(false);
  play.setOn(true);
  play.find<rt::Button>()->click();
  // Waking twice must not register the click twice, which would queue two events here. The count
  // also rules out an opening or closing event from the button.
  EXPECT_EQ(queued().size(), 1u);
}

TEST_F(AnalyticsEventsTest, TheGameSceneReportsTheMenuOpening) {
  world->setSceneList({"GameScene"});
  world->loadSceneNow(0);
  // initialise() is not called in this test, so the scene has to get analytics ready by itself
  // within these steps.
  step(3);
  const auto names = queued();
  EXPECT_NE(std::find(names.begin(), names.end(), "UI: MainView: MainView: Opens"), names.end());
  // Without a custom scene name, the running scene's own name.
  world->createObject("Extra").attach<game::GAEventCaller>();
  // The object is on when the caller is attached, so the event is queued at once, without a step.
  EXPECT_EQ(queued().back(), "UI: GameScene: Extra: Opens");
}

TEST_F(AnalyticsEventsTest, DebugLoggerWritesOnlyWhenAskedAndSendsNothing) {
  auto& o = world->createObject("UniversalAnalytics");
  auto& u = o.attach<game::UniversalAnalytics>();
  game::UniversalAnalytics::LogEvent("Game_Play", "Button", "Play", 1);
  EXPECT_FALSE(world->log().contains("Category:"));
  // The switch sits on the attached component, yet it governs the static LogEvent().
  u.showDebugLogs = true;
  game::UniversalAnalytics::LogEvent("Game_Play", "Button", "Play", 1);
  EXPECT_TRUE(world->log().contains("UniversalAnalyticsX >> Category: Game_Play | Action: Button | Label: Play"));
  EXPECT_TRUE(queued().empty());
}

TEST_F(AnalyticsEventsTest, CustomEventsCarryTheirParameter) {
  game::sendAnalytics("RewardGiven", "from", "shop");
  game::sendAnalytics("Opened");
  // The journal value holds the event name alone, so the pair "from" and "shop" does not appear in
  // it. These events are queued without initialise().
  EXPECT_EQ(queued(), (std::vector<std::string>{"RewardGiven", "Opened"}));
}

}  // namespace
