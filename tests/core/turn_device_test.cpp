// The notice that asks for an upright window to be turned: it follows the
// window's shape, holds the clock while up and lets it go when turned back.
#include <gtest/gtest.h>

#include "core/turn_device_notice.h"
#include "tests/game_world.h"
#include "platform/ui/ui.h"

namespace {

class TurnDeviceTest : public game_test::GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    game::TurnDeviceNotice::install(*world);
    notice = world->findFirst<game::TurnDeviceNotice>();
    ASSERT_NE(notice, nullptr);
  }
  void window(int w, int h) { world->system<rt::Input>().camera().setViewport(w, h); }
  rt::Object* panel() { return world->findObject("turnPanel"); }
  game::TurnDeviceNotice* notice = nullptr;
};

TEST_F(TurnDeviceTest, HoldsTheGameWhileUprightAndGoesOnWhenTurnedBack) {
  window(1280, 720);
  step(2);
  EXPECT_FALSE(panel()->activeInTree());
  const double before = world->clock().time();
  step(6);
  EXPECT_GT(world->clock().time(), before);

  window(720, 1280);
  step();
  EXPECT_TRUE(panel()->activeInTree());
  EXPECT_TRUE(world->clock().heldBy(game::TurnDeviceNotice::kHold));
  const double held = world->clock().time();
  step(30);
  EXPECT_DOUBLE_EQ(world->clock().time(), held);
  // The dim covers the whole upright window (1920 x 3413 reference pixels)
  // and takes a press anywhere on it.
  rt::Object* dim = world->findObject("turnDim");
  EXPECT_GE(dim->size().y, 1920.f * 1280 / 720);
  EXPECT_EQ(world->system<rt::Input>().hitTest({0, -1600}), dim);
  EXPECT_EQ(world->roots().back(), &notice->object());

  window(1024, 768);
  step();
  EXPECT_FALSE(panel()->activeInTree());
  EXPECT_FALSE(world->clock().held());
  step(6);
  EXPECT_GT(world->clock().time(), held);
}

TEST_F(TurnDeviceTest, ReleasesOnlyItsOwnHold) {
  world->clock().hold("focus");
  window(600, 800);
  step();
  window(800, 600);
  step();
  EXPECT_FALSE(world->clock().heldBy(game::TurnDeviceNotice::kHold));
  EXPECT_TRUE(world->clock().heldBy("focus"));
  // A square window is not upright.
  window(700, 700);
  step();
  EXPECT_FALSE(notice->showing());
}

}  // namespace
