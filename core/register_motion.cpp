/*
 * Adds ActionManager to the registry, the motion part of registerCoreTypes.
 */
#include "core/action_manager.h"
#include "core/game_types.h"

namespace game {

void registerMotionTypes(rt::TypeRegistry& reg) { reg.add<ActionManager>(); }

}  // namespace game
