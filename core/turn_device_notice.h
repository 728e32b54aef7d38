// Asks for the device to be turned when the window is taller than wide: a
// picture of a tablet turning on its side and a few words, over the whole
// window, with the game's clock held behind it until the window is wide
// again. Presses land on the notice, so nothing behind it moves either.
#pragma once

#include "platform/scene/ref.h"
#include "platform/scene/type_builder.h"
#include "platform/time/routine.h"

namespace game {

class TurnDeviceNotice : public rt::Component {
  RT_COMPONENT(TurnDeviceNotice)
 public:
  rt::Ref<rt::Object> panel;  // the notice, shown while the window stands upright
  rt::Ref<rt::Object> dim;    // sized to the whole window, so it takes every press

  // What holds the clock while the notice is up.
  static constexpr const char* kHold = "turn the device";

  // Places a copy of the template at the top level, kept across scenes.
  static void install(rt::World& world);

  void beforeFirstFrame() override;
  void beforeFree() override;
  bool showing() const { return showing_; }
  // Whether the game waits behind the notice: then the back key does
  // nothing either (the child sees only the notice).
  static bool waiting(const rt::World& world);
  // Shows or hides the notice for the window's present shape.
  void follow();

 private:
  rt::Routine watch();
  bool showing_ = false;
};

}  // namespace game
