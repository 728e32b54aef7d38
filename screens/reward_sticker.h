// The main menu's reward for a watched video: a golden sticker that pops
// onto the screen and stays while the menu is up.
#pragma once

#include "platform/scene/ref.h"
#include "platform/scene/type_builder.h"

namespace game {

class RewardSticker : public rt::Component {
  RT_COMPONENT(RewardSticker)
 public:
  rt::Ref<rt::Object> sticker;
  int granted = 0;
  void Grant();
};

}  // namespace game
