// Passes the drag of its object's picture on to wired receivers: for an
// object the child drags on without it moving (the bunny's syringe in
// place, whose plunger is pushed by a drag). The object itself stays put.
#pragma once

#include "platform/scene/event.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui.h"

namespace game {

class DragRelay : public rt::Component, public rt::DragHandler {
  RT_COMPONENT(DragRelay)
 public:
  rt::Event onDragBegin;  // the finger starts dragging
  rt::Event onDragMove;   // every move of the finger while dragging
  rt::Event onDragEnd;    // the finger lifts

  void onBeginDrag() override;
  void onDrag() override;
  void onEndDrag() override;
};

}  // namespace game
