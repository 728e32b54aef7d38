/*
 * Passes the start, moves and end of a drag to their wired events, and stays silent whenever
 * isLive is false.
 */
#include "treatment/drag_relay.h"

namespace game {

RT_TYPE_BEGIN(DragRelay)
  RT_FIELD(onDragBegin)
  RT_FIELD(onDragMove)
  RT_FIELD(onDragEnd)
RT_TYPE_END

void DragRelay::onBeginDrag() {
  if (isLive()) onDragBegin.fire(world());
}

void DragRelay::onDrag() {
  if (isLive()) onDragMove.fire(world());
}

void DragRelay::onEndDrag() {
  if (isLive()) onDragEnd.fire(world());
}

}  // namespace game
