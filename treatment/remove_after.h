// Removes its object a fixed time after it first runs: bubbles and other
// copies that a view makes and never takes back (the bathroom bubbles rise
// and go) put it in their template, so a long visit keeps a flat count.
#pragma once

#include "platform/scene/type_builder.h"

namespace game {

class RemoveAfter : public rt::Component {
  RT_COMPONENT(RemoveAfter)
 public:
  float seconds = 1;  // game seconds from the first run

  void beforeFirstFrame() override;
};

}  // namespace game
