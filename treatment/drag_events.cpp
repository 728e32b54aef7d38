/*
 * Turns the three drag callbacks into wired events, fired in the component's own world only while
 * it is live.
 */
#include "treatment/drag_events.h"

namespace game {

RT_TYPE_BEGIN(DragEvents)
  RT_FIELD(dragBegins)
  RT_FIELD(dragMoves)
  RT_FIELD(dragEnds)
RT_TYPE_END

void DragEvents::dragStarted() {
  if (isLive()) dragBegins.fire(world());
}

void DragEvents::dragMoved() {
  if (isLive()) dragMoves.fire(world());
}

void DragEvents::dragEnded() {
  if (isLive()) dragEnds.fire(world());
}

}  // namespace game
