#include "core/turn_device_notice.h"

#include "platform/time/routine.h"
#include "platform/ui/ui.h"

namespace game {

RT_TYPE_BEGIN(TurnDeviceNotice)
  RT_FIELD(panel)
  RT_FIELD(dim)
RT_TYPE_END

void TurnDeviceNotice::install(rt::World& world) {
  rt::Object& notice = world.instantiate("TurnDeviceNotice");
  world.keepAcrossScenes(notice);
}

bool TurnDeviceNotice::waiting(const rt::World& world) { return world.clock().heldBy(kHold); }

void TurnDeviceNotice::beforeFirstFrame() {
  follow();
  startRoutine(watch());
}

void TurnDeviceNotice::beforeFree() {
  if (showing_) world().clock().release(kHold);
}

// At the end of every frame, after everything else has moved itself to the
// top (the ad overlay does so in its late update), so the notice covers it.
rt::Routine TurnDeviceNotice::watch() {
  for (;;) {
    co_await rt::endOfFrame();
    follow();
  }
}

void TurnDeviceNotice::follow() {
  const rt::Camera& camera = world().system<rt::Input>().camera();
  const bool upright = camera.portrait();
  if (upright != showing_) {
    showing_ = upright;
    if (rt::Object* p = panel) p->setOn(upright);
    rt::Clock& clock = world().clock();
    if (upright) {
      clock.hold(kHold);
      world().log().info("the window stands upright: the game waits until it is turned");
    } else {
      clock.release(kHold);
      world().log().info("the window is wide again: the game goes on");
    }
  }
  if (!showing_) return;
  object().bringToFront();
  if (rt::Object* d = dim) {
    const rt::Vec2 window = camera.visibleSize();
    d->setSize({window.x + 8, window.y + 8});  // a little over, against rounding at the edges
  }
}

}  // namespace game
