// Fires a wired event once, a set number of seconds after its object first
// becomes active. A view template uses it for a step that the view's own
// script does not schedule, such as bringing the panda's first tool once
// the side table has arrived:
//
//   {"type": "CallAfter", "fields": {"delay": 1.7,
//     "onTime": [{"target": ".", "method": "xrayMachineComesInn"}]}}
//
// The call belongs to this component, so it is cancelled with the view.
#pragma once

#include "platform/scene/event.h"
#include "platform/scene/type_builder.h"

namespace game {

class CallAfter : public rt::Component {
  RT_COMPONENT(CallAfter)
 public:
  float delay = 0;
  rt::Event onTime;

  void prepare() override;
  void fire();
};

}  // namespace game
