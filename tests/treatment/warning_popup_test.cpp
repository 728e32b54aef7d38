// The warning popup in a small world: it opens once, counts only while
// open, schedules its close exactly once at the count, and leaves the way
// its settings say.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/sound_manager.h"
#include "platform/scene/journal.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui.h"
#include "tests/game_world.h"
#include "treatment/warning_popup.h"

namespace {

using game::ItemOutcome;
using game::PopupPhase;
using game::WarningPopup;
using game::WarningPopupSettings;

// Drives a WarningPopup through showWarning, open, the item count and close, with a view that only
// tallies which of its methods get called. The settings name those methods as strings, and the
// popup calls them after delays, so the tests let world time pass before reading the tallies. The
// fixture supplies the warning, popup and body objects, while the item counter belongs to the
// caller.
struct PopupView : game::MotionView {
  RT_COMPONENT(PopupView)
 public:
  // Keyed by method name; operator[] inserts 0 for a missing key, so a method that was not called
  // reads as 0.
  std::map<std::string, int> calls;
  void Close() { ++calls["Close"]; }
  void Opened() { ++calls["Opened"]; }
  void Closed() { ++calls["Closed"]; }
};

// Each method named as a string in settings() is registered here; a new callback needs its
// RT_METHOD line too.
RT_TYPE_BEGIN(PopupView)
  RT_METHOD(Close)
  RT_METHOD(Opened)
  RT_METHOD(Closed)
RT_TYPE_END

class Popup : public game_test::GameWorld {
 protected:
  PopupView* view = nullptr;
  rt::Object* warning = nullptr;
  rt::Object* popup = nullptr;
  rt::Object* body = nullptr;

  void SetUp() override {
    GameWorld::SetUp();
    world->instantiate("SoundManager");
    world->instantiate("ParticleManger");
    view = &world->createObject("View").attach<PopupView>();
    warning = &world->createObject("warning");
    // Starts off, as the popup does below, so that finding either one on later shows it was
    // switched on by the call under test.
    warning->setOn(false);
    popup = &world->createObject("popup");
    popup->attach<rt::Image>();
    body = &world->createObject("body");
    // The fade is checked on the popup's own image and the shrink on this child.
    body->setParent(popup);
    popup->setOn(false);
    step();
  }

  static WarningPopupSettings settings() {
    WarningPopupSettings s;
    s.itemsToClose = 3;
    s.closeMethod = "Close";
    s.closeDelay = 1.5;
    s.afterOpen = "Opened";
    s.afterOpenDelay = 0.5;
    s.afterClose = "Closed";
    s.afterCloseDelay = 0.5;
    return s;
  }
  bool heard(const char* cue) { return world->system<rt::Journal>().has("cue", cue); }
};

TEST_F(Popup, OpensOnceFromTheWarningAndClosesOnceAtTheCount) {
  WarningPopup p{settings()};
  p.showWarning(warning);
  EXPECT_TRUE(warning->isOn());
  EXPECT_TRUE(heard("playWarningSound"));

  int counter = 0;
  EXPECT_EQ(p.itemDone(*view, counter), ItemOutcome::NotCounted) << "nothing counts before it opens";
  EXPECT_EQ(counter, 0);

  EXPECT_TRUE(p.open(*view, popup, warning));
  EXPECT_FALSE(warning->isOn());
  EXPECT_TRUE(popup->isOn());
  // This cue is expected on opening, despite its name.
  EXPECT_TRUE(heard("PlayPopupCloseSound"));
  EXPECT_FALSE(p.open(*view, popup, warning)) << "a second tap";
  seconds(0.6);
  EXPECT_EQ(view->calls["Opened"], 1);

  EXPECT_EQ(p.itemDone(*view, counter), ItemOutcome::Counted);
  EXPECT_EQ(p.itemDone(*view, counter), ItemOutcome::Counted);
  EXPECT_EQ(p.itemDone(*view, counter), ItemOutcome::Closes);
  EXPECT_EQ(p.phase(), PopupPhase::Closing);
  EXPECT_EQ(p.itemDone(*view, counter), ItemOutcome::NotCounted) << "after the last";
  EXPECT_EQ(counter, 3);
  // With closeDelay at 1.5, Close has not run 1.4 s after the third item but has by 1.6 s.
  seconds(1.4);
  EXPECT_EQ(view->calls["Close"], 0);
  seconds(0.2);
  EXPECT_EQ(view->calls["Close"], 1);

  // PopupView::Close only counts, so the test closes the popup itself.
  EXPECT_TRUE(p.close(*view, popup, warning));
  EXPECT_FALSE(popup->isOn());
  EXPECT_TRUE(world->system<rt::Journal>().has("particle", "pointing"));
  EXPECT_FALSE(p.close(*view, popup, warning)) << "a second close";
  seconds(0.6);
  EXPECT_EQ(view->calls["Closed"], 1);
  EXPECT_EQ(view->calls["Close"], 1);
}

TEST_F(Popup, ScalesInAndFadesAndShrinksWhenAsked) {
  WarningPopupSettings s = settings();
  s.openScaleTime = 1;
  s.exit = game::PopupExit::FadeAndShrink;
  s.warningCue = false;
  popup->setLocalScale({0, 0, 0});
  WarningPopup p{s};
  p.showWarning(warning);
  EXPECT_FALSE(heard("playWarningSound"));
  ASSERT_TRUE(p.open(*view, popup));
  seconds(1.1);
  EXPECT_NEAR(popup->localScale().x, 1, 1e-3);

  // Already equal to itemsToClose, so checkItems reports Closes at its first call.
  int counter = 3;  // counted by the view itself
  EXPECT_EQ(p.checkItems(*view, counter), ItemOutcome::Closes);
  ASSERT_TRUE(p.close(*view, popup));
  // From alpha 1, steps of 0.03 need 34 rounds, about 1.7 s, so 1.8 s covers the whole fade.
  seconds(1.8);  // the fade takes 0.03 every 0.05 s
  EXPECT_TRUE(popup->isOn()) << "the view hides it later";
  EXPECT_LE(popup->find<rt::Image>()->alpha(), 0);
  EXPECT_NEAR(body->localScale().x, 0, 1e-3);
}

TEST_F(Popup, CloseBeforeOpenDoesNothing) {
  WarningPopup p{settings()};
  EXPECT_FALSE(p.close(*view, popup, warning));
  EXPECT_FALSE(heard("PlayPopupCloseSound"));
  // Longer than afterCloseDelay, so a Closed call wrongly scheduled by the refused close would
  // show up.
  seconds(1);
  EXPECT_EQ(view->calls["Closed"], 0);
}

}  // namespace
