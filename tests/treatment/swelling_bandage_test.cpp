// The bandage-on-a-wound helper on bare objects: each wound is hidden and
// counted once, whichever way it is covered, and a cover without a laid
// bandage changes nothing.
#include <gtest/gtest.h>

#include "tests/game_world.h"
#include "treatment/swelling_bandage.h"

namespace {

using game::SwellingBandage;

class Bandage : public game_test::GameWorld {
 protected:
  SwellingBandage wounds;
  rt::Object* head = nullptr;
  rt::Object* arm = nullptr;

  void SetUp() override {
    GameWorld::SetUp();
    head = &world->createObject("headSwell");
    arm = &world->createObject("armSwell");
    wounds.addWound("HeadBandage", head);
    wounds.addWound("ArmBandage", arm);
    wounds.addWound("Scratch", nullptr);  // a wound without a picture
  }
};

TEST_F(Bandage, EachWoundIsHiddenAndCountedOnce) {
  EXPECT_EQ(wounds.woundNamed("ArmBandage"), 1);
  EXPECT_EQ(wounds.woundNamed("Cut3"), -1);
  EXPECT_EQ(wounds.cover(-1), 0);
  EXPECT_EQ(wounds.cover(7), 0);

  EXPECT_EQ(wounds.cover(1), 1);
  EXPECT_FALSE(arm->isOn());
  EXPECT_TRUE(head->isOn());
  EXPECT_EQ(wounds.cover(1), 1) << "a wound counts once";
  EXPECT_EQ(wounds.cover(2), 2);
  EXPECT_FALSE(wounds.allCovered());
  EXPECT_EQ(wounds.cover(0), 3);
  EXPECT_TRUE(wounds.allCovered());
}

TEST_F(Bandage, CoverLaidNeedsALaidBandage) {
  EXPECT_EQ(wounds.coverLaid(), 0);
  EXPECT_TRUE(head->isOn());
  EXPECT_EQ(wounds.laidWound(), -1);
}

}  // namespace
