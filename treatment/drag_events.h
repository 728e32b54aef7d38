// Forwards the drags of its object's image to wired receivers, for objects
// that are dragged without being carried: the dog's used syringe, whose
// plunger is pushed by dragging it (the dog and the bunny). The object does
// not move.
#pragma once

#include "platform/scene/event.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui.h"

namespace game {

class DragEvents : public rt::Component, public rt::DragHandler {
  RT_COMPONENT(DragEvents)
 public:
  rt::Event dragBegins;  // the drag starts
  rt::Event dragMoves;   // every move of the drag
  rt::Event dragEnds;    // the finger lifts

  void dragStarted() override;
  void dragMoved() override;
  void dragEnded() override;
};

}  // namespace game
