// The tiger's bath on its real template, opened the way the game opens it:
// brushing and scrubbing move by move, the layer that counts once, the
// sponge's 250 bubbles and the shower's 240, the stage ends that must run
// once however many contacts arrive together, the towel's look, and the
// bathroom bubbles that keep coming and going.
#include <gtest/gtest.h>

#include <string>

#include "core/game_manager.h"
#include "core/navigation_manager.h"
#include "platform/physics/physics.h"
#include "platform/scene/journal.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/treatment/patient_world.h"
#include "treatment/tiger_view.h"

namespace {

using game::GameScene;
using game::TigerView;

class Tiger : public game_test::PatientWorld<TigerView, GameScene::TIGERVIEW> {
 protected:
  // What a contact-stay report of the tooth brush or the sponge leaves behind.
  void restOn(const std::string& item, float x, float y) {
    gm().currentItem = item;
    gm().contact = {x, y};
  }
};

TEST_F(Tiger, EachTeethLayerTakes67StrokesCountsOnceAndTheSecondEndsTheBrushing) {
  view->teethPopupOpen();  // the popup the brushing closes
  view->toothBrushComesInn();
  seconds(0.6);
  ASSERT_TRUE(listener("toothBrush").enabled());
  rt::Object& foam = obj("bubbleParent");

  restOn("TeethUpperDirt", -150, 150);
  for (int i = 0; i < 66; ++i) view->onCollisionWithToothBrush();
  EXPECT_EQ(view->dirtCounter, 0);
  EXPECT_GT(alpha("teethUpperDirt"), 0.f);
  EXPECT_EQ(loop("brushingLoop"), "on");
  view->onCollisionWithToothBrush();
  EXPECT_EQ(view->dirtCounter, 1);
  EXPECT_FALSE(colliderOn("teethUpperDirt"));
  // Moves that arrive before the contact with the cleared layer has ended.
  for (int i = 0; i < 3; ++i) view->onCollisionWithToothBrush();
  EXPECT_EQ(view->dirtCounter, 1);
  EXPECT_EQ(foam.childCount(), 67u);
  // One bubble per stroke, 100 to the right of the contact.
  const rt::Vec3 p = foam.child(0)->localPosition();
  EXPECT_FLOAT_EQ(p.x, -50);
  EXPECT_FLOAT_EQ(p.y, 150);

  restOn("TigerBody", 0, 0);  // not a teeth layer: nothing at all
  view->onCollisionWithToothBrush();
  EXPECT_EQ(foam.childCount(), 67u);

  restOn("TeethLowerDirt", -150, -90);
  for (int i = 0; i < 67; ++i) view->onCollisionWithToothBrush();
  EXPECT_EQ(view->dirtCounter, 2);
  EXPECT_EQ(loop("brushingLoop"), "off");
  EXPECT_FALSE(listener("toothBrush").enabled());
  EXPECT_FALSE(colliderOn("toothBrush"));
  EXPECT_EQ(foam.childCount(), 134u);

  seconds(2.05);
  EXPECT_FALSE(active("bubbleParent"));
  seconds(2.05);
  EXPECT_FALSE(active("teethPopup"));
  seconds(1.6);
  EXPECT_TRUE(active("lotionBottle"));
}

TEST_F(Tiger, TheFourthDirtPieceEndsThePickingOnceEvenIfMorePiecesAreTouched) {
  view->teethPopupOpen();
  seconds(1.1);
  ASSERT_TRUE(listener("dirtPicker").enabled());
  const std::size_t from = journalMark();
  for (int i = 0; i < 6; ++i) view->OnCollisuonDirtPicker();
  EXPECT_EQ(view->teethCounter, 6);
  EXPECT_FALSE(listener("dirtPicker").enabled());
  seconds(1.3);
  EXPECT_TRUE(active("toothBrush"));
  EXPECT_EQ(count("cue", "PlayToolComesSound", from), 1);
}

TEST_F(Tiger, TheSpongeMakes250BubblesAndTheShowerWashes240EndingOnce) {
  view->spongeComesInn();
  seconds(0.6);
  ASSERT_TRUE(listener("sponge").enabled());
  obj("lotion").setLocalScale({0.8f, 0.8f, 0});

  restOn("", -230, 0);
  for (int i = 0; i < 142; ++i) view->onCollisionWithSponge();
  EXPECT_GT(alpha("dirt"), 0.f);
  view->onCollisionWithSponge();
  EXPECT_LE(alpha("dirt"), 0.f);
  EXPECT_LE(alpha("lotion"), 0.f);
  for (int i = 0; i < 106; ++i) view->onCollisionWithSponge();
  EXPECT_EQ(view->soapBubbleCounter, 249);
  EXPECT_TRUE(listener("sponge").enabled());
  view->onCollisionWithSponge();
  EXPECT_EQ(view->soapBubbleCounter, 250);
  EXPECT_FALSE(listener("sponge").enabled());
  EXPECT_EQ(loop("soapLoop"), "off");
  EXPECT_EQ(obj("soapBubbleParent").childCount(), 250u);
  rt::Object& bubble = *obj("soapBubbleParent").child(0);
  EXPECT_EQ(bubble.tag(), "Paste");
  EXPECT_NE(bubble.find<rt::BoxCollider>(), nullptr);
  EXPECT_FLOAT_EQ(bubble.localPosition().x, -130);
  EXPECT_FLOAT_EQ(bubble.localPosition().y, 10);

  seconds(1.7);
  ASSERT_TRUE(listener("shower").enabled());
  EXPECT_FALSE(active("waterVapors"));
  for (int i = 0; i < 239; ++i) view->OnCollisionWithShower();
  EXPECT_EQ(view->soapBubbleCounter, 11);
  EXPECT_TRUE(active("waterVapors"));
  EXPECT_TRUE(listener("shower").enabled());
  // Three bubbles washed in the same physics step cross the mark together.
  const std::size_t from = journalMark();
  for (int i = 0; i < 3; ++i) view->OnCollisionWithShower();
  EXPECT_EQ(view->soapBubbleCounter, 8);
  EXPECT_FALSE(listener("shower").enabled());
  EXPECT_FALSE(active("soapBubbleParent"));
  seconds(2.2);
  EXPECT_EQ(count("particle", "pointing", from), 1) << "showerGoesOut ran once";
  EXPECT_TRUE(listener("towel").enabled());
}

TEST_F(Tiger, TenTowelTouchesTakeTheSteamAwayAndTheTowelLooksFoldedAgain) {
  obj("waterVapors").setOn(true);
  view->towelComesInn();
  seconds(0.6);
  ASSERT_TRUE(listener("towel").enabled());
  view->towelBeginDrag();
  EXPECT_TRUE(active("towelHeld"));
  EXPECT_FALSE(obj("towel").find<rt::Image>()->enabled());
  for (int i = 0; i < 9; ++i) view->OnCollisionWithTowel();
  EXPECT_TRUE(active("waterVapors"));
  EXPECT_EQ(loop("rubbingLoop"), "on");
  view->OnCollisionWithTowel();
  EXPECT_FALSE(active("waterVapors"));
  EXPECT_EQ(loop("rubbingLoop"), "off");
  EXPECT_FALSE(listener("towel").enabled());
  // The finger is still down: no drag end comes to restore the look.
  EXPECT_FALSE(active("towelHeld"));
  EXPECT_TRUE(obj("towel").find<rt::Image>()->enabled());
  seconds(1.15);
  EXPECT_TRUE(world->isScheduled(*view, "popupActive")) << "toolsCompleted has run";
}

TEST_F(Tiger, BathroomBubblesComeInThreesEveryFiveSecondsAndGoAgain) {
  rt::Object& parent = obj("washroomBubbleParent");
  ASSERT_EQ(parent.childCount(), 3u);
  const float xs[] = {-434, 15, 430};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(parent.child(i)->localPosition().x, xs[i]);
    EXPECT_NEAR(parent.child(i)->localPosition().y, -690, 40);  // rising for 0.1 s
  }
  seconds(5);
  EXPECT_EQ(parent.childCount(), 6u);
  std::size_t most = 0;
  for (int s = 0; s < 60; ++s) {
    seconds(1);
    most = std::max(most, parent.childCount());
  }
  EXPECT_LE(most, 9u) << "the bubbles remove themselves after rising";
  EXPECT_GE(parent.childCount(), 3u);
}

}  // namespace
