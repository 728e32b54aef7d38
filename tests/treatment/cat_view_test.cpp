// The cat's treatment on its real template, opened the way the game opens
// it: the stages' counters and hand-overs, the tweezers and the tray, rash
// brushing step by step, the cream spots in order, the wrap-up timers and
// the stored next patient.
#include <gtest/gtest.h>

#include "platform/system/system.h"

#include <string>

#include "core/game_manager.h"
#include "core/navigation_manager.h"
#include "platform/physics/physics.h"
#include "platform/scene/journal.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"
#include "tests/treatment/patient_world.h"
#include "treatment/cat_view.h"
#include "treatment/rub_to_fade.h"

namespace {

using game::ApplicatorListener;
using game::CatView;
using game::GameManager;
using game::GameScene;
using game::NavigationManager;
using game_test::kDt;

// The tests jump to a stage by calling the view's own step method, then play the child's part
// through the tools' listeners. The base's touch() reports a contact without moving anything, so a
// tool stays where it was unless a test places it. Game time passes in seconds() and step();
// contacts reported between two such calls belong to the same step.
class Cat : public game_test::PatientWorld<CatView, GameScene::CATVIEW> {
 protected:
  std::string sprite(const std::string& name) { return obj(name).find<rt::Image>()->sprite.name; }
  // This is a reference to the live field, so each use shows what the latest contact wrote; copy
  // it to keep an older value.
  const std::string& item() { return gm().currentItem; }
  // A key that was never written also reads as 0, so only a non-zero result proves that something
  // was stored.
  int storedAnimal() { return world->system<rt::Preferences>().getInt(game::kAnimalSelectedKey, 0); }
};

TEST_F(Cat, IntroBringsTheTrapAndTheTrapCatchesTheRat) {
  EXPECT_EQ(GameManager::instance()->currentScene, "CatView");
  // This comes on top of the 0.2 s the base has already stepped, so the slides have had 3.2 s when
  // the positions are compared.
  seconds(3);
  EXPECT_TRUE(near("bottomTable", "bottomTableEndPoint"));
  EXPECT_TRUE(near("cat", "catEndPoint"));
  EXPECT_TRUE(near("sideTable", "sideTableEndPoint"));
  EXPECT_TRUE(near("ratTrap", "ratTrapEndPoint"));
  EXPECT_TRUE(listener("ratTrap").enabled());
  EXPECT_TRUE(active("trapArrow"));

  // The trap's listener and arrow must be off in the very step of the contact, with no time
  // passing; the rat's removal and the trap's new picture are given a second.
  touch("ratTrap", "rat");
  EXPECT_FALSE(listener("ratTrap").enabled());
  EXPECT_FALSE(active("trapArrow"));
  EXPECT_EQ(sprite("catFace"), "crying-cat");
  seconds(1);
  EXPECT_FALSE(active("rat"));
  EXPECT_EQ(sprite("ratTrap"), "cat-trapped-rat");
  seconds(3.7);  // shaking, back to the table, out
  EXPECT_EQ(sprite("catFace"), "cat-face");
  EXPECT_TRUE(active("trash"));
  seconds(0.6);
  EXPECT_TRUE(colliderOn("trash"));
  EXPECT_TRUE(active("leafHand"));
  EXPECT_FALSE(loggedErrors());
}

TEST_F(Cat, EightLeavesInAnyOrderEndTheLeafStage) {
  seconds(1.5);  // the cat, with the leaves on its fur, has sat down
  view->trashComesInn();
  seconds(0.6);
  // The order is mixed so that only the number of leaves can end the stage: the eighth to go is
  // Leaf4, not Leaf8.
  const int order[] = {5, 2, 8, 1, 7, 3, 6, 4};
  for (int n : order) {
    const std::string leaf = "Leaf" + std::to_string(n);
    // Asked before each leaf, so on the last pass, with seven leaves in the bin, it proves that
    // the tweezers do not come early.
    EXPECT_FALSE(active("TweekerTool")) << "before " << leaf;
    // Here the leaf is the tool and the bin its target, so it is the leaf's own listener that
    // takes the contact and puts the leaf's name in currentItem.
    touch(leaf, "trash");
    EXPECT_EQ(item(), leaf);
    EXPECT_FALSE(active("leafHand"));
    seconds(0.4);
    EXPECT_EQ(obj(leaf).parent(), &obj("trash"));
    EXPECT_EQ(obj(leaf).drawOrder(), 0) << "behind the bin's front";
  }
  EXPECT_EQ(view->leafCount, 8);
  // Together with the 0.4 s at the end of the loop, the tweezers have 1.6 s from the eighth
  // contact to appear.
  seconds(1.2);
  EXPECT_TRUE(active("TweekerTool"));
  EXPECT_FALSE(loggedErrors());
}

TEST_F(Cat, ThornsComeOutOneAtATimeAndOnlyAHeldThornDropsIntoTheTray) {
  view->tweekerComesInn();
  seconds(0.7);
  ApplicatorListener& tweezers = listener("TweekerTool");
  ASSERT_TRUE(tweezers.enabled());
  // Kept for the end of the test, where the tweezers must leave from here and not from the tray.
  const rt::Vec3 rest = obj("TweekerTool").worldPosition();

  // Thorn 2 taken, thorn 4 touched in the same step stays; dropped away
  // from the tray, thorn 2 goes back.
  tweezers.dragStarted();
  touch("TweekerTool", "Thorn2");
  // No step runs between the two contacts, so this one arrives while Thorn2 is already held and
  // must change neither the thorn nor woundTag.
  touch("TweekerTool", "Thorn4");
  EXPECT_FALSE(active("Thorn2"));
  EXPECT_TRUE(active("Thorn4"));
  EXPECT_EQ(GameManager::instance()->woundTag, "Thorn2");
  EXPECT_EQ(sprite("TweekerTool"), "treat-tweezers-holding");
  // With the waiting thorns' colliders off, the loaded tweezers cannot pick up another on their
  // way to the tray.
  for (const char* other : {"Thorn1", "Thorn3", "Thorn5"}) EXPECT_FALSE(colliderOn(other)) << other;
  seconds(1.1);
  EXPECT_TRUE(near("Tray", "TrayEndPosition")) << "the tray comes while a thorn is held";
  // Nothing has moved the tweezers, so they are released away from the tray. That has to undo the
  // whole pick-up: thorn shown, colliders on, jaws open, and the count still 0.
  tweezers.dragEnded();
  EXPECT_TRUE(active("Thorn2"));
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(colliderOn("Thorn" + std::to_string(i)));
  EXPECT_EQ(view->TrayCounter, 0);
  EXPECT_EQ(sprite("TweekerTool"), "treat-tweezers-open");
  seconds(1.1);
  EXPECT_TRUE(near("Tray", "TrayStartPosition"));

  // Thorn 3 into the tray.
  tweezers.dragStarted();
  touch("TweekerTool", "Thorn3");
  touch("TweekerTool", "Tray");
  tweezers.dragEnded();
  EXPECT_EQ(view->TrayCounter, 1);
  EXPECT_FALSE(active("Thorn3"));
  // The pieces in the tray follow the count, not the thorn's number: Thorn3 is the first one in
  // and shows TrayWood1.
  EXPECT_TRUE(active("TrayWood1"));
  EXPECT_TRUE(world->log().contains("traycounter is 1"));

  // A drag that touches nothing leaves "tray" in currentItem but drops nothing.
  tweezers.dragStarted();
  // currentItem keeps its value from one drag to the next, so it cannot tell by itself that a
  // thorn is held; a drop judged by it alone would raise the count to 2 here.
  tweezers.dragEnded();
  EXPECT_EQ(item(), "tray");
  EXPECT_EQ(view->TrayCounter, 1);

  // Thorn2, put back earlier, is among these, so a returned thorn can be taken again. Thorn3 is
  // already counted, and these four bring TrayCounter from 1 to 5.
  for (const char* thorn : {"Thorn1", "Thorn2", "Thorn4", "Thorn5"}) {
    EXPECT_TRUE(tweezers.enabled()) << thorn;
    tweezers.dragStarted();
    touch("TweekerTool", thorn);
    touch("TweekerTool", "Tray");
    // touch() does not move the tweezers, so they are placed by hand; without this they would
    // still be at rest and the check on where they leave from would prove nothing.
    obj("TweekerTool").setWorldPosition(obj("Tray").worldPosition());  // released over the tray
    tweezers.dragEnded();
  }
  EXPECT_EQ(view->TrayCounter, 5);
  EXPECT_FALSE(tweezers.enabled());
  seconds(0.3);
  EXPECT_GT(obj("TweekerTool").worldPosition().x, rest.x - 100) << "they leave from the side table";
  EXPECT_EQ(sprite("catFace"), "cat-face") << "not dragged back over the tray";
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(active("TrayWood" + std::to_string(i)));
  // The brush is due within 1.4 s of the fifth thorn: 0.3 s have passed above and 1.1 s pass here.
  seconds(1.1);
  EXPECT_TRUE(active("rashRemover"));
  seconds(1);
  EXPECT_LE(obj("thornRash1").find<rt::Image>()->alpha(), 0.f) << "the thorn marks fade";
  EXPECT_NE(obj("TweekerTool").worldPosition(), rest);
  EXPECT_FALSE(loggedErrors());
}

// Shown unfinished (the default), the same six contacts clear a rash, and
// until the sixth it stays plainly there.
TEST_F(Cat, ARashStillInNeedOfStrokesStaysVisible) {
  view->rashRemoverComesInn();
  seconds(0.6);
  rt::Image& img = *obj("Rash1").find<rt::Image>();
  float before = img.alpha();
  for (int i = 1; i <= 5; ++i) {
    touch("rashBrush", "Rash1");
    SCOPED_TRACE(i);
    EXPECT_GE(img.alpha(), game::RubToFade::kUnfinishedAlpha);
    // Equality is allowed because the picture may stand still at kUnfinishedAlpha while the
    // contacts go on being counted.
    EXPECT_LE(img.alpha(), before);
    before = img.alpha();
    EXPECT_EQ(view->rashCounter, 0);
  }
  // The sixth contact takes the picture from kUnfinishedAlpha or more straight to nothing, so the
  // floor holds only while strokes are still missing.
  touch("rashBrush", "Rash1");
  EXPECT_LE(img.alpha(), 0.f);
  EXPECT_FALSE(colliderOn("Rash1"));
  EXPECT_EQ(view->rashCounter, 1);
}

TEST_F(Cat, ARashNeedsSixSeparateContactsOfTheBrush) {
  // Takes away the visible floor, so that the alpha shows the bare effect of the contacts. The
  // setting is made before the brush arrives.
  world->system<rt::SystemServices>().setConfig("rubbing.showUnfinished", "false");
  view->rashRemoverComesInn();
  seconds(0.6);
  ApplicatorListener& brush = listener("rashBrush");
  ASSERT_TRUE(brush.enabled());
  for (int n = 1; n <= 4; ++n) {
    const std::string rash = "Rash" + std::to_string(n);
    SCOPED_TRACE(rash);
    rt::Image& img = *obj(rash).find<rt::Image>();
    ASSERT_FLOAT_EQ(img.alpha(), 1);
    // Each call counts as a contact of its own, although no step runs between them.
    for (int i = 0; i < 5; ++i) touch("rashBrush", rash);
    EXPECT_GT(img.alpha(), 0.f) << "five steps leave a faint rest";
    // Five contacts take the alpha from 1 to under a millionth, about 0.2 each on average, but not
    // to 0. The rash therefore still counts as unfinished and needs the sixth.
    EXPECT_LT(img.alpha(), 1e-6f);
    EXPECT_TRUE(colliderOn(rash));
    EXPECT_TRUE(active("rashItch" + std::to_string(n)));
    EXPECT_EQ(world->system<rt::Journal>().state("loop.rubbingLoop"), "on");
    EXPECT_EQ(view->rashCounter, n - 1);
    touch("rashBrush", rash);
    EXPECT_LE(img.alpha(), 0.f);
    EXPECT_FALSE(colliderOn(rash));
    EXPECT_FALSE(active("rashItch" + std::to_string(n)));
    EXPECT_EQ(world->system<rt::Journal>().state("loop.rubbingLoop"), "off");
    EXPECT_EQ(view->rashCounter, n);
    // Rash1 is cleared by now as well, yet its arrow is still on, so an arrow's state must not be
    // read as the state of its rash.
    if (n == 2) {
      EXPECT_FALSE(active("rashArrow2"));
      EXPECT_TRUE(active("rashArrow1")) << "only the second rash takes its arrow";
    }
  }
  EXPECT_TRUE(active("rashArrow3"));
  EXPECT_FALSE(brush.enabled());
  seconds(1.5);
  EXPECT_TRUE(active("rashCream"));
  EXPECT_FALSE(loggedErrors());
}

TEST_F(Cat, TheRashArrowsShowWhileTheBrushIsDragged) {
  view->rashRemoverComesInn();
  seconds(0.6);
  ApplicatorListener& brush = listener("rashBrush");
  // Looks at the arrow's Image, not at the on state of its object that active() reads; the two are
  // separate switches.
  auto arrowShown = [&](int n) { return obj("rashArrow" + std::to_string(n)).find<rt::Image>()->enabled(); };
  EXPECT_TRUE(active("rashArrow1"));
  brush.dragStarted();
  EXPECT_TRUE(arrowShown(1) && arrowShown(4));
  brush.dragEnded();
  EXPECT_FALSE(arrowShown(1) || arrowShown(2) || arrowShown(3) || arrowShown(4));
  brush.dragStarted();
  EXPECT_TRUE(arrowShown(3));
}

TEST_F(Cat, CreamSpotsAreArmedOneAfterAnother) {
  view->rashCreamComesInn();
  seconds(1.1);
  EXPECT_TRUE(colliderOn("rashCream1StartPoint"));
  EXPECT_TRUE(active("creamMarker1"));
  EXPECT_FALSE(colliderOn("rashCream2StartPoint"));
  EXPECT_FALSE(colliderOn("rashCream3StartPoint"));
  for (int spot = 1; spot <= 3; ++spot) {
    SCOPED_TRACE(spot);
    const std::string target = "rashCream" + std::to_string(spot) + "StartPoint";
    touch("rashCream", target);
    // The name recorded is not that of the object touched: rashCream1StartPoint gives rashgerm1,
    // and so on up to 3.
    EXPECT_EQ(item(), "rashgerm" + std::to_string(spot));
    EXPECT_FALSE(colliderOn(target));
    // The tube is off while a spot fills, so a second contact cannot start another spot before
    // this one is counted.
    EXPECT_FALSE(listener("rashCream").enabled());
    EXPECT_FALSE(active("creamMarker" + std::to_string(spot)));
    seconds(3);
    EXPECT_EQ(view->tubeCounter, spot);
    EXPECT_FLOAT_EQ(obj("rashgermcream" + std::to_string(spot)).find<rt::Image>()->fillAmount, 1);
    // The third spot has no successor to look up, and after it the tube must stay disabled, as
    // checked below the loop.
    if (spot < 3) {
      EXPECT_TRUE(listener("rashCream").enabled());
      EXPECT_TRUE(colliderOn("rashCream" + std::to_string(spot + 1) + "StartPoint"));
      EXPECT_TRUE(active("creamMarker" + std::to_string(spot + 1)));
    }
  }
  EXPECT_FALSE(listener("rashCream").enabled());
  EXPECT_TRUE(world->log().contains("there"));
  seconds(1);
  EXPECT_TRUE(active("bandage"));
  EXPECT_FALSE(loggedErrors());
}

TEST_F(Cat, BandageAndMeatLeadToTheWrapUp) {
  view->bandageComesInn();
  seconds(0.6);
  EXPECT_TRUE(active("bandageHand"));
  touch("bandage", "taleBandage");
  EXPECT_FALSE(active("bandage"));
  EXPECT_TRUE(obj("taleBandage").find<rt::Image>()->enabled());
  EXPECT_FALSE(active("bandageHand"));
  seconds(1.1);
  EXPECT_TRUE(listener("meat").enabled());
  touch("meat", "mouth");
  EXPECT_FALSE(listener("meat").enabled());
  seconds(3.5);  // three bites, the plate goes, and the wrap-up begins
  EXPECT_LE(obj("meat").find<rt::Image>()->fillAmount, 0.f);
  // The stored 1 is the sign that the wrap-up has begun, since toolsCompleted() writes it at once.
  EXPECT_EQ(storedAnimal(), 1);
  EXPECT_FALSE(loggedErrors());
}

// The cover before the healed cat is a soft colour unless the setting asks
// for black; its fade and the reveal keep their timers either way.
TEST_F(Cat, WrapUpCoverIsSoftUnlessSetToBlack) {
  // The unset case must come first: a setting made by a later row stays in the world, and no row
  // takes it back.
  const struct {
    const char* setting;
    rt::Color colour;
  } cases[] = {{nullptr, {0.8f, 0.93f, 1, 1}}, {"black", {0, 0, 0, 1}}, {"soft", {0.8f, 0.93f, 1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(not set)");
    if (c.setting) world->system<rt::SystemServices>().setConfig("wrapUp.cover", c.setting);
    rt::Image* cover = obj("blackScreen").find<rt::Image>();
    // Restored for each case because the one before leaves its own colour and a faded alpha
    // behind.
    cover->color = {0, 0, 0, 1};  // as the template has it
    view->blackScreenActive();
    EXPECT_FLOAT_EQ(cover->color.r, c.colour.r);
    EXPECT_FLOAT_EQ(cover->color.g, c.colour.g);
    EXPECT_FLOAT_EQ(cover->color.b, c.colour.b);
    // The cover must still be there at 1.4 s, nearly transparent, and gone at 1.6 s.
    seconds(1.4);
    EXPECT_TRUE(active("blackScreen"));
    EXPECT_LT(cover->color.a, 0.2f);
    seconds(0.2);
    EXPECT_FALSE(active("blackScreen"));
    EXPECT_TRUE(active("newCat"));
  }
}

TEST_F(Cat, WrapUpRunsOnItsTimersAndReturnsToTheReception) {
  auto& journal = world->system<rt::Journal>();
  view->toolsCompleted();
  EXPECT_EQ(storedAnimal(), 1) << "the cat stores the dog at once";
  EXPECT_TRUE(journal.has("particle", "pointing"));
  seconds(1.9);
  EXPECT_FALSE(active("lastpopup"));
  seconds(0.2);
  EXPECT_TRUE(active("lastpopup"));
  seconds(2.3);  // text, stamp, stars, next button
  EXPECT_FLOAT_EQ(obj("treamentText").localScale().x, 1);
  EXPECT_TRUE(near("treamentText", "treatmentTextEndPoint"));
  EXPECT_TRUE(journal.has("cue", "playstampSound"));
  EXPECT_TRUE(journal.has("particle", "star"));
  ASSERT_TRUE(active("nextButton"));

  obj("nextButton").find<rt::Button>()->click();
  EXPECT_FALSE(active("nextButton")) << "taken once";
  // Counted from the click, the checks fall at 1.3 s, 2.8 s with the cover up, 4.3 s with it gone,
  // and 5.1 s with the healed cat in place.
  seconds(1.3);
  EXPECT_FALSE(active("swelled"));
  seconds(1.5);
  EXPECT_TRUE(active("blackScreen"));
  EXPECT_TRUE(active("newBg"));
  seconds(1.5);
  EXPECT_FALSE(active("blackScreen")) << "removed whatever its fade reached";
  EXPECT_TRUE(active("newCat"));
  seconds(0.8);
  EXPECT_TRUE(near("newCat", "newCatEndPoint"));
  ASSERT_TRUE(active("cameraButton"));

  obj("cameraButton").find<rt::Button>()->click();
  EXPECT_FALSE(active("cameraButton"));
  EXPECT_TRUE(active("frame"));
  seconds(0.8);
  EXPECT_TRUE(active("levelEndParticles"));
  EXPECT_TRUE(journal.has("cue", "playLevelCompletedSound"));
  // Still 1 after the whole wrap-up: the later steps must not move the stored patient on a second
  // time.
  EXPECT_EQ(storedAnimal(), 1);
  ASSERT_TRUE(active("lastNextButton"));

  obj("lastNextButton").find<rt::Button>()->click();
  step();
  EXPECT_EQ(NavigationManager::instance()->runningScene->name(), "ReceptionView");
  EXPECT_FALSE(loggedErrors());
}

TEST_F(Cat, LeavingWithTheBackKeyBringsTheDogOnlyOnceTheToolsAreDone) {
  world->system<rt::Input>().backKey();
  step(2);
  EXPECT_EQ(NavigationManager::instance()->runningScene->name(), "ReceptionView");
  EXPECT_EQ(storedAnimal(), 0) << "the cat comes again";

  NavigationManager::instance()->SetGameScene(GameScene::CATVIEW);
  step();
  // The room was opened anew, so the view has to be fetched again; obj() and the other helpers all
  // search through this pointer.
  view = NavigationManager::instance()->runningScene->find<CatView>();
  view->toolsCompleted();
  world->system<rt::Input>().backKey();
  step(2);
  EXPECT_EQ(NavigationManager::instance()->runningScene->name(), "ReceptionView");
  EXPECT_EQ(storedAnimal(), 1);
}

// Uses no fixture, because PatientWorld would load the template; here the view sits on a bare
// object with none of its children.
TEST(CatWithoutTemplate, EveryStepIsHarmlessWithMissingReferencesOrUnknownItems) {
  rt::World world;
  world.makeCurrent();
  auto& gm = world.createObject("GameManager").attach<GameManager>();
  auto& cat = world.createObject("CatView").attach<CatView>();
  // The values cover an empty item, numbers just outside the valid ranges, such as Leaf9 after
  // eight leaves, and valid names whose objects do not exist here.
  for (const char* value : {"", "Leaf9", "Rash0", "Thorn6", "rashgerm4", "tray", "Leaf1", "Rash1",
                            "Thorn1", "rashgerm1"}) {
    SCOPED_TRACE(value);
    gm.currentItem = value;
    // Goes through the type's own method table, so a method added to that table is covered without
    // a change here.
    for (const auto& m : CatView::staticType().methods) m.call(cat, {});
    // Lets delayed calls started by those methods come due while the same item is still set.
    for (int i = 0; i < 300; ++i) world.step(kDt, kDt);
  }
  EXPECT_EQ(cat.leafCount + cat.TrayCounter + cat.rashCounter, 0);
}

}  // namespace
