/*
 * Schedules the destruction of its own object once, `seconds` ahead.
 */
#include "treatment/remove_after.h"

#include "platform/scene/world.h"

namespace game {

RT_TYPE_BEGIN(RemoveAfter)
  RT_FIELD(seconds)
RT_TYPE_END

void RemoveAfter::beforeFirstFrame() { world().destroy(object(), seconds); }

}  // namespace game
