// The bunny's treatment on its real template, opened the way the game
// opens it: the insects' motion and taps, the plunger that counts once,
// pimples that fade a fifth per touch, and the spoon feeding's bite count
// and hand-over to the wrap-up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/game_manager.h"
#include "core/navigation_manager.h"
#include "platform/physics/physics.h"
#include "platform/scene/journal.h"
#include "platform/ui/ui.h"
#include "tests/treatment/patient_world.h"
#include "treatment/bunny_view.h"

namespace {

using game::BunnyView;
using game::GameScene;

using Bunny = game_test::PatientWorld<BunnyView, GameScene::BUNNYVIEW>;

// The bunny greets with a squeak of its own as its table arrives, and the
// bugs' popup says what to do as it opens.
TEST_F(Bunny, SqueaksAsItsTableComesAndTheBugsPopupIsSpoken) {
  const std::size_t from = journalMark();
  view->sideTablePositioning();
  EXPECT_EQ(count("cue", "PlayBunnySound", from), 1);
  obj("germsPopup").setOn(true);
  step();
  EXPECT_EQ(count("cue", "voice-popup-bugs", from), 1);
}

TEST_F(Bunny, InsectsTakeANewStepEveryHalfSecondInTheOrderOneTwoThree) {
  view->openGermsPopUp();
  int seen[7] = {};
  for (int i = 0; i < 7; ++i) {
    seconds(0.5);
    seen[i] = view->counter;
  }
  const int expected[7] = {1, 2, 3, 1, 2, 3, 1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(seen[i], expected[i]) << "step " << i;

  // Mid-step an insect is on its way, never at rest.
  const rt::Vec3 a = obj("Insect1").worldPosition();
  seconds(0.25);
  const rt::Vec3 b = obj("Insect1").worldPosition();
  EXPECT_GT(std::abs(a.x - b.x) + std::abs(a.y - b.y), 1.f);
  EXPECT_FALSE(loggedErrors());
}

TEST_F(Bunny, TappingInsectsCountsEachOnceAndTheFifthClosesThePopup) {
  view->openGermsPopUp();
  seconds(2);
  struct Tap { int tag; int killed; };
  // Out of range and repeated taps count nothing.
  const Tap taps[] = {{0, 0}, {6, 0}, {3, 1}, {3, 1}, {1, 2}, {5, 3}, {2, 4}};
  for (const Tap& t : taps) {
    view->germKillingDown(t.tag);
    EXPECT_EQ(view->killingCounter, t.killed) << "tag " << t.tag;
    EXPECT_TRUE(world->log().contains("function call" + std::to_string(t.tag)));
  }
  step();
  EXPECT_EQ(find("Insect3"), nullptr);
  EXPECT_NE(find("Insect4"), nullptr);
  EXPECT_EQ(count("cue", "PlayInsectKillingSound"), 4);

  view->germKillingDown(4);
  EXPECT_EQ(count("cue", "PlayInsectKillingSound"), 6) << "the fifth plays it twice";
  EXPECT_FALSE(obj("earGerm").find<rt::Image>()->enabled());
  EXPECT_FALSE(obj("mirror").isOn());
  seconds(0.6);
  EXPECT_TRUE(view->isCallPending("BottleComesInn"));
  // The ear germ is out of sight but keeps moving.
  const rt::Vec3 before = obj("earGerm").worldPosition();
  seconds(1.5);
  const rt::Vec3 after = obj("earGerm").worldPosition();
  EXPECT_GT(std::abs(before.x - after.x) + std::abs(before.y - after.y), 1.f);
  EXPECT_FALSE(loggedErrors());
}

TEST_F(Bunny, ThePlungerCountsOnlyOnceTheSyringeHasTilted) {
  view->OnDragSurringe();  // the syringe is not in place yet
  EXPECT_EQ(count("cue", "playInjectionSound"), 0);
  EXPECT_FALSE(view->isCallPending("usedInjectionTablePoint"));

  view->usedInjectionActive();
  EXPECT_TRUE(view->injectionFlag);
  view->OnDragSurringe();
  view->OnDragSurringe();
  EXPECT_EQ(count("cue", "playInjectionSound"), 1);
  EXPECT_FALSE(view->injectionFlag);
  seconds(0.6);
  EXPECT_NEAR(obj("surringeImage").find<rt::Image>()->fillAmount, 0.65f, 1e-4);
  seconds(1);
  EXPECT_TRUE(view->isCallPending("mirrorComesInn"));
}

TEST_F(Bunny, APimpleGoesOnItsSixthTouchAndTheFourthEndsTheStage) {
  seconds(1);  // the bunny has sat down
  view->BottleComesInn();
  seconds(0.6);
  ASSERT_TRUE(listener("brush").enabled());
  for (int i = 0; i < 5; ++i) touch("brush", "Pimple2");
  EXPECT_GT(alpha("Pimple2"), 0.f) << "single precision leaves a faint rest";
  EXPECT_EQ(view->pimpleCounter, 0);
  EXPECT_TRUE(colliderOn("Pimple2"));
  touch("brush", "Pimple2");
  EXPECT_EQ(view->pimpleCounter, 1);
  EXPECT_FALSE(colliderOn("Pimple2"));
  EXPECT_FALSE(obj("pimpleMark2").isOn());

  for (const char* p : {"Pimple1", "Pimple3", "Pimple4"})
    for (int i = 0; i < 6; ++i) touch("brush", p);
  EXPECT_EQ(view->pimpleCounter, 4);
  EXPECT_FALSE(listener("brush").enabled());
  seconds(1.4);
  EXPECT_TRUE(view->isCallPending("spoonListenerOn"));
  EXPECT_FALSE(loggedErrors());
}

TEST_F(Bunny, ThreeBitesDisarmTheSpoonAndHandOverToTheWrapUp) {
  seconds(1);
  view->plateComesInn();
  seconds(0.7);
  ASSERT_TRUE(listener("spoon").enabled());
  for (int bite = 1; bite <= 3; ++bite) {
    SCOPED_TRACE(bite);
    if (bite != 2) {  // the second bite skips the plate
      touch("spoon", "plate");
      EXPECT_EQ(obj("spoon").find<rt::Image>()->sprite.name, "bunny-spoon-full");
      EXPECT_TRUE(listener("spoon").enabled());
    }
    touch("spoon", "mouth");
    EXPECT_FALSE(listener("spoon").enabled());
    seconds(1.85);  // to the mouth, emptied, back, re-armed
    EXPECT_EQ(view->eatingCounter, bite);
    EXPECT_EQ(obj("spoon").find<rt::Image>()->sprite.name, "bunny-spoon-empty");
    EXPECT_TRUE(world->log().contains("eatingCounter" + std::to_string(bite)));
  }
  EXPECT_FALSE(listener("spoon").enabled());
  for (const char* o : {"spoon", "plate", "mouth"}) EXPECT_FALSE(colliderOn(o)) << o;
  EXPECT_TRUE(view->isCallPending("platesGoOutside"));
  seconds(0.75);
  EXPECT_TRUE(view->isCallPending("toolsCompleted"));
  seconds(0.5);
  EXPECT_TRUE(view->isCallPending("popupActive"));
  EXPECT_EQ(count("cue", "PlayBiteSound"), 3);
  EXPECT_FALSE(loggedErrors());
}

}  // namespace
