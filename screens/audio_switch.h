// A switch on the main menu that turns the sounds or the music off and on
// again, shown as a picture (a speaker, notes) with its "off" look. The
// choice is stored and applies at once. The setting "menu.audioSwitches" =
// "false" leaves the switches off the menu.
#pragma once

#include "platform/scene/ref.h"
#include "platform/scene/type_builder.h"

namespace game {

class AudioSwitch : public rt::Component {
  RT_COMPONENT(AudioSwitch)
 public:
  bool music = false;            // false: the sounds; true: the music
  rt::Ref<rt::Object> onIcon;    // shown while on
  rt::Ref<rt::Object> offIcon;   // shown while off

  void Toggle();  // wired to the switch's button
  bool isOn() const;

  void prepare() override;

 private:
  void show();
};

}  // namespace game
