/*
 * Has prepare schedule fire by its registered name, and fire raise onTime.
 */
#include "treatment/call_after.h"

namespace game {

RT_TYPE_BEGIN(CallAfter)
  RT_METHOD(fire)
  RT_FIELD(delay)
  RT_FIELD(onTime)
RT_TYPE_END

void CallAfter::prepare() { callLater("fire", delay); }

void CallAfter::fire() { onTime.fire(world()); }

}  // namespace game
