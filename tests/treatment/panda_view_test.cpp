// The panda's treatment on its real template, opened the way the game
// opens it: the x-ray picture held still behind the moving window and the
// scan's end at the 200th step, the hand-over times between the stages,
// and the panda's own wrap-up step and next patient.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/game_manager.h"
#include "core/navigation_manager.h"
#include "platform/physics/physics.h"
#include "platform/scene/journal.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/treatment/patient_world.h"
#include "treatment/panda_view.h"

namespace {

using game::GameManager;
using game::GameScene;
using game::NavigationManager;
using game::PandaView;

// The scan is driven by calling the view's drag step directly, the later stages by contacts on the
// listeners. Many waits come in pairs, one ending just before a hand-over is due and one just
// after, so a changed delay fails in either direction.
class Panda : public game_test::PatientWorld<PandaView, GameScene::PANDAVIEW> {
 protected:
  // Set in the constructor because SetUp() reads it, and the fixture is built before SetUp() runs.
  Panda() { settleSeconds = 0; }  // the tests start before the set-up
  std::string face() { return obj("expressions").find<rt::Image>()->sprite.name; }
};

TEST_F(Panda, TheXrayPictureHoldsStillAndTheScanEndsAtTheTwoHundredthStep) {
  EXPECT_EQ(GameManager::instance()->currentScene, "PandaView") << "written when the view is made";
  seconds(1.6);
  EXPECT_FALSE(active("XrayMachine")) << "the template brings the machine once the table is there";
  seconds(1.0);
  ASSERT_TRUE(listener("XrayMachine").enabled());
  EXPECT_FALSE(obj("Crack").find<rt::BoxCollider>()->enabled()) << "crossed on the way in";

  rt::Object& machine = obj("XrayMachine");
  listener("XrayMachine").dragStarted();
  EXPECT_TRUE(active("scanWindow"));
  EXPECT_FALSE(machine.find<rt::Image>()->enabled());
  EXPECT_EQ(loop("scanningLoop"), "on");

  rt::Vec3 shown{};
  // The machine is put at a different one of these places on each step, so a picture that moved
  // along with its window would be caught at the second step.
  const rt::Vec3 places[] = {{-300, 0, 0}, {-100, -150, 0}, {50, 200, 0}};
  // Stops one short of the 200 that end the scan, so that the checks after the loop see it still
  // running.
  for (int i = 0; i < 199; ++i) {
    machine.setLocalPosition(places[i % 3]);
    view->xrayMachineDrag();
    // The reference is taken after the first drag step, once the view has placed the picture; the
    // later steps are compared with it.
    if (i == 0) shown = obj("xrayimage").worldPosition();
    ASSERT_TRUE(near(obj("xrayimage").worldPosition(), shown)) << "step " << i;
  }
  EXPECT_TRUE(near(shown, obj("pandaEndPoint").worldPosition() + rt::Vec3{0, 40, 0})) << "over the panda";
  EXPECT_EQ(face(), "panda-face-hurt");
  EXPECT_TRUE(listener("XrayMachine").enabled());
  view->xrayMachineDrag();
  EXPECT_EQ(view->dragCounter, 200);
  EXPECT_FALSE(listener("XrayMachine").enabled());
  EXPECT_EQ(loop("scanningLoop"), "off");

  // Brackets the 0.6 s delay: nothing at 0.55 s, the warning at 0.65 s.
  seconds(0.55);
  EXPECT_FALSE(active("warningImage"));
  seconds(0.1);
  EXPECT_TRUE(active("warningImage")) << "0.6 s after the 200th step";
  seconds(0.3);
  EXPECT_TRUE(near(machine.worldPosition(), obj("xrayMachineStartPoint").worldPosition()))
      << machine.worldPosition().x << " " << machine.worldPosition().y;
  // The test started a drag through the listener but never ended it, so finishing the scan by
  // count does not close the window by itself.
  EXPECT_TRUE(active("scanWindow")) << "no drag end reached the view";
}

TEST_F(Panda, StagesHandOverOnTheirTimers) {
  seconds(3);
  view->bonesPopupActive();
  obj("warningImage").find<rt::Button>()->click();
  EXPECT_TRUE(active("bonesPopup"));
  // The five contacts come without a step between them, so the hand-over times below all start
  // from the same moment.
  for (int i = 1; i <= 5; ++i) touch("BoneTool" + std::to_string(i), "BoneSlot" + std::to_string(i));
  EXPECT_EQ(view->boneCounter, 5);
  seconds(1.45);
  EXPECT_TRUE(active("bonesPopup"));
  seconds(0.1);
  EXPECT_FALSE(active("bonesPopup"));
  EXPECT_EQ(face(), "panda-face-calm");
  // Now 2.45 s after the fifth bone, since 1.55 s had already passed; the next 0.1 s crosses the
  // 2.5 s mark.
  seconds(0.9);
  EXPECT_FALSE(listener("headBandage").enabled());
  seconds(0.1);
  ASSERT_TRUE(listener("headBandage").enabled()) << "2.5 s after the fifth bone";

  touch("headBandage", "headBandage1");
  EXPECT_EQ(face(), "panda-face-hurt");
  EXPECT_FALSE(active("headSwell"));
  EXPECT_FALSE(active("headBandageHand"));
  seconds(1.45);
  EXPECT_FALSE(listener("ArmBandage").enabled());
  seconds(0.1);
  ASSERT_TRUE(listener("ArmBandage").enabled()) << "1.5 s after the head bandage";
  EXPECT_EQ(face(), "panda-face-calm");

  touch("ArmBandage", "ArmBandage1");
  // Only the late side is checked here: the medicine may not come later than 1.55 s, but an
  // earlier arrival would pass.
  seconds(1.55);
  ASSERT_TRUE(listener("medicine").enabled()) << "1.5 s after the arm bandage";
  touch("medicine", "medicineMouthPoint");
  EXPECT_FALSE(listener("medicine").enabled());
  seconds(2.75);
  EXPECT_FALSE(listener("spoon").enabled());
  seconds(0.1);
  EXPECT_TRUE(listener("spoon").enabled()) << "2.8 s after the medicine";
}

TEST_F(Panda, WrapUpSlidesTheBandagesOffAndCallsTheCat) {
  seconds(3);
  // Starts from a value other than the expected 0, so that the check at the end proves a write.
  world->system<rt::Preferences>().setInt(game::kAnimalSelectedKey, 4);
  view->popUpClose();
  // The sound is due between 1.15 s and 1.25 s after the popup closes.
  seconds(1.15);
  EXPECT_FALSE(world->system<rt::Journal>().has("cue", "PlayToolGoesSound"));
  seconds(0.1);
  EXPECT_TRUE(world->system<rt::Journal>().has("cue", "PlayToolGoesSound"));
  seconds(0.6);
  // Off the screen to the right (the head bandage rocks with the head on its way).
  EXPECT_GT(obj("headBandage1").worldPosition().x, 1100);
  EXPECT_GT(obj("ArmBandage1").worldPosition().x, 1100);
  seconds(1.0);
  EXPECT_TRUE(active("blackScreen"));
  seconds(2.1);
  EXPECT_TRUE(active("newPanda"));
  view->lastNextButtonActive();
  // The fallback is 4 as well, so a missing key would fail instead of passing for the cat's 0.
  EXPECT_EQ(world->system<rt::Preferences>().getInt(game::kAnimalSelectedKey, 4), 0);
  view->OnClickLastNext();
  step();
  EXPECT_EQ(NavigationManager::instance()->runningScene->name(), "ReceptionView");
}

}  // namespace
