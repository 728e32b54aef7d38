// The dog's treatment on its real template: the plasters on either cut with
// their own waits, the used syringe pushed once, and the stomach objects
// counted once each.
#include <gtest/gtest.h>

#include <string>

#include "core/game_manager.h"
#include "core/navigation_manager.h"
#include "platform/physics/physics.h"
#include "tests/treatment/patient_world.h"
#include "treatment/dog_view.h"

namespace {

using game::DogView;
using game::GameScene;

using Dog = game_test::PatientWorld<DogView, GameScene::DOGVIEW>;

TEST_F(Dog, EitherCutFirstAndTheSecondPlasterOnTheOther) {
  struct Case { const char* first; const char* second; double wait; };
  for (const Case c : {Case{"Cut1", "Cut2", 0.5}, Case{"Cut2", "Cut1", 1.5}}) {
    // Opens the view afresh for each order, so that plasterCounter starts again from zero.
    SetUp();
    view->bandageBoxComesInn();
    seconds(0.6);
    touch("bandage1", c.first);
    EXPECT_EQ(obj("bandage1").parent(), &obj("dogBody")) << c.first;
    // Brackets the wait: Cut1 is still there at 0.4 s and gone at 0.55 s, Cut2 at 1.4 s and 1.55
    // s.
    seconds(c.wait - 0.1);
    EXPECT_TRUE(active(c.first)) << "still waiting on " << c.first;
    seconds(0.15);
    EXPECT_FALSE(active(c.first));
    EXPECT_EQ(view->plasterCounter, 1);
    seconds(0.5);
    ASSERT_TRUE(active("bandage2"));
    touch("bandage2", c.second);
    seconds(0.6);
    EXPECT_FALSE(active(c.second));
    EXPECT_EQ(view->plasterCounter, 2);
    seconds(0.6);
    EXPECT_TRUE(view->isCallPending("bandageBoxGoesout") || view->isCallPending("meatPlateComesInn"));
    TearDown();
  }
}

// Once the plasters are on, the meat is a treat: the dog's relief does not
// end in a hurt face again, however long the child waits to feed it.
TEST_F(Dog, AfterItsLastTreatmentTheDogNeverLooksHurtAgain) {
  auto face = [&] { return obj("expressions").find<rt::Image>()->sprite.name; };
  view->meatPlateComesInn();
  EXPECT_EQ(face(), "dog-face-calm");
  seconds(6);
  EXPECT_EQ(face(), "dog-face-calm");
  view->OnCollisionWithMeat();
  for (int i = 0; i < 8; ++i) {
    seconds(0.5);
    EXPECT_NE(face(), "dog-face-hurt") << "at the meat, step " << i;
  }
}

TEST_F(Dog, TheUsedSyringeIsPushedOnce) {
  view->OnDragSurringe();  // before the syringe is in: nothing
  EXPECT_FALSE(view->isCallPending("usedInjectionTablePoint"));
  view->usedInjectionActive();
  view->OnDragSurringe();
  view->OnDragSurringe();
  EXPECT_FALSE(view->injectionFlag);
  seconds(1.2);
  EXPECT_TRUE(view->isCallPending("medicineTrayComesInn"));
  EXPECT_NEAR(obj("surringeImage").find<rt::Image>()->fillAmount, 0, 1e-3);
}

TEST_F(Dog, AnObjectInTheBinCannotBeTakenAgain) {
  view->stomachPopupActive();
  seconds(1.6);
  touch("picker", "Fish");
  EXPECT_EQ(obj("Fish").parent(), &obj("picker"));
  touch("picker", "Bone");  // the same step: the jaws hold one
  EXPECT_NE(obj("Bone").parent(), &obj("picker"));
  view->pickergoesTrashPoint();
  seconds(1.9);
  EXPECT_EQ(view->itemsPick, 1);
  EXPECT_EQ(obj("Fish").parent(), &obj("trash"));
  EXPECT_FALSE(obj("Fish").find<rt::BoxCollider>()->enabled());
  EXPECT_TRUE(obj("Bone").find<rt::BoxCollider>()->enabled());
}

}  // namespace
